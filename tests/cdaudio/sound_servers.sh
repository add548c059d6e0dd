# A sound server private to one run, with a null sink at the disc's own
# format (44.1 kHz, 16-bit, stereo), so that its monitor gives back exactly
# the samples played. Sourced after process_waits.sh, with $root set to the
# run's folder and XDG_RUNTIME_DIR inside it.
#   start_sound_server pulseaudio|pipewire SINK   sets sound_pids and sound_log
# PulseAudio's sink renders no stretch twice: a monitor gives out what the
# sink renders, and cannot take it back when the sink renders it again (as
# the sound server does to start, stop or hold a stream at once), so with
# rewinds the recording would hold sound the device never played.
# PipeWire runs as a desktop has it: pipewire, WirePlumber and
# pipewire-pulse, on a private session bus, its graph clocked at 44.1 kHz.
sound_pids=()
sound_log=""

# The run's own home, settings and private runtime folder under $root, and
# no sound server named by the environment: the one started here is used.
sound_run_folders() {
  export SORVANE_HOME=$root/home XDG_RUNTIME_DIR=$root/run HOME=$root/home XDG_CONFIG_HOME=$root/config
  unset PULSE_SERVER PULSE_SINK
  mkdir -p "$SORVANE_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
}

stop_sound_server() {
  local i
  for ((i = ${#sound_pids[@]} - 1; i >= 0; i--)); do kill "${sound_pids[i]}" 2>/dev/null; done
  for ((i = ${#sound_pids[@]} - 1; i >= 0; i--)); do within 30 gone "${sound_pids[i]}"; done
  sound_pids=()
}

sink_exists() { pactl list short sinks 2>/dev/null | grep -q "$1"; }
# A loaded machine may show the sink a while before its monitor, and a
# recorder started in between finds no source and ends at once.
monitor_exists() { pactl list short sources 2>/dev/null | grep -q "$1.monitor"; }

# What kept the sound server from coming up, with the end of its logs.
sound_start_problem=""

start_sound_server_once() {
  local kind=$1 sink=$2
  sound_log=$root/$kind.log
  if [ "$kind" = pulseaudio ]; then
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --log-level=debug \
      -L "module-null-sink sink_name=$sink rate=44100 format=s16le channels=2 norewinds=1" \
      -L "module-native-protocol-unix auth-anonymous=1" >"$sound_log" 2>&1 &
    sound_pids+=($!)
    within 30 pactl info >/dev/null 2>&1 || { sound_start_problem="pulseaudio does not answer"; return 1; }
  else
    mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
    printf 'context.properties = {\n  default.clock.rate = 44100\n  default.clock.allowed-rates = [ 44100 ]\n}\n' \
      >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/rate.conf"
    local address pid
    read -r address pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
    export DBUS_SESSION_BUS_ADDRESS=$address
    sound_pids+=("$pid")
    pipewire >"$root/pipewire.log" 2>&1 & sound_pids+=($!)
    wireplumber >"$root/wireplumber.log" 2>&1 & sound_pids+=($!)
    PIPEWIRE_DEBUG="3,mod.protocol-pulse:4" pipewire-pulse >"$sound_log" 2>&1 & sound_pids+=($!)
    within 30 pactl info >/dev/null 2>&1 || { sound_start_problem="pipewire-pulse does not answer"; return 1; }
    # Refused while PipeWire is still setting itself up on a loaded machine.
    load_null_sink() { pactl load-module module-null-sink sink_name="$sink" rate=44100 format=s16le channels=2 >/dev/null 2>&1; }
    within 30 load_null_sink || { sound_start_problem="the null sink cannot be loaded"; return 1; }
  fi
  within 30 sink_exists "$sink" || { sound_start_problem="no sink $sink"; return 1; }
  within 30 monitor_exists "$sink" || { sound_start_problem="no source $sink.monitor"; return 1; }
  pactl set-default-sink "$sink" >/dev/null 2>&1
  return 0
}

# A sound server that does not come up (seen now and then under PipeWire on
# a loaded machine) is started once more before the run gives up; then the
# reason and the ends of its logs are on stderr.
start_sound_server() {
  start_sound_server_once "$@" && return 0
  echo "the sound server did not come up ($sound_start_problem); starting it again" >&2
  stop_sound_server
  start_sound_server_once "$@" && return 0
  echo "the sound server did not come up again: $sound_start_problem" >&2
  local log
  for log in "$root"/pipewire.log "$root"/wireplumber.log "$sound_log"; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -n 15 "$log" >&2; }
  done
  return 1
}

# Underruns of the device server's stream, from the sound server's log.
sound_underruns() {
  if [ "$1" = pulseaudio ]; then
    grep -a -c 'Underrun on' "$sound_log"
  else
    # While the stream prebuffers its lines read "underrun read:0"; an
    # underrun during play keeps the read index it stopped at.
    grep -a 'underrun read:' "$sound_log" | sed -n 's/.*underrun read:\([0-9]*\).*/\1/p' | awk '$1 > 0' | sort -u | wc -l
  fi
}
