#!/usr/bin/env bash
# Preview and measuring benchmark: a text table of 32,000 entries (its
# string block full to the format's limit) and a font of 256 glyphs,
# extracted as a translator has them. Measures, with hyperfine in
# alternating rounds (medians over all rounds):
#   - `eitool preview`: its time and the size of preview.html;
#   - `eitool check` with and without measuring (--no-measure), and the
#     ratio of the two.
# Goals: preview at most 2 s and 20 MB of HTML; measuring adds at most 20%
# to the check's time. The script prints the figures and fails when a goal
# is missed.
#
# Usage: bench/run_preview_bench.sh
# Environment:
#   ENTRIES=32000 BLOCK=65536  the table: entries and string block bytes
#   GLYPHS=256                 the font's glyphs (8 x 12 pixels, 8-bit atlas)
#   TALL=ROWS                  the font instead: 131,070 glyphs (a metrics file
#                              of 1 MiB), all but the first 98 blank and as
#                              tall as the atlas, which is ROWS high; its sheet
#                              is exported from its first 98 glyphs alone
#   OLD_EITOOL=PATH            an earlier eitool, whose check is timed in the
#                              same rounds, taking turns with this one's
#   RUNS=5 ROUNDS=3            measured runs per command per round, rounds
#   BENCH_OUT=DIR SKIP_BUILD=1 BUILD_DIR=DIR KEEP_OUT=1  as for the other scripts
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
entries=${ENTRIES:-32000}
block=${BLOCK:-65536}
glyphs=${GLYPHS:-256}
runs=${RUNS:-5}
rounds=${ROUNDS:-3}
out=${BENCH_OUT:-$repo/bench/out}
tall=${TALL:-}
old_eitool=${OLD_EITOOL:-}

# shellcheck source=bench/common.sh
source "$repo/bench/common.sh"
require_timing_tools
command -v hyperfine >/dev/null || { echo "hyperfine is missing (Debian: apt-get install hyperfine)" >&2; exit 1; }
build_release eitool make-font make-text-table
eitool=$build_dir/src/cli/eitool
require_binaries "$eitool" "$build_dir/bench/make-font" "$build_dir/bench/make-text-table"
make_scratch

game=$out/game
mkdir -p "$game"
"$build_dir/bench/make-text-table" full "$game/MENU.OFS" "$entries" "$block" >/dev/null
if [ -n "$tall" ]; then
  # The export of a font of tall glyphs would be a sheet past the bitmap
  # limit: the sheet comes from the font's first 98 glyphs, drawn alike.
  glyphs=131070
  "$build_dir/bench/make-font" "$game/FONT.TAB" 98 8 12 8 >/dev/null
  "$eitool" extract --format fnt -C "$out/font" "$game/FONT.TAB" >/dev/null
  "$build_dir/bench/make-font" "$game/FONT.TAB" "$glyphs" 8 12 8 64 "$tall" >/dev/null
else
  "$build_dir/bench/make-font" "$game/FONT.TAB" "$glyphs" 8 12 8 >/dev/null
  "$eitool" extract --format fnt -C "$out/font" "$game/FONT.TAB" >/dev/null
fi
"$eitool" extract --format ofs -C "$out/text" "$game/MENU.OFS" >/dev/null
# Translated in capitals, as a clean project is: the table's small letters
# would each be reported (they show as Cyrillic after the rebuild), and the
# check's time would be that of printing some 15,000 warnings.
tr a-z A-Z <"$out/text/MENU.txt" >"$out/text/MENU.upper" && mv "$out/text/MENU.upper" "$out/text/MENU.txt"
logs="$out/text/result.log $out/font/result.log"

preview_command="$eitool preview -C $out/work -o $out/view $logs"
check_command="$eitool check -C $out/work $logs"
plain_command="$eitool check --no-measure -C $out/work $logs"
rm -f "$out"/round.*.csv
for ((round = 1; round <= rounds; round++)); do
  sync
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$out/round.$round.preview.csv" \
    --command-name preview "$preview_command" >/dev/null
  # The two checks side by side, away from the preview's writing, the one
  # that goes first changing from round to round. A check with warnings
  # exits 0; one with errors would end the benchmark.
  sync
  checks=(--command-name check "$check_command" --command-name "check --no-measure" "$plain_command")
  [ -z "$old_eitool" ] || checks+=(--command-name "old check" "${check_command/#$eitool/$old_eitool}")
  in_turn "$round" "${checks[@]}"
  hyperfine --style none --warmup 2 --runs "$runs" --export-csv "$out/round.$round.check.csv" "${in_turn[@]}" >/dev/null
done

preview=$(median_of preview)
check=$(median_of check)
plain=$(median_of "check --no-measure")
html=$(stat -c %s "$out/view/preview.html")
ratio=$(awk -v a="$check" -v b="$plain" 'BEGIN { print a / b }')

echo "== $entries entries, a font of $glyphs glyphs"
printf '   preview             %8.4f s   preview.html %.2f MB\n' "$preview" "$(awk -v s="$html" 'BEGIN { print s / 1e6 }')"
printf '   check               %8.4f s\n' "$check"
printf '   check --no-measure  %8.4f s   measuring: %.2fx\n' "$plain" "$ratio"
if [ -n "$old_eitool" ]; then
  old_check=$(median_of "old check")
  printf '   old check           %8.4f s   old / new: %.1fx\n' "$old_check" \
    "$(awk -v a="$old_check" -v b="$check" 'BEGIN { print a / b }')"
fi

status=0
awk -v t="$preview" 'BEGIN { exit !(t <= 2) }' || { echo "goal missed: preview over 2 s" >&2; status=1; }
[ "$html" -le 20000000 ] || { echo "goal missed: preview.html over 20 MB" >&2; status=1; }
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }' || { echo "goal missed: measuring adds over 20%" >&2; status=1; }

exit $status
