#!/usr/bin/env bash
# Tests the files scripts/release.sh wrote into dist/ as their users meet
# them: the checksums; the Debian package as lintian and desktop-file-validate
# judge it, then installed with apt-get, its programs (the window's --version
# and --help without a display), man pages and window, then removed again; the Windows zip unpacked
# into a folder whose path holds spaces and Cyrillic letters, its programs run
# under Wine in a fresh prefix. Both take the samples through a whole cycle
# (extract, check, insert), naming the game files by their full paths (under
# Wine: "/"-rooted host paths), and the rebuilt files must be the originals,
# byte for byte, on both. Needs root or sudo (apt-get). Prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Wine hands the programs their Cyrillic arguments from a UTF-8 locale.
export LC_ALL=C.UTF-8
start=$(date +%s)

scripts/install-deps.sh man-db unzip xvfb xauth wine wine64 binutils desktop-file-utils lintian
version=$(sed -n 's/^project(eitool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
commit=$(tar -xzOf "dist/eitool-$version-source.tar.gz" "eitool-$version/cmake/commit.txt")
deb=$(cd dist && echo eitool_"${version}"-*_amd64.deb)
zip=eitool-$version-windows-x64.zip
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

step() { echo "== $*"; }
fail() { echo "release-check: $*" >&2; exit 1; }

step "checksums"
(cd dist && sha256sum -c SHA256SUMS)
[ "$(wc -l <dist/SHA256SUMS)" -eq 3 ] || fail "SHA256SUMS should list three files"

work=$(mktemp -d)
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  wait
  rm -rf "$work"
}
trap cleanup EXIT
# The zip's test runs in a fresh Wine prefix, made while the Debian package
# is tested: making one takes half a minute or more (34 s here), and the
# package's test needs nothing of it.
export WINEDEBUG=-all WINEPREFIX="$work/wine prefix"
mkdir -p "$WINEPREFIX"
(wineboot -i >/dev/null 2>&1 || true; wineserver -w) &
wine_prefix_job=$!

# The samples' cycle with `tool` in `folder`; the game files given by their full paths.
run_cycle() {  # folder program...
  local folder=$1
  shift
  local tool=("$@")
  mkdir -p "$folder/game"
  cp samples/* "$folder/game/"
  (
    cd "$folder"
    "${tool[@]}" extract --format pak -C pak "$folder/game/DATA.MTD" "$folder/game/MENU.MAD" >/dev/null
    "${tool[@]}" extract --format ofs -C ofs "$folder/game/MENU.OFS" >/dev/null
    "${tool[@]}" extract --format fnt -C fnt "$folder/game/FONT.TAB" >/dev/null
    "${tool[@]}" check -C out pak/result.log ofs/result.log fnt/result.log >/dev/null
    "${tool[@]}" insert -C out pak/result.log ofs/result.log fnt/result.log >/dev/null
  )
}
same_as_samples() {  # folder
  for file in DATA.MTD MENU.MAD MENU.OFS MENU.bin; do
    cmp "samples/$file" "$1/out/$file" || fail "rebuilt $file differs from the sample ($1)"
  done
}

step "the Debian package"
[ -f "dist/$deb" ] || fail "dist/ holds no package eitool_${version}-REVISION_amd64.deb"
# Every error and every warning fails: the package has none today, and a
# new one is a fault of the packaging. Informational notes are shown only.
# (Run as root, lintian says it would rather not: that line is left out.)
status=0
lintian --fail-on error,warning --display-info "dist/$deb" >"$work/lintian.txt" 2>&1 || status=$?
grep -v "running with root privileges" "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings in $deb"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./dist/$deb" >/dev/null
installed_version=$(/usr/bin/eitool --version)
[ "$installed_version" = "eitool $version (commit $commit)" ] || fail "eitool --version says: $installed_version"
echo "$installed_version"
run_cycle "$work/linux" /usr/bin/eitool
same_as_samples "$work/linux"
# A slimmed system (a container image) tells dpkg to leave man pages out:
# the pages are read from the package then.
man_from_package=false
if [ ! -f /usr/share/man/man1/eitool.1.gz ]; then
  grep -qs "path-exclude.*/usr/share/man" /etc/dpkg/dpkg.cfg.d/* || fail "the package installed no man page"
  echo "dpkg leaves man pages out here: reading the package's own"
  man_from_package=true
fi
man_page() {  # name: the page as man shows it
  if $man_from_package; then
    dpkg-deb --fsys-tarfile "dist/$deb" | tar -xO "./usr/share/man/man1/$1.1.gz" >"$work/$1.1.gz"
    MANPAGER=cat MANWIDTH=80 man -l "$work/$1.1.gz"
  else
    MANPAGER=cat MANWIDTH=80 man "$1"
  fi
}
man_page eitool >"$work/eitool.man"
# What a translator looks for: the workflow, the glyph sheet, measure.ini, the
# window and where the README is; each example a paragraph of its own.
for wanted in "WORKFLOW" "GLYPH SHEET" "measure.ini" "eitool-gui(1)" \
  "/usr/share/doc/eitool/README.md" "EXAMPLES" "EXIT STATUS"; do
  grep -qF -- "$wanted" "$work/eitool.man" || fail "man eitool does not name $wanted"
done
examples=$(sed -n '/^EXAMPLES/,/^[A-Z]/p' "$work/eitool.man")
[ "$(grep -c '^ *eitool ' <<<"$examples")" -ge 5 ] || fail "man eitool has too few examples"
awk 'example && /^ *eitool / { joined = 1 } { example = /^ *eitool / } END { exit joined }' \
  <<<"$examples" || fail "man eitool runs two examples together"
man_page eitool-gui | grep -q -- "--version" || fail "man eitool-gui shows no page"
[ -f /usr/share/doc/eitool/changelog.Debian.gz ] || fail "the package has no changelog.Debian.gz"
grep -q "^Exec=eitool-gui" /usr/share/applications/eitool-gui.desktop || fail "no desktop entry"
desktop-file-validate /usr/share/applications/eitool-gui.desktop || fail "the desktop entry is not valid"
# --version and --help answer on a terminal without a display.
gui_version=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/eitool-gui --version)
[ "$gui_version" = "eitool-gui $version (commit $commit)" ] || fail "eitool-gui --version says: $gui_version"
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/eitool-gui --help | grep -q "^Usage: eitool-gui" \
  || fail "eitool-gui --help prints no usage without a display"
[ -f /usr/share/icons/hicolor/scalable/apps/eitool.svg ] || fail "no icon"
# The window stays open until timeout ends it (124); a window that cannot
# start (a missing Qt plugin) ends sooner with an error.
status=0
timeout 5 xvfb-run -a /usr/bin/eitool-gui >/dev/null 2>"$work/gui.err" || status=$?
[ "$status" -eq 124 ] || { cat "$work/gui.err" >&2; fail "the installed window ended with $status"; }
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq eitool >/dev/null
[ ! -e /usr/bin/eitool ] || fail "eitool is still installed after its removal"

step "the Windows zip under Wine"
folder="$work/Программы и данные/eitool $version"
mkdir -p "$folder"
unzip -q "dist/$zip" -d "$folder"
programs="$folder/eitool-$version-windows-x64"
# The README a double click opens in Notepad, leading with the Windows workflow.
readme="$programs/README.txt"
[ -f "$readme" ] || fail "the zip holds no README.txt"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt does not start with UTF-8's byte-order mark"
workflow_line=$(grep -n -m1 "The workflow in the window" "$readme" | cut -d: -f1)
download_line=$(grep -n -m1 "^## Download" "$readme" | cut -d: -f1)
[ -n "$workflow_line" ] && [ -n "$download_line" ] && [ "$workflow_line" -lt "$download_line" ] \
  || fail "README.txt does not lead with the Windows workflow"
grep -q $'\r$' "$readme" || fail "README.txt has no CRLF line ends"
wait "$wine_prefix_job"
strings -el "$programs/eitool.exe" | grep -qx "$version (commit $commit)" \
  || fail "eitool.exe's file properties lack the version"
windows_version=$(wine "$programs/eitool.exe" --version | tr -d '\r')
[ "$windows_version" = "$installed_version" ] || fail "eitool.exe --version says: $windows_version"
run_cycle "$work/Игра с пробелами" wine "$programs/eitool.exe"
same_as_samples "$work/Игра с пробелами"
for file in DATA.MTD MENU.MAD MENU.OFS MENU.bin FONT.TAB FONT.bmp; do
  cmp "$work/linux/out/$file" "$work/Игра с пробелами/out/$file" \
    || fail "rebuilt $file differs between eitool.exe and the Linux eitool"
done
# The Wine session the command line started has no X display: the window
# needs one of its own, so the session must end first.
wineserver -w
status=0
timeout 10 xvfb-run -a wine "$programs/eitool-gui.exe" >/dev/null 2>"$work/gui.err" || status=$?
[ "$status" -eq 124 ] || { cat "$work/gui.err" >&2; fail "eitool-gui.exe ended with $status"; }
wineserver -k >/dev/null 2>&1 || true

echo "The release files passed their checks in $(( $(date +%s) - start )) s"
