#!/usr/bin/env bash
# Takes the pictures of both windows after a failed run (the second of two
# packages is missing): docs/qt-window-after-error.png from the Qt window on
# Qt's offscreen platform, docs/win32-window-after-error.png from
# eitool-gui.exe's window under Wine on a virtual X display. Each is taken
# by a test that runs only when EITOOL_SCREENSHOTS names a folder.
# Usage: scripts/screenshot-failed-run.sh [FOLDER] (default docs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-docs}
case $out in /*) ;; *) out=$root/$out ;; esac
mkdir -p "$out"
filter='RunTest.PictureOfTheWindowAfterAFailedRun'

cmake --preset dev >/dev/null
cmake --build build/dev --target gui_tests
EITOOL_SCREENSHOTS=$out QT_QPA_PLATFORM=offscreen build/dev/tests/gui/gui_tests --gtest_filter="$filter"

scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  wine wine64 googletest libcli11-dev libstb-dev xvfb xauth
cmake --preset windows >/dev/null
cmake --build build/windows --target win32_tests
source "$root/scripts/wine-prefix.sh"
EITOOL_SCREENSHOTS="Z:$(echo "$out" | tr / '\\')" xvfb-run -a -s "-screen 0 1280x1024x24" \
  wine build/windows/tests/win32/win32_tests.exe --gtest_filter="$filter"
echo "$out/qt-window-after-error.png $out/win32-window-after-error.png"
