#!/usr/bin/env bash
# SORVAN as a media player of the desktop, on the demo disc and a private
# session bus: a real client (playerctl) reads the names stored for the disc
# and the cover beside its image,
# plays, skips to track 2 as SKIP NEXT does, pauses, stops; the bus carries
# PropertiesChanged when the track changes; calls with bad arguments get D-Bus
# errors and leave the player running; Quit ends it as EXIT does. A player
# of another session (its own runtime folder, so not handed over to the first
# as a second start would be) whose session bus is nowhere to be found runs
# all the while, silently.
#   mpris_process_test.sh BIN_DIR DATA_DIR NAME_DISC
set -u
source "$(dirname "$0")/../../process_waits.sh"
bin=$1
bundle=$2
name_disc=$3
fail() { echo "FAIL: $*"; exit 1; }
for tool in dbus-daemon dbus-send gdbus playerctl; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

root=$(mktemp -d)
player="" quiet="" monitor="" bus_pid=""
cleanup() {
  for pid in $player $quiet $monitor $bus_pid; do kill "$pid" 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$root/run XDG_DATA_HOME=$root/share QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/sorvane" "$root/home" "$root/quiet"
chmod 700 "$XDG_RUNTIME_DIR"
for home in "$root/home" "$root/quiet"; do
  cp "$bundle/SORVAND.FON" "$home/"
  printf '[CD]\nDriver=image\nImage=%s\nOutput=null\n' "$bundle/demo/demo.cue" > "$home/platform.ini"
done
export SORVANE_HOME=$root/home
# The player's own disc image, in a folder of the user's with its cover.
mkdir "$root/disc"
cp "$bundle/demo/demo.cue" "$bundle/demo/demo.flac" "$root/disc/"
printf '\377\330\377\340 a cover' > "$root/disc/cover.jpg"
printf '[CD]\nDriver=image\nImage=%s\nOutput=null\n' "$root/disc/demo.cue" > "$root/home/platform.ini"

pc() { playerctl -p sorvane "$@" 2>/dev/null; }
status_is() { [ "$(pc status)" = "$1" ]; }
# The drive's status holds every line given.
drive_shows() {
  local status line
  status=$("$bin/sorvane-cdstatus" 2>/dev/null) || return 1
  for line; do grep -qx "$line" <<<"$status" || return 1; done
}
metadata_has() { pc metadata | grep -q "xesam:$1  *$2\$"; }
signalled() { grep -q "$1" "$root/signals"; }

cd "$XDG_DATA_HOME/sorvane"  # the data folder, which the player makes its current one
# The names, stored as the editor stores them (Windows ANSI: 0xE9 is "é").
"$name_disc" "Demo Sessions" $'Caf\xe9 Quartet' "Morning" "Second Light" "Dusk" "Night" \
  || fail "could not name the demo disc"

mkdir -m 700 "$root/quiet-run"
SORVANE_HOME=$root/quiet XDG_RUNTIME_DIR=$root/quiet-run DBUS_SESSION_BUS_ADDRESS=unix:path=$root/no-bus-here \
  "$bin/SORVAN" 2>"$root/quiet.err" &
quiet=$!
# Up before the other starts: a start half done
# while the other plays would not be the case under test.
within 60 closes_on_request $quiet || fail "the player without a session bus did not come up: $(cat "$root/quiet.err")"

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)

"$bin/SORVAN" 2>"$root/player.err" &
player=$!
within 60 status_is Stopped || fail "the player did not show up on the bus: $(cat "$root/player.err")"
gdbus monitor --session --dest org.mpris.MediaPlayer2.sorvane >"$root/signals" 2>&1 &
monitor=$!
within 30 signalled "is owned by" || fail "gdbus monitor did not start: $(cat "$root/signals")"

# The names are read once the disc is; the player may answer on the bus before.
within 30 metadata_has album "Demo Sessions" || fail "no names for the disc: $(pc metadata)"
metadata=$(pc metadata)
for line in "album  *Demo Sessions" "artist  *Café Quartet" "title  *Morning" "trackNumber  *1"; do
  echo "$metadata" | grep -q "xesam:$line\$" || fail "metadata lacks \"$line\": $metadata"
done
echo "$metadata" | grep -q "mpris:length  *[1-9]" || fail "metadata lacks the track's length: $metadata"
echo "$metadata" | grep -q "mpris:artUrl  *file://$root/disc/cover.jpg\$" || fail "metadata lacks the cover: $metadata"

pc play
within 30 status_is Playing || fail "play: $(pc status)"
within 30 drive_shows "mode: play (526)" || fail "play did not start the drive"

pc next
within 30 drive_shows "track: 02" "mode: play (526)" || fail "next did not play track 2: $("$bin/sorvane-cdstatus" 2>&1)"
within 30 metadata_has title "Second Light" || fail "next: metadata $(pc metadata)"
metadata_has trackNumber 2 || fail "next: track number $(pc metadata)"
within 30 signalled "PropertiesChanged.*Second Light" || fail "no PropertiesChanged for the new track: $(cat "$root/signals")"

pc pause
within 30 status_is Paused || fail "pause: $(pc status)"
within 30 drive_shows "mode: pause (529)" || fail "pause did not pause the drive"
pc play-pause
within 30 status_is Playing || fail "play-pause did not resume: $(pc status)"
within 30 drive_shows "track: 02" "mode: play (526)" || fail "resuming did not play on in track 2: $("$bin/sorvane-cdstatus" 2>&1)"

# Bad arguments: each call gets its error, and the player answers on.
send() { dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.sorvane /org/mpris/MediaPlayer2 "$@" 2>&1; }
while IFS='|' read -r error call; do
  # shellcheck disable=SC2086
  reply=$(send $call) && fail "$call was accepted: $reply"
  echo "$reply" | grep -q "$error" || fail "$call: expected $error, got: $reply"
done <<'CALLS'
InvalidArgs|org.mpris.MediaPlayer2.Player.Seek string:ten
InvalidArgs|org.mpris.MediaPlayer2.Player.Seek
InvalidArgs|org.mpris.MediaPlayer2.Player.SetPosition int64:5
InvalidArgs|org.mpris.MediaPlayer2.Player.Next int32:1
InvalidArgs|org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player
InvalidArgs|org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:LoopStatus variant:string:Sometimes
InvalidArgs|org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:Shuffle variant:string:yes
InvalidArgs|org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:Volume variant:string:loud
UnknownProperty|org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:Colour
UnknownInterface|org.freedesktop.DBus.Properties.GetAll string:org.example.Nothing
UnknownMethod|org.mpris.MediaPlayer2.Player.Rewind
NotSupported|org.mpris.MediaPlayer2.Player.OpenUri string:file:///etc/passwd
CALLS
kill -0 $player 2>/dev/null || fail "the player died of a bad call"
status_is Playing || fail "the player stopped answering after the bad calls"

pc stop
within 30 drive_shows "mode: stop (525)" || fail "stop did not stop the drive"
gdbus call --session --dest org.mpris.MediaPlayer2.sorvane --object-path /org/mpris/MediaPlayer2 \
  --method org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit was refused"
within 30 gone $player || fail "Quit did not end the player"
wait $player
rc=$?
player=""
[ $rc -eq 0 ] || fail "the player ended with $rc after Quit"
grep -q "^XPosition=" "$SORVANE_HOME/SORVAN.INI" || fail "Quit skipped the shutdown: no SORVAN.INI"

# The player without a bus came up, stayed up and said nothing about it
# (the offscreen screen has its own say about raising windows).
kill -0 $quiet 2>/dev/null || fail "the player without a session bus did not stay up: $(cat "$root/quiet.err")"
kill -TERM $quiet
wait $quiet
rc=$?
quiet=""
[ $rc -eq 0 ] || fail "the player without a session bus ended with $rc"
grep -q "^XPosition=" "$root/quiet/SORVAN.INI" || fail "the player without a session bus did not close cleanly"
! grep -qi "bus" "$root/quiet.err" || fail "the player without a session bus complained: $(cat "$root/quiet.err")"
echo "1 passed, 0 failed"
