#!/usr/bin/env bash
# SORVAN comes up offscreen on a simulated drive shared through the device
# server, a second program sees the drive, and a close request from the
# system (SIGTERM, SIGHUP) ends the player cleanly with its settings written.
#   sorvan_process_test.sh BIN_DIR DATA_DIR
set -u
bin=$1
bundle=$2
root=$(mktemp -d)
trap 'kill $player 2>/dev/null; rm -rf "$root"' EXIT
export SORVANE_HOME=$root/home XDG_RUNTIME_DIR=$root/run XDG_DATA_HOME=$root/share QT_QPA_PLATFORM=offscreen
mkdir -p "$SORVANE_HOME" "$XDG_RUNTIME_DIR" "$root/data"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$bundle/SORVAND.FON" "$SORVANE_HOME/"
printf 'track 02:00\ntrack 03:30\ntrack 01:15\n' > "$root/disc.sim"
printf '[CD]\nDriver=sim\nSim=%s\nOutput=null\n' "$root/disc.sim" > "$SORVANE_HOME/platform.ini"

cd "$root/data"
"$bin/SORVAN" & player=$!
fail() { echo "FAIL: $*"; exit 1; }

for _ in $(seq 50); do
  status=$("$bin/sorvane-cdstatus" 2>&1) && echo "$status" | grep -q "tracks: 03" && break
  sleep 0.2
done
echo "$status" | grep -q "tracks: 03" || fail "the drive was not shared: $status"
kill -0 $player 2>/dev/null || fail "the player did not stay up"

# The device server goes away under the player: it must not hang, and a
# close request still ends it cleanly.
server=$(echo "$status" | sed -n 's/^server pid: //p')
[ -n "$server" ] && kill -KILL "$server"
sleep 1
kill -0 $player 2>/dev/null || fail "the player died with the device server"

kill -TERM $player
for _ in $(seq 50); do kill -0 $player 2>/dev/null || break; sleep 0.1; done
wait $player
rc=$?
[ $rc -eq 0 ] || fail "exit code $rc"
for key in "Intro length=5" "Show volumedialog=0" "XPosition=" "YPosition="; do
  grep -q "^$key" "$SORVANE_HOME/SORVAN.INI" || fail "SORVAN.INI lacks $key"
done

# A hang-up (the terminal or the session went away) ends it the same way.
rm -f "$SORVANE_HOME/SORVAN.INI"
"$bin/SORVAN" & player=$!
for _ in $(seq 50); do "$bin/sorvane-cdstatus" 2>&1 | grep -q "tracks: 03" && break; sleep 0.2; done
sleep 0.5
kill -HUP $player
wait $player
rc=$?
[ $rc -eq 0 ] || fail "exit code $rc after SIGHUP"
grep -q "^Intro length=5" "$SORVANE_HOME/SORVAN.INI" || fail "SORVAN.INI not written after SIGHUP"
echo "1 passed, 0 failed"
