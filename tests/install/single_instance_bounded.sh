# The "bounded" scenario of single_instance_test.sh, sourced once the player
# ($player_pid) and the manager run: a second start of the player ends in
# time whatever the first does, and the first neither spins nor locks later
# starts out when callers stay silent or its descriptors run out.
player_pid=${pids[1]}
socket="$(ls -d "$XDG_RUNTIME_DIR"/*/)SORVAN.instance"

# Processor time process $1 has used, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Ends with rc and what the second start said; sets $rc and $said.
second_start() {
  : >"$root/second.err"
  "$@" 2>"$root/second.err" &
  local pid=$!
  within 30 gone "$pid" || { kill -KILL "$pid"; fail "a second \"$*\" was still running after 30 s"; }
  wait "$pid"
  rc=$?
  said=$(cat "$root/second.err")
}

# 1. A first copy that does not answer (stopped): the second start says so on
# stderr and ends with 1.
kill -STOP "$player_pid"
second_start "$bin/SORVAN"
kill -CONT "$player_pid"
[ $rc -eq 1 ] || fail "a second start beside a stopped first ended with $rc: $said"
[ "$said" = "SORVAN: another copy is running but does not answer" ] || fail "a second start beside a stopped first said: $said"
second_start "$bin/SORVAN"
[ $rc -eq 0 ] || fail "the first, going on, did not answer: $rc $said"

# Holds $1 connections to the player's socket, or as many as its queue
# takes, saying nothing, until killed; "$root/holding" tells how many.
hold_silent_callers() {
  rm -f "$root/holding"
  python3 - "$socket" "$1" "$root/holding" <<'EOF' &
import os, socket, sys, time
held = []
for _ in range(int(sys.argv[2])):
    s = socket.socket(socket.AF_UNIX)
    s.setblocking(False)
    try:
        s.connect(sys.argv[1])
        held.append(s)
    except BlockingIOError:  # the queue is full
        s.close()
with open(sys.argv[3] + ".new", "w") as f:
    f.write("%d\n" % len(held))
os.rename(sys.argv[3] + ".new", sys.argv[3])
time.sleep(600)
EOF
  holder=$!
  within 30 test -s "$root/holding" || fail "the silent callers did not connect"
}

# 2. Silent callers, more than the first hears at once, and then the same
# with the first's descriptor table all but full: a genuine second start
# still hands over, and the first does not spin meanwhile.
besieged() {
  local what=$1
  local ticks wall
  ticks=$(cpu_ticks "$player_pid")
  wall=$(date +%s%N)
  hold_silent_callers 60
  second_start "$bin/SORVAN"
  kill "$holder"
  wait "$holder" 2>/dev/null
  [ $rc -eq 0 ] || fail "$what: the second start ended with $rc: $said"
  # A loop that spins uses the processor all the while; one that waits
  # uses a few ticks. Half the time passed is a generous bound between.
  local used=$(($(cpu_ticks "$player_pid") - ticks))
  local passed=$((($(date +%s%N) - wall) / 10000000))
  [ $((used * 2)) -lt "$passed" ] || fail "$what: the first used $used of $passed ticks"
}
besieged "silent callers"
# Room for a few callers only: accepting runs out of descriptors.
open=$(ls "/proc/$player_pid/fd" | wc -l)
limit=$(prlimit --pid "$player_pid" --nofile --noheadings --output SOFT)
prlimit --pid "$player_pid" --nofile=$((open + 6)): || fail "cannot lower the first's descriptor limit"
besieged "descriptors used up"
prlimit --pid "$player_pid" --nofile="$limit": || fail "cannot restore the first's descriptor limit"
second_start_raises "$player" "$manager" "$bin/SORVAN"
echo "1 passed, 0 failed"
exit 0
