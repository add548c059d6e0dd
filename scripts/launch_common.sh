# Sourced by the programs' launchers: where the build put the programs, and
# a start on the user's display (or a virtual one when there is none). The
# programs themselves find what ships with them and enter the user's folders.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$here/build/release/bin"

start_program() {
  local program=$1 name=$2
  shift 2
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: the $name runs on a virtual screen (Xvfb). Stop it with Ctrl+C." >&2
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$bin/$program" "$@"
  fi
  exec "$bin/$program" "$@"
}
