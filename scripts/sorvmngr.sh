#!/usr/bin/env bash
# The manager's launcher: starts it in the user's data folder, where the
# player keeps its title database SORVAN.RCD.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/build/release/bin"
data="${XDG_DATA_HOME:-$HOME/.local/share}/sorvane"
mkdir -p "$data"
cd "$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: the manager runs on a virtual screen (Xvfb). Stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$bin/SORVMNGR" "$@"
fi
exec "$bin/SORVMNGR" "$@"
