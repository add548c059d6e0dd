#!/usr/bin/env bash
# A second start of the player, the manager or the saver's configuration
# dialog brings the running one to the front and ends with 0, leaving one
# window, on a real X server and with no session bus.
#   single_instance_test.sh BIN_DIR
set -u
source "$(dirname "$0")/../process_waits.sh"
source "$(dirname "$0")/../private_folders.sh"
bin=$1
root=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do within 30 gone "$p" || kill -KILL "$p" 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export DBUS_SESSION_BUS_ADDRESS=unix:path=$root/no-bus QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW
private_folders "$root" 02:00 03:30
# The disc has no names: the player opens its editor once its window is up.
# Without the internet's question as well, the windows a start leaves are
# the two it always shows.
printf '[Names]\nOnline=0\n' >"$SORVANE_HOME/SORVAN.INI"
cd "$root/data"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$root/display" 2>"$root/xvfb.log" &
pids+=($!)
has_display() { [ -s "$root/display" ]; }
within 60 has_display || fail "Xvfb did not start: $(cat "$root/xvfb.log")"
export DISPLAY=:$(cat "$root/display")

window=""
shows_window() { window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1) && [ -n "$window" ]; }
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
# True when window $1 is above window $2 (no window manager: the windows
# are the root's children, which xwininfo lists from the top down).
above() {
  local top
  top=$(xwininfo -root -children | grep -oiE "^ +($(printf '0x%x' "$1")|$(printf '0x%x' "$2")) " | head -n 1 | tr -d ' ')
  [ "$top" = "$(printf '0x%x' "$1")" ]
}

# Starts "$@" and waits for its window; sets $window.
start() {
  "$@" 2>>"$root/programs.err" &
  local pid=$!
  pids+=("$pid")
  within 60 shows_window "$pid" || fail "$* showed no window: $(tail -n 5 "$root/programs.err")"
  within 60 closes_on_request "$pid" || fail "$* did not reach its loop"
}

# The player, once its editor beside the main window has shown too.
start_player() {
  start "$bin/SORVAN"
  local main=$window pid=${pids[-1]}
  editor_shown() { xdotool search --all --onlyvisible --pid "$pid" --name '^Sorvane database manager$' >/dev/null 2>&1; }
  within 60 editor_shown || fail "the player's editor did not show"
  window=$main
}

# Puts another window ($2) in front, starts "$@" again, and expects it to
# end with 0 and the first one's window ($1) to come to the front, with no
# new window.
second_start_raises() {
  local first=$1 other=$2
  shift 2
  xdotool windowraise "$other" || fail "cannot raise window $other"
  within 10 above "$other" "$first" || fail "window $other did not come to the front"
  local before
  before=$(visible_windows)
  timeout 60 "$@" 2>>"$root/programs.err"
  local rc=$?
  [ $rc -eq 0 ] || fail "a second \"$*\" ended with $rc: $(tail -n 5 "$root/programs.err")"
  within 30 above "$first" "$other" || fail "a second \"$*\" did not bring the first to the front"
  [ "$(visible_windows)" -eq "$before" ] || fail "a second \"$*\" left a window: $before before, $(visible_windows) after"
}

start_player
player=$window
start "$bin/SORVMNGR"
manager=$window
second_start_raises "$player" "$manager" "$bin/SORVAN"
second_start_raises "$manager" "$player" "$bin/SORVMNGR"
start "$bin/SORVSAVR" /c
dialog=$window
second_start_raises "$dialog" "$player" "$bin/SORVSAVR" -c

# A caller that says anything but the request is hung up on unanswered, and
# the copy goes on answering the next start.
reply=$(python3 - "$(ls -d "$XDG_RUNTIME_DIR"/*/)SORVAN.instance" <<'EOF'
import socket, sys
for said in (b"lower\n", b"x" * 200):
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(10)
    s.connect(sys.argv[1])
    s.sendall(said)
    try:
        heard = s.recv(64)
    except ConnectionResetError:  # hung up with the rest unread
        heard = b""
    print(repr(heard), end=" ")
EOF
)
[ "$reply" = "b'' b'' " ] || fail "a wrong request was answered: $reply"
second_start_raises "$player" "$manager" "$bin/SORVAN"

# The first copies still answer, and a copy that ended leaves nothing that
# keeps the next start from running.
for p in "${pids[@]:1}"; do kill -0 "$p" 2>/dev/null || fail "process $p ended"; done
kill -TERM "${pids[1]}"
wait "${pids[1]}"
start_player
echo "1 passed, 0 failed"
