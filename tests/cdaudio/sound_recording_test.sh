#!/usr/bin/env bash
# Every sample of the disc is heard, once, in order: a disc image of noise
# (no two places of it alike) plays through a sound server private to the
# test into a null sink, whose monitor is recorded, and the recording is
# followed through the image block by block. The play runs from the first
# track across the change to the second to the end of the disc, with a pause
# and a resume in the first track: the recording must hold the whole disc,
# with no skip and no repeat anywhere; silence may come between two blocks
# (the pause, or an underrun the sound server had) but then the next block
# goes on where the one before ended. The stream names the track it plays.
#   sound_recording_test.sh BIN_DIR pulseaudio|pipewire PLAYER_ID
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../process_waits.sh"
source "$here/sound_servers.sh"
bin=$1
kind=$2
player_id=$3
follow="python3 $here/sound_follow.py"
case "$kind" in
  pulseaudio) needed=(pulseaudio pactl parec) ;;
  *) needed=(pipewire wireplumber pipewire-pulse dbus-daemon pactl parec) ;;
esac
for program in "${needed[@]}"; do
  command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
done
root=$(mktemp -d)
recorder=""
cleanup() {
  [ -n "${DRIVE_PID:-}" ] && kill "$DRIVE_PID" 2>/dev/null
  "$bin/sorvane-cdstatus" stop >/dev/null 2>&1
  [ -n "$recorder" ] && kill "$recorder" 2>/dev/null
  stop_sound_server
  rm -rf "$root"
}
trap cleanup EXIT
sound_run_folders
log=$XDG_RUNTIME_DIR/sorvane/cdserver.log
fail() {
  echo "FAIL ($kind): $*"
  echo "--- followed"; cat "$root/followed.txt" 2>/dev/null
  echo "--- device server log"; cat "$log" 2>/dev/null
  echo "--- sound server log"; grep -a -i 'latency\|underrun\|rewind' "$sound_log" 2>/dev/null | tail -15
  exit 1
}

$follow image "$root" 12 15 || fail "cannot write the disc image"
printf '[CD]\nDriver=image\nImage=%s\nOutput=auto\n' "$root/disc.cue" >"$SORVANE_HOME/platform.ini"
start_sound_server "$kind" sorvtest || fail "the sound server did not start"

$follow record "$root/heard.raw" "$root/times.txt" sorvtest.monitor 10 &
recorder=$!
recorded() { awk 'END { print $2 + 0 }' "$root/times.txt" 2>/dev/null || echo 0; }
recording() { [ "$(recorded)" -gt 0 ]; }
within 30 recording || fail "the monitor cannot be recorded"
# Waits until the recording holds $1 more bytes than now: time as the sound
# server's clock sees it.
record_on() {
  local until=$(($(recorded) + $1))
  grown() { [ "$(recorded)" -ge "$until" ]; }
  within 60 grown
}

coproc DRIVE { exec "$bin/cdaudio_drive_command"; }
send() {
  echo "$1" >&"${DRIVE[1]}"
  local word at result
  read -r -t 30 -u "${DRIVE[0]}" word at result || fail "no answer to $1"
  [ "$result" = 0 ] || fail "$1 failed with error $result"
}
status=""
status_says() { status=$("$bin/sorvane-cdstatus" 2>&1) && echo "$status" | grep -q "$1"; }
seconds_into_track() { echo "$status" | sed -n 's/^position: \([0-9]*\):\([0-9]*\):.*/\1 \2/p' | awk '{ print $1 * 60 + $2 }'; }
played_six_seconds() { status_says "mode: play" && [ "$(seconds_into_track)" -ge 6 ]; }

send "play 1"
within 60 played_six_seconds || fail "the disc does not play: $status"
# The stream says whose it is and what plays, for the desktop's sound menu.
streams=$(pactl list sink-inputs 2>&1)
for property in 'media.role = "music"' 'media.title = "Track 01"' "application.id = \"$player_id\"" \
  "application.icon_name = \"$player_id\""; do
  echo "$streams" | grep -qF "$property" || fail "the stream lacks $property: $streams"
done
send pause
status_says "mode: pause" || fail "no pause: $status"
record_on 176400 || fail "the recording stopped"
send resume
within 120 status_says "mode: stop" || fail "the play did not reach the end of the disc: $status"
record_on 88200 || fail "the recording stopped"
kill "$recorder"
wait "$recorder"
recorder=""

$follow follow "$root/disc.bin" "$root/heard.raw" >"$root/followed.txt" || fail "cannot follow the recording"
value() { sed -n "s/^$1: \([0-9-]*\).*/\1/p" "$root/followed.txt"; }
[ "$(value skips)" = 0 ] || fail "samples were left out"
[ "$(value repeats)" = 0 ] || fail "samples were heard twice"
[ "$(value 'first frame')" = 0 ] || fail "the disc's first samples were not heard"
[ "$(value 'last frame')" = $(($(value 'image frames') - 1)) ] || fail "the disc's last samples were not heard"
[ "$(value 'heard frames')" = "$(value 'image frames')" ] || fail "not every sample was heard once"
[ "$(value 'unmatched frames')" = 0 ] || fail "the recording holds sound that is not the disc's"
[ "$(value gaps)" -ge 1 ] || fail "the pause was not heard"
cat "$root/followed.txt"
echo "1 passed, 0 failed"
