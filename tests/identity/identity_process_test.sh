#!/usr/bin/env bash
# Each program is one identity to the desktop: its menu entry's file name,
# the entry's StartupWMClass and Icon, the X11 class of its window (as xprop
# reads it) and, for the player, the DesktopEntry it shows on the media bus
# all carry the same id, and the software centre's description launches the
# player's entry. Runs on a virtual screen, the demo disc and a private bus.
#   identity_process_test.sh BIN_DIR DATA_DIR APPLICATIONS_DIR METAINFO PLAYER_ID MANAGER_ID SAVER_ID
set -u
source "$(dirname "$0")/../process_waits.sh"
bin=$1 bundle=$2 apps=$3 metainfo=$4 player_id=$5 manager_id=$6 saver_id=$7
fail() { echo "FAIL: $*"; exit 1; }
for tool in xprop xdotool dbus-daemon gdbus; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -n "${DISPLAY:-}" ] || fail "no display: run under xvfb-run"

root=$(mktemp -d)
pids=() bus_pid=""
cleanup() {
  for pid in "${pids[@]}" $bus_pid; do kill "$pid" 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$root/run XDG_DATA_HOME=$root/share SORVANE_HOME=$root/home QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$SORVANE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$bundle/SORVAND.FON" "$SORVANE_HOME/"
printf '[CD]\nDriver=image\nImage=%s\nOutput=null\n' "$bundle/demo/demo.cue" > "$SORVANE_HOME/platform.ini"
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)

# The class half of WM_CLASS ("instance", "class") of the visible window of
# process $1, once it has one.
window_class() {
  local window
  window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)
  [ -n "$window" ] || return 1
  xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p'
}
started() {
  "$bin/$1" "${@:2}" 2>>"$root/errors" &
  pids+=($!)
  last=$!
}
class_of() {
  local class=""
  within 60 eval 'class=$(window_class '"$1"') && [ -n "$class" ]' || fail "no window of $2: $(cat "$root/errors")"
  echo "$class"
}
entry_agrees() {
  local file="$apps/$1.desktop"
  [ -f "$file" ] || fail "no menu entry $file"
  grep -qx "StartupWMClass=$1" "$file" || fail "$file: StartupWMClass is not $1"
  grep -qx "Icon=$1" "$file" || fail "$file: Icon is not $1"
}

started SORVAN
player=$last
class=$(class_of $player SORVAN)
echo "SORVAN: WM_CLASS class $class"
[ "$class" = "$player_id" ] || fail "the player's window class is $class, not $player_id"
entry=""
read_entry() {
  entry=$(gdbus call --session --dest org.mpris.MediaPlayer2.sorvane --object-path /org/mpris/MediaPlayer2 \
    --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 DesktopEntry 2>/dev/null) || return 1
  entry=$(sed -n "s/^(<'\(.*\)'>,)$/\1/p" <<<"$entry")
}
within 60 read_entry || fail "the player is not on the media bus"
echo "SORVAN: MPRIS DesktopEntry $entry"
[ "$entry" = "$player_id" ] || fail "the player's DesktopEntry is $entry, not $player_id"
entry_agrees "$player_id"
grep -q "<id>$player_id</id>" "$metainfo" || fail "the metainfo's id is not $player_id"
grep -q "<launchable type=\"desktop-id\">$player_id.desktop</launchable>" "$metainfo" \
  || fail "the metainfo does not launch $player_id.desktop"

started SORVMNGR
class=$(class_of $last SORVMNGR)
echo "SORVMNGR: WM_CLASS class $class"
[ "$class" = "$manager_id" ] || fail "the manager's window class is $class, not $manager_id"
entry_agrees "$manager_id"

started SORVSAVR /c
class=$(class_of $last "SORVSAVR /c")
echo "SORVSAVR /c: WM_CLASS class $class"
[ "$class" = "$saver_id" ] || fail "the saver's settings dialog's class is $class, not $saver_id"

echo "menu entries: $(cd "$apps" && ls -- *.desktop | tr '\n' ' ')"
for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
for pid in "${pids[@]}"; do within 60 gone "$pid" || fail "process $pid did not end on request"; done
pids=()
echo PASS
