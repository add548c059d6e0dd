#!/usr/bin/env bash
# While another program holds SORVAN.RCD, the manager says what it waits for
# instead of waiting silently, and goes on once the file is let go.
#   held_database_test.sh SORVMNGR
set -u
source "$(dirname "$0")/../process_waits.sh"
manager=$1
root=$(mktemp -d)
pids=()
cleanup() {
  touch "$root/release"
  for p in "${pids[@]}"; do { kill -KILL "$p" && wait "$p"; } 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export HOME=$root/home XDG_DATA_HOME=$root/data XDG_RUNTIME_DIR=$root/run
unset SORVANE_HOME XDG_CONFIG_HOME
mkdir -p "$HOME" "$XDG_DATA_HOME/sorvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
: >"$XDG_DATA_HOME/sorvane/SORVAN.RCD"

# The other program: holds the file until told to let go.
flock -x "$XDG_DATA_HOME/sorvane/SORVAN.RCD" \
  sh -c 'touch "$1/held"; until [ -e "$1/release" ]; do sleep 0.05; done' sh "$root" &
pids+=($!)
held() { [ -e "$root/held" ]; }
within 30 held || fail "the file was not held"

"$manager" --export-cddb "$root/cddb" >"$root/out" 2>"$root/err" &
exporter=$!
pids+=("$exporter")
says() { grep -qx "SORVMNGR: waiting for SORVAN.RCD, in use by another program" "$root/err"; }
within 30 says || fail "the manager did not say it waits: $(cat "$root/err")"
kill -0 "$exporter" 2>/dev/null || fail "the manager ended while the file was held"
touch "$root/release"
wait "$exporter"
rc=$?
[ $rc -eq 0 ] || fail "the export ended with $rc: $(cat "$root/err")"
[ "$(grep -c waiting "$root/err")" -eq 1 ] || fail "said more than once: $(cat "$root/err")"
echo "1 passed, 0 failed"
