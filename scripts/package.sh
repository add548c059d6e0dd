#!/usr/bin/env bash
# Builds the Debian packages the way Debian builds them (dpkg-buildpackage:
# the source package, then the binary packages, with the unit tests run by
# dh_auto_test) from a copy of the source tree, and checks them with the
# package test (lintian, what each holds, the unpacked programs started):
#   build/package/sorvane_<version>_<arch>.deb, sorvane-data_<version>_all.deb,
#   fonts-sorvane_<version>_all.deb, the .changes, .dsc and source tarball.
# Install them with: sudo apt install ./build/package/*.deb
#   scripts/package.sh [--no-check]   (--no-check: no unit tests in the build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ "${1:-}" = --no-check ] && export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
bash "$here/scripts/setup.sh"
out=$here/build/package
version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
src=$out/sorvane-$version
rm -rf "$out"
mkdir -p "$src"
# The source as it is now, edits not yet committed included, without the
# builds and the history.
tar -C "$here" --exclude=./build --exclude=./.git --exclude=./obj-\* -cf - . | tar -C "$src" -xf -
jobs=$(nproc)
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc --sanitize-env >"$out/build.log" 2>&1) || { tail -40 "$out/build.log"; exit 1; }
rm -rf "$src"
# Debian's checker on the source and the binary packages, then the packages
# unpacked and started (the package test, also run by ctest -L package).
bash "$here/tests/install/package_test.sh" "$out"
ls "$out"/*.deb
