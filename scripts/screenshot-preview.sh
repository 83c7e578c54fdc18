#!/usr/bin/env bash
# Takes a picture of the preview of the bundled samples in headless
# Chromium: the samples' text and font extracted, a few entries translated
# (one too wide, one with Ё, one with Latin small letters), the preview
# written and drawn at 1x. Usage: scripts/screenshot-preview.sh [OUTPUT.png]
# (default build/screenshots/preview.png).
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-build/screenshots/preview.png}
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target eitool
eitool=$PWD/build/release/src/cli/eitool
mkdir -p "$(dirname "$output")"
output=$(realpath "$output")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$eitool" extract --format ofs -C "$work/text" samples/MENU.OFS >/dev/null
"$eitool" extract --format fnt -C "$work/font" samples/FONT.TAB >/dev/null
# The translation, in Windows-1251: НОВАЯ ИГРА, ПРОДОЛЖИТЬ ИГРУ С НАЧАЛА,
# Options (untranslated), ЁЛКА: %d%%, ВЫХОД.
printf '%s\r\n' '[00000000]' $'\xcd\xce\xc2\xc0\xdf \xc8\xc3\xd0\xc0' '[########]' \
  '[00000001]' $'\xcf\xd0\xce\xc4\xce\xcb\xc6\xc8\xd2\xdc \xc8\xc3\xd0\xd3 \xd1 \xcd\xc0\xd7\xc0\xcb\xc0' '[########]' \
  '[00000002]' 'Options' '[########]' \
  '[00000003]' $'\xa8\xcb\xca\xc0: %d%%' '[########]' \
  '[00000004]' $'\xc2\xdb\xd5\xce\xc4' '[########]' >"$work/text/MENU.txt"
"$eitool" preview -C "$work/out" -o "$work/view" "$work/text/result.log" "$work/font/result.log" >/dev/null

timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$work/profile" --force-device-scale-factor=1 \
  --force-color-profile=srgb --hide-scrollbars --window-size=1180,320 --virtual-time-budget=5000 \
  --screenshot="$output" "file://$work/view/preview.html" 2>/dev/null
echo "$output"
