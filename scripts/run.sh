#!/usr/bin/env bash
# Sets everything up and starts the player, or with the argument "manager"
# the database manager. With no CD drive in the machine the player plays the
# built-in demo disc.
#   scripts/run.sh [player|manager] [program arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=player
case "${1:-}" in
  player|manager) program=$1; shift ;;
esac
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" release
case "$program" in
  manager) exec bash "$here/scripts/sorvmngr.sh" "$@" ;;
  *) exec bash "$here/scripts/sorvan.sh" "$@" ;;
esac
