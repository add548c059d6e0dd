# Sourced by the programs' launchers: where the build put the programs and
# what ships with them, the user's platform and data folders, and a start
# on the user's display (or a virtual one when there is none).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$here/build/release/bin"
bundle="$here/build/release/share/sorvane"
config="${SORVANE_HOME:-${XDG_CONFIG_HOME:-$HOME/.config}/sorvane}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/sorvane"
mkdir -p "$config" "$data"

# Copies files that ship with the suite into the platform folder; a newer
# build brings a newer font and guide.
seed_platform_folder() {
  local f
  for f in "$@"; do cp -u "$bundle/$f" "$config/$f"; done
}

# Starts a program in the data folder, where SORVAN.RCD lives.
start_program() {
  local program=$1 name=$2
  shift 2
  cd "$data"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: the $name runs on a virtual screen (Xvfb). Stop it with Ctrl+C." >&2
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$bin/$program" "$@"
  fi
  exec "$bin/$program" "$@"
}
