#!/usr/bin/env bash
# Starts the built player, on a virtual screen when there is no display.
set -euo pipefail
source "$(dirname "$0")/launch_common.sh"
start_program SORVAN player "$@"
