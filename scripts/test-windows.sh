#!/usr/bin/env bash
# Builds the Windows eitool.exe and eitool-gui.exe with MinGW-w64, runs their
# tests under Wine (the window's on a virtual X display),
# then extracts and rebuilds the samples with it and compares the rebuilt
# game files byte for byte with the originals and with the Linux build's.
# Prints how long the Windows part took.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$(date +%s)

# The cross compiler and Wine, installed when missing.
scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  wine wine64 googletest libcli11-dev libstb-dev xvfb xauth dpkg-dev

# The Wine prefix is made while the cross compiler builds: the build runs no
# Windows program (the windows preset finds the tests when ctest starts).
WINE_PREFIX_IN_BACKGROUND=1 source "$root/scripts/wine-prefix.sh"

scripts/fetch-sources.sh
cmake --preset windows
cmake --build --preset windows
wait_for_wine_prefix
# The window's tests make real windows: Wine needs an X display for them.
# Now and then Wine fails to start a test program at all: it ends within
# hundredths of a second, before printing a word (seen twice in about ten
# whole runs, each time a different test that passes alone). Such a test
# gets one more try; a test that fails twice fails the run.
# A test under Wine spends most of its time waiting on Wine, not on the
# processor (26 of them: 2 s of processor time; 49 to 64 s two at a time,
# 23 to 30 s six at a time): the tests without a window run six at a time.
# The window's own tests (label "window") share one X display and keep to
# two at a time, as before.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  status=0
  ctest --preset windows --label-exclude window --parallel 6 --repeat until-pass:2 || status=1
  ctest --preset windows --label-regex window --repeat until-pass:2 || status=1
  exit $status'

# The sample cycle: extract and rebuild with eitool.exe.
exe=$root/build/windows/src/cli/eitool.exe
linux=""
for candidate in build/release/src/cli/eitool build/dev/src/cli/eitool; do
  if [ -x "$candidate" ]; then linux=$root/$candidate; break; fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_cycle() {  # tool folder
  local tool=$1 folder=$2
  mkdir -p "$folder/game"
  cp samples/* "$folder/game/"
  (
    cd "$folder"
    $tool extract --format pak -C pak game/DATA.MTD game/MENU.MAD >/dev/null
    $tool extract --format ofs -C ofs game/MENU.OFS >/dev/null
    $tool extract --format fnt -C fnt game/FONT.TAB >/dev/null
    $tool insert -C out pak/result.log ofs/result.log fnt/result.log >/dev/null
  )
}
run_cycle "wine $exe" "$work/windows"
status=0
for file in DATA.MTD MENU.MAD MENU.OFS MENU.bin; do
  if cmp -s "samples/$file" "$work/windows/out/$file"; then
    echo "rebuilt $file: the same as the original"
  else
    echo "rebuilt $file: DIFFERS from the original" >&2
    status=1
  fi
done
if [ -n "$linux" ]; then
  run_cycle "$linux" "$work/linux"
  for file in DATA.MTD MENU.MAD MENU.OFS MENU.bin FONT.TAB FONT.bmp; do
    if cmp -s "$work/linux/out/$file" "$work/windows/out/$file"; then
      echo "rebuilt $file: the same as the Linux build's"
    else
      echo "rebuilt $file: DIFFERS from the Linux build's" >&2
      status=1
    fi
  done
else
  echo "no Linux build (build/release or build/dev): rebuilt files compared with the originals only"
fi
gui=$root/build/windows/src/win32/eitool-gui.exe
echo "Windows build and tests took $(( $(date +%s) - start )) s; eitool.exe is $(stat -c %s "$exe") bytes," \
  "eitool-gui.exe $(stat -c %s "$gui") bytes"
exit $status
