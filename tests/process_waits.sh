# Waits shared by the tests that start the suite's programs. A loaded
# machine (parallel ctest, a build beside it) may take many seconds for what
# takes a fraction of one alone, so every wait is for an event, polled, with
# a bound far beyond a normal start.
# Sourced: source "$(dirname "$0")/../process_waits.sh"

# Runs a command every 0.1 s until it succeeds, for at most $1 seconds.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.1
  done
}

# True once process $1 has a handler for each of the signals given by number:
# before that a SIGTERM or SIGHUP kills it outright instead of closing it.
catches() {
  local pid=$1 mask
  shift
  mask=$(sed -n 's/^SigCgt:\s*//p' "/proc/$pid/status" 2>/dev/null) || return 1
  [ -n "$mask" ] || return 1
  local signal
  for signal; do (((0x$mask >> (signal - 1)) & 1)) || return 1; done
}

# A program of the suite has entered its loop: SIGTERM and SIGHUP close it
# the ordinary way from then on. Until the shell's child has become the
# program (between fork and exec, which a loaded machine makes long) it is
# still the shell, whose own handlers for both would pass for the program's.
closes_on_request() { [ "$(readlink "/proc/$1/exe" 2>/dev/null)" != "$(readlink "/proc/$$/exe")" ] && catches "$1" 15 1; }

gone() { ! kill -0 "$1" 2>/dev/null; }
