#!/usr/bin/env bash
# Takes a picture of eitool-gui.exe's fresh window as Wine shows it on a
# virtual X display: scripts/screenshot-windows.sh [PNG], by default
# build/screenshots/win32-window.png. Builds the program when it is missing.
set -euo pipefail

# Called again on the virtual display: starts the window, waits for it to be
# drawn, takes its picture and ends the program it started.
if [ "${1:-}" = --on-display ]; then
  gui=$2 out=$3 title='Extract\Insert Tool' id=""
  # No window manager draws a frame on the virtual display: Wine draws its own.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true
  wine "$gui" &
  pid=$!
  for _ in $(seq 1 120); do
    id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.5
  done
  if [ -z "$id" ]; then
    echo "the window did not appear" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 2  # let it finish painting
  # The whole screen cut to the window with the frame Wine draws round it.
  xwd -root -silent | convert xwd:- -crop "$(xwininfo -id "$id" -frame | awk '
    /Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d", w, h, x, y}')" +repage "$out"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 0
fi

cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build/screenshots/win32-window.png}
case $out in /*) ;; *) out=$root/$out ;; esac

scripts/install-deps.sh wine wine64 xvfb xauth x11-utils imagemagick
gui=$root/build/windows/src/win32/eitool-gui.exe
if [ ! -f "$gui" ]; then
  scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    googletest libcli11-dev libstb-dev
  cmake --preset windows
  cmake --build --preset windows --target eitool-gui
fi

source "$root/scripts/wine-prefix.sh"
mkdir -p "$(dirname "$out")"

xvfb-run -a -s "-screen 0 1024x768x24" bash "$root/scripts/screenshot-windows.sh" --on-display "$gui" "$out"
echo "screenshot: $out"
