#!/usr/bin/env bash
# Runs the README's two commands on a bare Debian 12 (debootstrap
# --variant=minbase bookworm), in a chroot outside the source folder, on a
# clean clone of the current commit: nothing is installed there but what
# scripts/setup.sh installs. Finds the package setup.sh forgot before a user
# does. Needs root, and the Debian archive; takes long (it builds the suite
# from nothing, twice).
#   scripts/check-bare-debian.sh [--fresh | --reuse] [--only test|run] [ROOT]
#     ROOT      where the bare system lives (default /var/tmp/sorvane-bare)
#     --fresh   remove ROOT first and make it anew
#     --reuse   use ROOT as it is (after a first check, setup.sh's packages
#               are already there: for running a failed part again)
#     --only    run only the test command, or only the run command
# The test command goes first: it builds the release flavour with warnings as
# errors, and the run command then finds it built and starts the player at
# once, where the other order would build the release flavour twice.
# Logs: ROOT/root/test.log and ROOT/root/run.log. Exit code 0 when both pass.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mirror=${SORVANE_BARE_MIRROR:-http://deb.debian.org/debian}
mode=new only="" root=/var/tmp/sorvane-bare
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) mode=fresh ;;
    --reuse) mode=reuse ;;
    --only) only=${2:?--only needs test or run}; shift ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) root=$1 ;;
  esac
  shift
done
case "$only" in ""|test|run) ;; *) echo "--only takes test or run" >&2; exit 2 ;; esac
[ "$(id -u)" -eq 0 ] || { echo "run it as root: it makes a chroot" >&2; exit 2; }
root=$(realpath -m "$root")
case "$root/" in "$here"/*) echo "ROOT must lie outside the source folder" >&2; exit 2 ;; esac
started=$SECONDS
say() { echo "[$(date -u +%H:%M:%S)] $*"; }

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
# Ends whatever still runs inside the chroot, then unmounts.
cleanup() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  unmount_all
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "$mode" = fresh ] && [ -e "$root" ]; then
  grep -q " $root/" /proc/mounts && { echo "something is still mounted under $root" >&2; exit 1; }
  say "removing $root"
  rm -rf --one-file-system "$root"
fi
if [ -e "$root/etc/debian_version" ]; then
  [ "$mode" = reuse ] || { echo "$root exists: pass --reuse to use it or --fresh to make it anew" >&2; exit 2; }
  say "reusing $root ($(cat "$root/etc/debian_version"))"
else
  command -v debootstrap >/dev/null || { say "installing debootstrap"; apt-get install -y -q debootstrap >/dev/null; }
  say "debootstrap --variant=minbase bookworm $root ($mirror)"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 \
    || { tail -20 "$root.debootstrap.log"; exit 1; }
  # The sources of a freshly installed Debian 12.
  cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

mountpoint_in() { mkdir -p "$root$1"; mounted+=("$root$1"); }
mountpoint_in /proc && mount -t proc proc "$root/proc"
mountpoint_in /sys && mount -t sysfs sysfs "$root/sys"
mountpoint_in /dev && mount --bind /dev "$root/dev"
mountpoint_in /dev/pts && mount --bind /dev/pts "$root/dev/pts"
mountpoint_in /dev/shm && mount -t tmpfs -o mode=1777 shm "$root/dev/shm"

commit=$(git -C "$here" rev-parse HEAD)
[ -z "$(git -C "$here" status --porcelain --untracked-files=no)" ] \
  || say "note: uncommitted changes in $here are not part of the check"
src=$root/root/sorvane
[ -d "$src/.git" ] || git clone --quiet --no-hardlinks "$here" "$src"
git -C "$src" fetch --quiet "$here" HEAD
git -C "$src" checkout --quiet --detach "$commit"
# A new check starts from no build; a reused root keeps its build, so a
# failed part runs again without building everything anew.
if [ "$mode" = reuse ]; then git -C "$src" clean -qfdx -e /build; else git -C "$src" clean -qfdx; fi
say "commit $(git -C "$src" log -1 --format='%h %s')"

# A login's environment, not this shell's: no display, no build settings,
# and every signal at its default (nohup would have the tests' hang-ups ignored).
# Past setup.sh, the commands run in a network of their own (loopback only):
# the X servers and buses they start must not meet this machine's ones.
in_root() {
  local net=()
  # shellcheck disable=SC2016
  [ "${2:-}" = own-network ] && net=(unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh)
  "${net[@]}" chroot "$root" /usr/bin/env --default-signal -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "cd /root/sorvane && $1"
}

# The packages come first, from the archive: both commands start with it.
say "setup: bash scripts/setup.sh (log $root/root/setup.log)"
in_root "bash scripts/setup.sh" >"$root/root/setup.log" 2>&1 || { tail -20 "$root/root/setup.log"; exit 1; }

result_test="not run" result_run="not run" tally=""
if [ "$only" != run ]; then
  say "test command: bash scripts/test.sh (log $root/root/test.log)"
  t=$SECONDS
  if in_root "bash scripts/test.sh" own-network >"$root/root/test.log" 2>&1; then result_test=passed; else result_test=FAILED; fi
  result_test="$result_test in $(((SECONDS - t) / 60)) min"
  tally=$(grep -E '^== |tests passed|Total Test time|^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Not Run)' "$root/root/test.log" || true)
  say "test command $result_test"
fi

# The player is up when it still runs after its window showed on the virtual
# screen: xvfb-run hands it DISPLAY and XAUTHORITY, which the probe borrows.
probe_run() {
  cat <<'EOF'
set -u
bin=/root/sorvane/build/release/bin/SORVAN
setsid bash scripts/run.sh >/root/run.log 2>&1 </dev/null &
runner=$!
trap 'kill -TERM -- -$runner 2>/dev/null' EXIT
fail() { echo "run command: $*"; tail -15 /root/run.log; exit 1; }
pid=""
for _ in $(seq 3600); do  # the build may come first: up to an hour
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$bin" ] && { pid=${p#/proc/}; break; }
  done
  [ -n "$pid" ] && break
  kill -0 $runner 2>/dev/null || fail "ended before the player started"
  sleep 1
done
[ -n "$pid" ] || fail "no player after an hour"
from_player() { tr '\0' '\n' </proc/$pid/environ | sed -n "s/^$1=//p"; }
export DISPLAY=$(from_player DISPLAY) XAUTHORITY=$(from_player XAUTHORITY)
[ -n "$DISPLAY" ] || fail "the player has no display"
window=""
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 $pid 2>/dev/null || fail "the player ended before its window showed"
  sleep 0.5
done
[ -n "$window" ] || fail "no window of the player on $DISPLAY after a minute"
sleep 10
kill -0 $pid 2>/dev/null || fail "the player did not stay up"
xdotool search --onlyvisible --pid $pid >/dev/null 2>&1 || fail "the player's window went away"
echo "run command: the player (pid $pid) shows window \"$(xdotool getwindowname $window)\" on $DISPLAY and stays up"
kill -TERM -- -$runner
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "the player did not end on SIGTERM"
trap - EXIT
exit 0
EOF
}
if [ "$only" != test ]; then
  say "run command: bash scripts/run.sh (log $root/root/run.log)"
  t=$SECONDS
  probe_run >"$root/root/probe-run.sh"
  if in_root "bash /root/probe-run.sh" own-network >"$root/root/probe.log" 2>&1; then result_run=passed; else result_run=FAILED; fi
  result_run="$result_run in $(((SECONDS - t) / 60)) min"
  say "run command $result_run"
fi

echo
echo "== bare Debian 12 check of ${commit:0:7}, $(((SECONDS - started) / 60)) min in all"
echo "test command (bash scripts/test.sh): $result_test"
[ -n "$tally" ] && echo "$tally" | sed 's/^/    /'
echo "run command (bash scripts/run.sh): $result_run"
[ -f "$root/root/probe.log" ] && [ "$only" != test ] && sed 's/^/    /' "$root/root/probe.log"
case "$result_test $result_run" in *FAILED*) exit 1 ;; esac
exit 0
