#!/usr/bin/env bash
# Makes the Debian package from the built tree, checks what it holds and
# what it depends on, unpacks it into an empty root folder and starts the
# unpacked player there with a fresh home: it must find its font, pictures
# and demo disc in that root and play, and the manager must come up too.
#   package_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/../process_waits.sh"
build=$1
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
deb=$(ls "$tmp"/out/sorvane_*.deb) || fail "no package made"

# Everything the suite needs, and nothing outside /usr: no file of the
# user's or of the system's configuration is ever replaced.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's,^\./,/,; s,/$,,' >"$tmp/files"
grep -v '^/usr\(/\|$\)' "$tmp/files" | grep -v '^$' && fail "files outside /usr"
expect=(/usr/bin/SORVAN /usr/bin/sorvan /usr/bin/SORVSAVR /usr/bin/sorvsavr /usr/bin/SORVMNGR /usr/bin/sorvmngr
        /usr/bin/sorvane-cdserver /usr/bin/sorvane-cdstatus
        /usr/share/sorvane/SORVAND.FON /usr/share/sorvane/SORVAND.ttf /usr/share/sorvane/SORVAND.FON.LICENSE
        /usr/share/sorvane/SORVAN.html /usr/share/sorvane/CONTROL.html
        /usr/share/sorvane/demo/demo.cue /usr/share/sorvane/demo/demo.flac
        /usr/share/applications/org.example.Sorvane.desktop /usr/share/applications/org.example.Sorvane.Manager.desktop
        /usr/share/metainfo/org.example.Sorvane.metainfo.xml /usr/share/doc/sorvane/copyright
        /usr/share/doc/sorvane/changelog.gz
        /usr/libexec/xscreensaver/sorvsavr /usr/share/xscreensaver/config/sorvsavr.xml)
for k in 0 1 2 3 4 5 6 7; do expect+=("/usr/share/sorvane/m$k.bmp"); done
for page in SORVAN sorvan SORVSAVR sorvsavr SORVMNGR sorvmngr sorvane-cdserver sorvane-cdstatus; do
  expect+=("/usr/share/man/man1/$page.1.gz")
done
for size in 16 22 24 32 48 64 128 256; do
  for name in org.example.Sorvane org.example.Sorvane.Manager; do
    expect+=("/usr/share/icons/hicolor/${size}x${size}/apps/$name.png")
  done
done
for f in "${expect[@]}"; do grep -qx "$f" "$tmp/files" || fail "the package lacks $f"; done

# Small enough to download on a slow line: the demo disc is compressed.
# (A sanitizer build's programs are twice their shipped size: its package is
# made for the other checks, not for its size.)
size=$(stat -c %s "$deb")
echo "package size: $size bytes"
if ! grep -q '^SORVANE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  [ "$size" -lt 8000000 ] || fail "the package takes $size bytes"
fi

# What Debian's checker says: no error and no warning, nor the notes on
# hardening and stripping (hardening only where the build asked for it).
notes='hardening-no-relro|hardening-no-pie|binary-has-unneeded-section|unstripped-binary-or-object|desktop-mime-but-no-exec-code'
# (A sanitizer build checks what the checked calls would and goes without them.)
grep -q '^SORVANE_HARDEN:BOOL=ON' "$build/CMakeCache.txt" && notes="$notes|hardening-no-bindnow"
grep -q '^SORVANE_HARDEN:BOOL=ON' "$build/CMakeCache.txt" && ! grep -q '^SORVANE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" &&
  notes="$notes|hardening-no-fortify-functions"
lintian --no-tag-display-limit -I "$deb" >"$tmp/lintian.log" 2>&1
grep -E "^(E|W): |^I: [^ ]+ ($notes)( |$)" "$tmp/lintian.log" && fail "lintian: $(grep -cE '^[EWI]: ' "$tmp/lintian.log") findings"

# Library dependencies come from dpkg-shlibdeps; the window-system plugin,
# libcurl and libpulse, which the programs open by name, are named by hand. No
# maintainer scripts: installing touches nothing else.
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libqt6widgets6 libcdio19 libpulse0 libsndfile1 qt6-qpa-plugins libcurl4; do
  echo "$depends" | grep -q "\b$d\b" || fail "Depends lacks $d: $depends"
done
dpkg-deb -e "$deb" "$tmp/control"
ls "$tmp/control" | grep -qvx 'control\|md5sums' && fail "maintainer scripts in the package: $(ls "$tmp/control")"

# The unpacked suite, run from its own root with nothing of the build around.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "menu entries"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml >"$tmp/as.log" 2>&1 || { cat "$tmp/as.log"; fail "metainfo"; }
fi
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run QT_QPA_PLATFORM=offscreen PATH=/usr/bin:/bin
unset SORVANE_HOME SORVANE_DATA_DIR SORVANE_CDSERVER XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME/.config/sorvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Silence instead of the sound server; a real drive in the machine would
# take the demo disc's place, so then the disc is named.
printf '[CD]\nOutput=null\n' >"$HOME/.config/sorvane/platform.ini"
[ -e /dev/sr0 ] && printf 'Driver=image\nImage=%s\n' "$root/usr/share/sorvane/demo/demo.cue" >>"$HOME/.config/sorvane/platform.ini"
bin=$root/usr/bin

cd /
"$bin/sorvan" 2>"$tmp/player.err" & player=$!
pids+=("$player")
status=""
demo_in_drive() { status=$("$bin/sorvane-cdstatus" 2>&1) && echo "$status" | grep -q "tracks: 04"; }
within 60 demo_in_drive || fail "the demo disc is not in the drive: $status"
echo "$status" | grep -q "$root/usr/share/sorvane/demo/demo.cue" || fail "not the unpacked demo disc: $status"
server=$(echo "$status" | sed -n 's/^server pid: //p')
pids+=("$server")
[ "$(readlink "/proc/$server/exe")" = "$bin/sorvane-cdserver" ] || fail "the server started is not the unpacked one"
"$bin/sorvane-cdstatus" play 1 | grep -q "^mode: play" || fail "the demo disc does not play"
within 60 closes_on_request "$player" || fail "the player did not stay up: $(cat "$tmp/player.err")"

for f in SORVAND.FON SORVAND.FON.LICENSE SORVAN.html; do
  cmp -s "$root/usr/share/sorvane/$f" "$HOME/.config/sorvane/$f" || fail "$f not in the settings folder"
done
for k in 0 1 2 3 4 5 6 7; do [ -s "$HOME/.local/share/sorvane/m$k.bmp" ] || fail "m$k.bmp not in the data folder"; done
[ "$(readlink "/proc/$player/cwd")" = "$HOME/.local/share/sorvane" ] || fail "the player does not work in the data folder"

"$bin/SORVMNGR" 2>"$tmp/manager.err" & manager=$!
pids+=("$manager")
within 60 closes_on_request "$manager" || fail "the manager did not stay up: $(cat "$tmp/manager.err")"
[ "$(readlink "/proc/$manager/cwd")" = "$HOME/.local/share/sorvane" ] || fail "the manager does not work in the data folder"

"$bin/sorvane-cdstatus" stop >/dev/null
kill -TERM "$player"
wait "$player"
rc=$?
[ $rc -eq 0 ] || fail "the player ended with $rc: $(cat "$tmp/player.err")"
grep -q "^Intro length=" "$HOME/.config/sorvane/SORVAN.INI" || fail "SORVAN.INI not written"
echo "1 passed, 0 failed"
