#!/usr/bin/env bash
# Which switches start SORVSAVR's configuration and which its saver: only a
# first argument of exactly "/c" or "-c" configures; every other word, in
# capitals, unknown or none, starts the saver, and either ends with 0. The
# configuration dialog is told apart by the socket through which a second
# start would raise it, there from before its loop begins.
#   sorvsavr_switches_test.sh BIN_DIR
set -u
source "$(dirname "$0")/../process_waits.sh"
source "$(dirname "$0")/../private_folders.sh"
bin=$1
root=$(mktemp -d)
saver=
trap '[ -n "$saver" ] && kill -KILL $saver 2>/dev/null; rm -rf "$root"' EXIT
export QT_QPA_PLATFORM=offscreen
private_folders "$root" 02:00 03:30
unset XSCREENSAVER_WINDOW
cd "$root/data" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

configuring() { [ -n "$(find "$XDG_RUNTIME_DIR" -name 'SORVSAVR.configure.instance' -type s)" ]; }
not_configuring() { ! configuring; }
settled() { closes_on_request "$saver" || gone "$saver"; }

# arguments | what starts
cases=(
  "/c|configure"
  "-c|configure"
  "-c -x|configure"
  "/c --bogus|configure"
  "/C|saver"
  "-C|saver"
  "-S|saver"
  "-x|saver"
  "--bogus|saver"
  "/s|saver"
  "-s /c|saver"
  "c|saver"
  "|saver"
)
for c in "${cases[@]}"; do
  IFS='|' read -r arguments expected <<<"$c"
  what="SORVSAVR $arguments"
  # shellcheck disable=SC2086
  "$bin/SORVSAVR" $arguments 2>"$root/err" & saver=$!
  within 60 settled
  if ! closes_on_request $saver; then
    kill -KILL $saver 2>/dev/null
    wait $saver
    fail "$what did not reach its loop (code $?): $(head -c 300 "$root/err")"
    saver=
    continue
  fi
  started=saver
  configuring && started=configure
  [ "$started" = "$expected" ] || fail "$what started the $started, not the $expected"
  kill -TERM $saver
  within 60 gone $saver || fail "$what did not end on a close request"
  wait $saver
  rc=$?
  saver=
  [ $rc -eq 0 ] || fail "$what ended with code $rc"
  grep -q "usage" "$root/err" && fail "$what printed its usage: $(head -n 2 "$root/err")"
  # The next case must not meet this one's dialog.
  within 60 not_configuring || fail "$what left its socket"
done
[ $failed -eq 0 ] || exit 1
echo "${#cases[@]} passed, 0 failed"
