#!/usr/bin/env bash
# Starts the built screen saver, on a virtual screen when there is no
# display. "/c" or "-c" opens its configuration; anything else blanks the screen.
set -euo pipefail
source "$(dirname "$0")/launch_common.sh"
start_program SORVSAVR saver "$@"
