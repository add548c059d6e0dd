#!/usr/bin/env bash
# SORVSAVR comes up offscreen on a simulated drive shared through the device
# server, and a close request from the system ends it with code 0; with
# "/c" it shows its configuration dialog and ends the same way.
#   sorvsavr_process_test.sh BIN_DIR
set -u
source "$(dirname "$0")/../process_waits.sh"
source "$(dirname "$0")/../private_folders.sh"
bin=$1
root=$(mktemp -d)
saver=
trap '[ -n "$saver" ] && kill $saver 2>/dev/null; rm -rf "$root"' EXIT
export QT_QPA_PLATFORM=offscreen
private_folders "$root" 02:00 03:30
cd "$root/data"
fail() { echo "FAIL: $*"; exit 1; }

ends_on_term() {  # $1: what runs
  within 60 closes_on_request $saver || fail "$1 did not stay up or never reached its loop"
  kill -TERM $saver
  within 60 gone $saver
  wait $saver
  rc=$?
  saver=
  [ $rc -eq 0 ] || fail "$1 ended with code $rc"
}

"$bin/SORVSAVR" & saver=$!
status=""
shared() { status=$("$bin/sorvane-cdstatus" 2>&1) && echo "$status" | grep -q "tracks: 02"; }
within 60 shared || fail "the drive was not shared: $status"
ends_on_term "the saver"

"$bin/SORVSAVR" /c & saver=$!
ends_on_term "the configuration dialog"
[ -e "$SORVANE_HOME/CONTROL.INI" ] && fail "closing the configuration wrote CONTROL.INI"

strings "$bin/SORVSAVR" | grep -qx "SCRNSAVE Vantrel" || fail "no module description"
echo "1 passed, 0 failed"
