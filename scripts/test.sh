#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build, then the same
# tests under the address and undefined-behaviour sanitizers. Fuzz targets
# run briefly as part of both.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"

for flavour in release asan; do
  echo "== $flavour build"
  bash "$here/scripts/build.sh" "$flavour" -DSORVANE_WERROR=ON
  echo "== $flavour tests"
  (cd "$here/build/$flavour" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
done
