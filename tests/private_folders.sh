# The private folders a process test starts the suite's programs in: a home,
# a runtime folder and a data folder under one temporary root, and a
# simulated disc of the given track lengths as the drive, heard
# nowhere. The programs read the font and the guides where the build put them. Sourced: source "$(dirname "$0")/../private_folders.sh"

#   private_folders ROOT LENGTH...   (lengths as mm:ss)
private_folders() {
  local root=$1
  shift
  export SORVANE_HOME=$root/home XDG_RUNTIME_DIR=$root/run XDG_DATA_HOME=$root/share
  mkdir -p "$SORVANE_HOME" "$XDG_RUNTIME_DIR" "$root/data"
  chmod 700 "$XDG_RUNTIME_DIR"
  printf 'track %s\n' "$@" > "$root/disc.sim"
  printf '[CD]\nDriver=sim\nSim=%s\nOutput=null\n' "$root/disc.sim" > "$SORVANE_HOME/platform.ini"
}
