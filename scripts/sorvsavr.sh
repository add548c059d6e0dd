#!/usr/bin/env bash
# The screen saver's launcher: puts the font and the help guide where the
# saver looks for them, then starts it in the user's data folder. "/c" or
# "-c" opens its configuration; anything else blanks the screen.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/build/release/bin"
bundle="$here/build/release/share/sorvane"
config="${SORVANE_HOME:-${XDG_CONFIG_HOME:-$HOME/.config}/sorvane}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/sorvane"
mkdir -p "$config" "$data"
for f in SORVAND.FON SORVAND.FON.LICENSE CONTROL.html; do
  cp -u "$bundle/$f" "$config/$f"   # a newer build brings a newer font and guide
done
cd "$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: the saver runs on a virtual screen (Xvfb). Stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$bin/SORVSAVR" "$@"
fi
exec "$bin/SORVSAVR" "$@"
