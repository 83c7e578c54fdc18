#!/usr/bin/env bash
# Takes a picture of the Qt window (eitool-gui) on a virtual X server, as a
# new user sees it at start-up. Usage: scripts/screenshot-qt.sh [OUTPUT.png]
# (default build/screenshots/qt-window.png).
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-build/screenshots/qt-window.png}
scripts/install-deps.sh
scripts/install-deps.sh xvfb xauth imagemagick
cmake --preset release >/dev/null
cmake --build --preset release --target eitool-gui
mkdir -p "$(dirname "$output")"
output=$(realpath "$output")

# Inside the X server: start the window, wait for it to be drawn, take the
# whole screen. Without a window manager there is no frame: the black screen
# around the window is trimmed away.
XDG_RUNTIME_DIR=$(mktemp -d) timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build/release/src/gui/eitool-gui &
  sleep 3
  import -window root "$0.full.png"
  kill $!' "$output"
convert "$output.full.png" -trim +repage "$output"
rm -f "$output.full.png"
echo "$output"
