#!/usr/bin/env bash
# The player's launcher: puts the font, the help guide and the about-box
# pictures where the player looks for them, then starts it in the user's
# data folder, where its title database SORVAN.RCD lives. Pictures the user
# has put there in place of ours are left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/build/release/bin"
bundle="$here/build/release/share/sorvane"
config="${SORVANE_HOME:-${XDG_CONFIG_HOME:-$HOME/.config}/sorvane}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/sorvane"
mkdir -p "$config" "$data"
for f in SORVAND.FON SORVAND.FON.LICENSE SORVAN.html; do
  cp -u "$bundle/$f" "$config/$f"   # a newer build brings a newer font and guide
done
for i in 0 1 2 3 4 5 6 7; do
  [ -e "$data/m$i.bmp" ] || cp "$bundle/m$i.bmp" "$data/m$i.bmp"
done
cd "$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: the player runs on a virtual screen (Xvfb). Stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$bin/SORVAN" "$@"
fi
exec "$bin/SORVAN" "$@"
