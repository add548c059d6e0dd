#!/usr/bin/env bash
# SORVAN comes up offscreen on a simulated drive shared through the device
# server, a second program sees the drive, and a close request from the
# system (SIGTERM, SIGHUP) ends the player cleanly with its settings written.
#   sorvan_process_test.sh BIN_DIR
set -u
source "$(dirname "$0")/../process_waits.sh"
source "$(dirname "$0")/../private_folders.sh"
bin=$1
root=$(mktemp -d)
trap 'kill $player 2>/dev/null; rm -rf "$root"' EXIT
export QT_QPA_PLATFORM=offscreen
private_folders "$root" 02:00 03:30 01:15

cd "$root/data"
"$bin/SORVAN" & player=$!
fail() { echo "FAIL: $*"; exit 1; }

status=""
shared() { status=$("$bin/sorvane-cdstatus" 2>&1) && echo "$status" | grep -q "tracks: 03"; }
within 60 shared || fail "the drive was not shared: $status"
within 60 closes_on_request $player || fail "the player did not stay up or never reached its loop"

# The device server goes away under the player: it must not hang, and a
# close request still ends it cleanly.
server=$(echo "$status" | sed -n 's/^server pid: //p')
[ -n "$server" ] || fail "no server pid: $status"
kill -KILL "$server"
within 10 gone "$server" || fail "the device server did not end"
# The player's next status rounds find the server gone and bring up a new
# one for its folders.
new_server() {
  local pid
  for pid in $(pgrep -f "^$bin/sorvane-cdserver"); do
    [ "$pid" != "$server" ] && tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" &&
      return 0
  done
  return 1
}
within 60 new_server || fail "the player brought up no new device server"
kill -0 $player 2>/dev/null || fail "the player died with the device server"

kill -TERM $player
within 60 gone $player
wait $player
rc=$?
[ $rc -eq 0 ] || fail "exit code $rc"
for key in "Intro length=5" "Show volumedialog=0" "XPosition=" "YPosition="; do
  grep -q "^$key" "$SORVANE_HOME/SORVAN.INI" || fail "SORVAN.INI lacks $key"
done

# A hang-up (the terminal or the session went away) ends it the same way.
rm -f "$SORVANE_HOME/SORVAN.INI"
"$bin/SORVAN" & player=$!
within 60 shared || fail "the drive was not shared again: $status"
within 60 closes_on_request $player || fail "the second player did not reach its loop"
kill -HUP $player
wait $player
rc=$?
[ $rc -eq 0 ] || fail "exit code $rc after SIGHUP"
grep -q "^Intro length=5" "$SORVANE_HOME/SORVAN.INI" || fail "SORVAN.INI not written after SIGHUP"
echo "1 passed, 0 failed"
