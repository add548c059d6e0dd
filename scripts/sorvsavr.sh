#!/usr/bin/env bash
# The screen saver's launcher: puts the font and the help guide where the
# saver looks for them, then starts it in the user's data folder. "/c" or
# "-c" opens its configuration; anything else blanks the screen.
set -euo pipefail
source "$(dirname "$0")/launch_common.sh"
seed_platform_folder SORVAND.FON SORVAND.FON.LICENSE CONTROL.html
start_program SORVSAVR saver "$@"
