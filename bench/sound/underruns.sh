#!/usr/bin/env bash
# Plays the simulated disc for a while through PipeWire's pulse server (or
# PulseAudio when PipeWire is not installed), both private to this run, and
# counts the underruns of the device server's stream in the sound server's
# debug log. Run it on a busy machine to see that a late piece of audio is
# never heard.
#   bench/sound/underruns.sh BIN_DIR [SECONDS]      (default 60)
# Prints "underruns: N", the stream's buffer as the server set it up, and
# what the stream had queued while playing, as the output told.
set -u
bin=$1
seconds=${2:-60}
root=$(mktemp -d)
pids=()
cleanup() {
  "$bin/sorvane-cdstatus" stop >/dev/null 2>&1
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT
export SORVANE_HOME=$root/home XDG_RUNTIME_DIR=$root/run HOME=$root/home
unset PULSE_SERVER PULSE_SINK
mkdir -p "$SORVANE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'track %02d:00\n' $((seconds / 60 + 2)) > "$root/disc.sim"
printf '[CD]\nDriver=sim\nSim=%s\nOutput=auto\n' "$root/disc.sim" > "$SORVANE_HOME/platform.ini"
log=$root/sound-server.log

wait_for() {
  local end=$((SECONDS + 30))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || { echo "gave up waiting for: $*" >&2; exit 1; }
    sleep 0.1
  done
}

if command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null; then
  server="pipewire-pulse"
  # WirePlumber wants a session bus; a private one keeps the run apart.
  read -r address pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
  export DBUS_SESSION_BUS_ADDRESS=$address
  pids+=("$pid")
  pipewire >"$root/pipewire.log" 2>&1 & pids+=($!)
  wireplumber >"$root/wireplumber.log" 2>&1 & pids+=($!)
  PIPEWIRE_DEBUG="3,mod.protocol-pulse:4" pipewire-pulse >"$log" 2>&1 & pids+=($!)
  wait_for pactl info
  pactl load-module module-null-sink sink_name=sorvbench >/dev/null
  pactl set-default-sink sorvbench >/dev/null 2>&1
  # One buffer line per stream; while the stream prebuffers, its lines
  # read "underrun read:0"; an underrun during play keeps the read index
  # it stopped at, so each distinct index past 0 is one underrun.
  count() { grep -a 'underrun read:' "$log" | sed -n 's/.*underrun read:\([0-9]*\).*/\1/p' | awk '$1 > 0' | sort -u | wc -l; }
  buffer() { grep -a 'fix_playback_buffer_attr' "$log" | tail -1 | sed 's/.*\] //'; }
else
  server="pulseaudio"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --log-level=debug \
    -L "module-null-sink sink_name=sorvbench" -L "module-native-protocol-unix auth-anonymous=1" >"$log" 2>&1 &
  pids+=($!)
  wait_for pactl info
  count() { grep -a -c 'Underrun on' "$log"; }
  buffer() { grep -a 'Final latency\|Requested tlength' "$log" | tail -2 | paste -s -d ' '; }
fi

playing() { "$bin/sorvane-cdstatus" | grep -q "^mode: play"; }
wait_for "$bin/sorvane-cdstatus" play 1
wait_for playing
"$bin/sorvane-cdstatus" | grep -q "output: sound server" || { echo "no sound server reached" >&2; exit 1; }
start=$SECONDS
latencies=()
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  sleep 5
  latencies+=("$("$bin/sorvane-cdstatus" | sed -n 's/^output: //p')")
done
"$bin/sorvane-cdstatus" | grep '^mode:\|^position:'
underruns=$(count)
"$bin/sorvane-cdstatus" stop >/dev/null
echo "server: $server"
echo "buffer: $(buffer)"
echo "the output, every 5 s:"
printf '  %s\n' "${latencies[@]}"
echo "underruns: $underruns in $seconds s"
