#!/usr/bin/env bash
# Sets everything up and starts the player. With no CD drive in the machine
# the player plays the built-in demo disc.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" release
exec bash "$here/scripts/sorvan.sh" "$@"
