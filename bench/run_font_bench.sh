#!/usr/bin/env bash
# Font benchmark: the export of a bitmap font as a glyph sheet and its
# rebuild from the unedited sheet, for 8-bit and 24-bit atlases at several
# sizes, with time per megapixel of the sheet and peak memory, to show that
# time grows linearly with the pixels.
#
# Usage: bench/run_font_bench.sh [GLYPHSxSIZE...]
#        (default: 1024x64 2048x64 4096x64 1024x32 4096x32: that many glyphs of
#        SIZE x SIZE pixels)
# Environment:
#   RUNS=3             measured runs per command (one warm-up run comes first
#                      and is dropped; the best of the measured runs is kept)
#   BITS="8 24"        the atlas formats to measure
#   PER_ROW=64         glyphs in a row of the atlas
#   LINEAR_LIMIT=1.5   goal: seconds per megapixel of the sheet at the most
#                      glyphs <= LINEAR_LIMIT x that at the fewest, for each
#                      atlas format and glyph size
#   BENCH_OUT=DIR      scratch folder (default bench/out; emptied before and after)
#   SKIP_BUILD=1       do not build; use the binaries already in BUILD_DIR
#   BUILD_DIR=DIR      where the binaries are (default build/release)
#   KEEP_OUT=1         leave the scratch folder in place at the end
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(1024x64 2048x64 4096x64 1024x32 4096x32)
for font in "${cases[@]}"; do
  if ! [[ $font =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
    echo "run_font_bench.sh: cases are GLYPHSxSIZE (such as 4096x64), not '$font'" >&2
    exit 2
  fi
done
runs=${RUNS:-3}
read -r -a bit_depths <<<"${BITS:-8 24}"
per_row=${PER_ROW:-64}
linear_limit=${LINEAR_LIMIT:-1.5}
out=${BENCH_OUT:-$repo/bench/out}

# --- tools -------------------------------------------------------------------
# shellcheck source=bench/common.sh
source "$repo/bench/common.sh"
require_timing_tools
build_release eitool make-font
eitool=$build_dir/src/cli/eitool
make_font=$build_dir/bench/make-font
require_binaries "$eitool" "$make_font"

# --- scratch folder ----------------------------------------------------------
make_scratch

# --- measuring ---------------------------------------------------------------
fail() {
  echo "run_font_bench.sh: $*" >&2
  exit 1
}

# bmp_size FILE: "width height" from a BMP's info header.
bmp_size() {
  od -An -t d4 -j 18 -N 8 "$1" | awk '{ print $1, ($2 < 0 ? -$2 : $2) }'
}

rm -f "$out"/times.*
for ((round = 0; round <= runs; round++)); do measure null true; done
spawn=$(best null)

# The font rebuild keeps glyphs 0 to 65, packs 66 to 97 from the sheet and
# clears the records from 98 on.
kept_bytes=$((16 + 66 * 8))
cleared_from=$((16 + 98 * 8))

rows=()   # "bits glyphs size sheet_mpx atlas_mpx extract(4) insert(4)"
for bits in "${bit_depths[@]}"; do
  for font in "${cases[@]}"; do
    glyphs=${font%x*}
    size=${font#*x}
    echo "== $glyphs glyphs of $size x $size pixels, $bits-bit atlas: generating the font" >&2
    case_dir=$out/font
    rm -rf "$case_dir"
    mkdir -p "$case_dir"
    geometry=$("$make_font" "$case_dir/FONT.TAB" "$glyphs" "$size" "$size" "$bits" "$per_row") ||
      fail "cannot generate the font"
    echo "   $geometry" >&2
    read -r _ atlas_w _ atlas_h _ sheet_w _ sheet_h <<<"$geometry"
    [ "$(bmp_size "$case_dir/FONT.bmp")" = "$atlas_w $atlas_h" ] || fail "the atlas is not $atlas_w x $atlas_h"
    metrics_size=$(stat -c %s "$case_dir/FONT.TAB")
    atlas_size=$(stat -c %s "$case_dir/FONT.bmp")
    rm -f "$out"/times.extract "$out"/times.insert
    for ((round = 0; round <= runs; round++)); do
      echo "   round $round of $runs$([ "$round" -eq 0 ] && echo ' (warm-up)')" >&2
      rm -rf "$case_dir/work" "$case_dir/rebuilt"
      measure extract "$eitool" extract --format fnt -C "$case_dir/work" "$case_dir/FONT.TAB"
      [ "$status" -eq 0 ] || fail "the export failed: $(cat "$out/cmd.err")"
      [ "$(bmp_size "$case_dir/work/FONT.bmp")" = "$sheet_w $sheet_h" ] ||
        fail "the glyph sheet is $(bmp_size "$case_dir/work/FONT.bmp"), not $sheet_w $sheet_h"
      # The rebuild from the unedited sheet.
      measure insert "$eitool" insert -C "$case_dir/rebuilt" "$case_dir/work/result.log"
      [ "$status" -eq 0 ] || fail "the rebuild failed: $(cat "$out/cmd.err")"
      [ "$(stat -c %s "$case_dir/rebuilt/FONT.TAB")" -eq "$metrics_size" ] ||
        fail "the rebuilt metrics file has another size"
      [ "$(stat -c %s "$case_dir/rebuilt/FONT.bmp")" -eq "$atlas_size" ] ||
        fail "the rebuilt atlas has another size"
      cmp -s -n "$kept_bytes" "$case_dir/FONT.TAB" "$case_dir/rebuilt/FONT.TAB" ||
        fail "the rebuild changed the records of glyphs 0 to 65"
      if [ "$metrics_size" -gt "$cleared_from" ]; then
        cmp -s <(tail -c +$((cleared_from + 1)) "$case_dir/rebuilt/FONT.TAB") \
               <(head -c $((metrics_size - cleared_from)) /dev/zero) ||
          fail "the rebuild kept records from glyph 98 on"
      fi
    done
    rows+=("$bits $glyphs $size $((sheet_w * sheet_h)) $((atlas_w * atlas_h)) $(best extract) $(best insert)")
    rm -rf "$case_dir"
  done
done

# --- table -------------------------------------------------------------------
echo
printf '%s\n' "${rows[@]}" | awk -v limit="$linear_limit" '
  BEGIN {
    printf "%4s %6s %5s %9s %9s | %8s %8s %7s %5s %5s | %8s %8s %7s %5s %5s\n",
      "bits", "glyphs", "size", "sheet Mpx", "atlas Mpx",
      "extr s", "s/Mpx", "RSS MiB", "user", "sys",
      "insert s", "s/Mpx", "RSS MiB", "user", "sys"
  }
  {
    sheet = $4 / 1e6; atlas = $5 / 1e6
    printf "%4d %6d %5s %9.2f %9.2f | %8.4f %8.4f %7.1f %5.2f %5.2f | %8.4f %8.4f %7.1f %5.2f %5.2f\n",
      $1, $2, $3 "x" $3, sheet, atlas, $6, $6 / sheet, $7, $8, $9, $10, $10 / sheet, $11, $12, $13
    key = $1 "-bit " $3 "x" $3
    if (!(key in fewest) || $2 < fewest[key]) { fewest[key] = $2; fx[key] = $6 / sheet; fi[key] = $10 / sheet }
    if (!(key in most) || $2 > most[key]) { most[key] = $2; mx[key] = $6 / sheet; mi[key] = $10 / sheet }
    order[++n] = key
  }
  END {
    print ""
    for (i = 1; i <= n; i++) {
      key = order[i]
      if (seen[key]++ || fewest[key] == most[key]) continue
      rx = mx[key] / fx[key]; ri = mi[key] / fi[key]
      printf "%-14s s/Mpx at %d vs %d glyphs: export x%.2f, rebuild x%.2f  %s\n", key, most[key],
        fewest[key], rx, ri, (rx <= limit && ri <= limit ? "PASS (linear)" : "FAIL (grows faster than the pixels)")
    }
  }'
echo
echo "(best of $runs runs after one warm-up; s/Mpx is seconds per megapixel of the glyph sheet;"
echo " peak RSS in MiB, the highest of the kept runs; user and sys are the CPU seconds of the"
echo " fastest run; the atlas has $per_row glyphs a row, its height twice the glyph rows' plus a spare row;"
echo " starting an empty process the same way takes ${spawn%% *} s, included in every time)"
