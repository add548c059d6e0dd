#!/usr/bin/env bash
# The suite as a screen reader meets it: on a virtual screen, with a private
# session bus and its own accessibility bus (AT-SPI), the player, the saver's
# configuration dialog and the manager each show every control with its role
# and name, and in the player a reader's presses work the controls.
#   screen_reader_test.sh BIN_DIR DATA_DIR
set -u
source "$(dirname "$0")/../process_waits.sh"
bin=$1
bundle=$2
check="$(dirname "$0")/screen_reader_check.py"
fail() { echo "FAIL: $*"; exit 1; }

launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || fail "at-spi-bus-launcher is missing (scripts/setup.sh installs at-spi2-core)"
for tool in Xvfb dbus-daemon gdbus; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
# Debian's own Python, which the reader's library is installed for.
python=/usr/bin/python3
"$python" -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is missing (scripts/setup.sh installs it)"

root=$(mktemp -d)
started=()
# Each process started here, with what it started in turn (the launcher's
# accessibility bus and the registry that bus starts).
# (Read from /proc: a bare system has no pgrep.)
children_of() {
  awk -v parent="$1" '{ sub(/.*\) /, ""); if ($2 == parent) { split(FILENAME, f, "/"); print f[3] } }' \
    /proc/[0-9]*/stat 2>/dev/null
}
stop_tree() {
  local child
  for child in $(children_of "$1"); do stop_tree "$child"; done
  kill "$1" 2>/dev/null
}
cleanup() {
  local pid
  for pid in "${started[@]}"; do stop_tree "$pid"; done
  rm -rf "$root"
}
trap cleanup EXIT

export HOME=$root/home XDG_RUNTIME_DIR=$root/run XDG_DATA_HOME=$root/share SORVANE_HOME=$root/home
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/sorvane"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$bundle/SORVAND.FON" "$HOME/"
printf '[CD]\nDriver=image\nImage=%s\nOutput=null\n' "$bundle/demo/demo.cue" > "$HOME/platform.ini"

# -noreset: an X server that resets when its last client leaves refuses a
# client that connects meanwhile, as a program may after a short-lived tool.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$root/display" 2>"$root/xvfb.err" &
started+=($!)
within 60 test -s "$root/display" || fail "the virtual screen did not start: $(cat "$root/xvfb.err")"
export DISPLAY=:$(head -n1 "$root/display")

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
started+=("$(echo "$bus" | sed -n 2p)")

"$launcher" --launch-immediately 2>"$root/launcher.err" &
started+=($!)
a11y() { gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus "$@" >/dev/null 2>&1; }
within 60 a11y --method org.a11y.Bus.GetAddress || fail "the accessibility bus did not start: $(cat "$root/launcher.err")"
# What a screen reader does when it starts: programs that start afterwards
# put their controls on the accessibility bus.
a11y --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' \
  || fail "could not switch accessibility on"
# The registry, which the accessibility bus starts on the first question,
# is up before a program registers with it: a program asks once.
registry_answers() { "$python" -c "import pyatspi; pyatspi.Registry.getDesktop(0).childCount" 2>/dev/null; }
within 60 registry_answers || fail "the accessibility registry did not answer"

cd "$XDG_DATA_HOME/sorvane"

"$bin/SORVAN" 2>"$root/player.err" &
player=$!
started+=($player)
within 60 closes_on_request $player || fail "the player did not come up: $(cat "$root/player.err")"
"$python" "$check" player $player || fail "the player, as a screen reader sees it (stderr: $(cat "$root/player.err"))"
kill $player
within 30 gone $player || fail "the player did not close"

"$bin/SORVSAVR" /c 2>"$root/saver.err" &
saver=$!
started+=($saver)
"$bin/SORVMNGR" 2>"$root/manager.err" &
manager=$!
started+=($manager)
"$python" "$check" saver $saver || fail "the saver's dialog, as a screen reader sees it (stderr: $(cat "$root/saver.err"))"
"$python" "$check" manager $manager || fail "the manager, as a screen reader sees it (stderr: $(cat "$root/manager.err"))"
within 60 closes_on_request $saver || fail "the saver did not come up"
within 60 closes_on_request $manager || fail "the manager did not come up"
kill $saver $manager
within 30 gone $saver || fail "the saver did not close"
within 30 gone $manager || fail "the manager did not close"
echo "PASS"
