#!/usr/bin/env bash
# Configures and builds one flavour of the suite.
#   scripts/build.sh [release|asan] [extra cmake -D options...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true
case "$flavour" in
  release) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    opts=(-DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=ON) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
build="$here/build/$flavour"
cmake -S "$here" -B "$build" -G Ninja "${opts[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
