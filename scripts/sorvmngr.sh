#!/usr/bin/env bash
# The manager's launcher: starts it in the user's data folder, where the
# player keeps its title database SORVAN.RCD.
set -euo pipefail
source "$(dirname "$0")/launch_common.sh"
start_program SORVMNGR manager "$@"
