#!/usr/bin/env bash
# Builds the release flavour and makes the Debian package of it:
#   build/release/package/sorvane_<version>_<arch>.deb
# Install it with: sudo apt install ./build/release/package/sorvane_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" release "$@"
cd "$here/build/release"
cpack --config CPackConfig.cmake -B "$here/build/release/package" >/dev/null
ls "$here"/build/release/package/sorvane_*.deb
