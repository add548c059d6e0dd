#!/usr/bin/env bash
# The player's launcher: puts the font, the help guide and the about-box
# pictures where the player looks for them, then starts it in the user's
# data folder, where its title database SORVAN.RCD lives. Pictures the user
# has put there in place of ours are left alone.
set -euo pipefail
source "$(dirname "$0")/launch_common.sh"
seed_platform_folder SORVAND.FON SORVAND.FON.LICENSE SORVAN.html
for i in 0 1 2 3 4 5 6 7; do
  [ -e "$data/m$i.bmp" ] || cp "$bundle/m$i.bmp" "$data/m$i.bmp"
done
start_program SORVAN player "$@"
