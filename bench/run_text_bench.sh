#!/usr/bin/env bash
# Text table benchmark: the export and insertion of a table at the format's
# limit (checked byte for byte), and, at several sizes, the export of a table
# of many short shared entries and the insertion's refusal of it once edited
# (every entry that no longer fits reported), with time per million entries
# and peak memory, to show that time grows linearly with the table.
#
# Usage: bench/run_text_bench.sh [ENTRIES...]   (default: 125000 250000 500000 1000000)
# Environment:
#   RUNS=3             measured runs per command (one warm-up run comes first
#                      and is dropped; the best of the measured runs is kept)
#   LIMIT_ENTRIES=32000, LIMIT_BLOCK=65536
#                      the table at the limit: entries and string block bytes
#   STRINGS=1000, LETTERS=6
#                      the shared tables: distinct strings and their letters
#   LINEAR_LIMIT=1.5   goal: seconds per million entries at the largest size
#                      <= LINEAR_LIMIT x that at the smallest
#   BENCH_OUT=DIR      scratch folder (default bench/out; emptied before and after)
#   SKIP_BUILD=1       do not build; use the binaries already in BUILD_DIR
#   BUILD_DIR=DIR      where the binaries are (default build/release)
#   KEEP_OUT=1         leave the scratch folder in place at the end
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(125000 250000 500000 1000000)
for size in "${sizes[@]}"; do
  if ! [[ $size =~ ^[1-9][0-9]*$ ]]; then
    echo "run_text_bench.sh: sizes are whole numbers of entries, not '$size'" >&2
    exit 2
  fi
done
runs=${RUNS:-3}
limit_entries=${LIMIT_ENTRIES:-32000}
limit_block=${LIMIT_BLOCK:-65536}
strings=${STRINGS:-1000}
letters=${LETTERS:-6}
linear_limit=${LINEAR_LIMIT:-1.5}
out=${BENCH_OUT:-$repo/bench/out}

# --- tools -------------------------------------------------------------------
# shellcheck source=bench/common.sh
source "$repo/bench/common.sh"
require_timing_tools
build_release eitool make-text-table
eitool=$build_dir/src/cli/eitool
make_table=$build_dir/bench/make-text-table
require_binaries "$eitool" "$make_table"

# --- scratch folder ----------------------------------------------------------
make_scratch

# --- measuring ---------------------------------------------------------------
fail() {
  echo "run_text_bench.sh: $*" >&2
  exit 1
}

# expected_refusals TEXT: how many entries of the text file would start past
# byte 65,535 once inserted (each entry one line of text between its header
# and end lines; an empty text is stored as one space).
expected_refusals() {
  awk '{ sub(/\r$/, "") }
       NR % 3 == 2 { n = length($0); if (n == 0) n = 1; if (pos > 65535) past++; pos += n + 1 }
       END { print past + 0 }' "$1"
}

rm -f "$out"/times.*
for ((round = 0; round <= runs; round++)); do measure null true; done
spawn=$(best null)

rows=()   # "case entries seconds rss user sys note"

# --- (a) a table at the format's limit: export and insert, byte for byte ------
echo "== $limit_entries entries at the limit: generating the table" >&2
case_dir=$out/limit
mkdir -p "$case_dir"
"$make_table" full "$case_dir/LIMIT.OFS" "$limit_entries" "$limit_block" >&2
for ((round = 0; round <= runs; round++)); do
  echo "   round $round of $runs$([ "$round" -eq 0 ] && echo ' (warm-up)')" >&2
  rm -rf "$case_dir/work" "$case_dir/rebuilt"
  measure_stdout="$case_dir/export.out" measure limit_export "$eitool" extract --format ofs -C "$case_dir/work" "$case_dir/LIMIT.OFS"
  [ "$status" -eq 0 ] || fail "the export at the limit failed: $(cat "$out/cmd.err")"
  measure_stdout="$case_dir/insert.out" measure limit_insert "$eitool" insert -C "$case_dir/rebuilt" "$case_dir/work/result.log"
  [ "$status" -eq 0 ] || fail "the insertion at the limit failed: $(cat "$out/cmd.err")"
  cmp -s "$case_dir/LIMIT.OFS" "$case_dir/rebuilt/LIMIT.OFS" || fail "the rebuilt offset table differs from the source"
  cmp -s "$case_dir/LIMIT.bin" "$case_dir/rebuilt/LIMIT.bin" || fail "the rebuilt string block differs from the source"
  measure_stdout="$case_dir/check.out" measure limit_check "$eitool" check -C "$case_dir/checked" "$case_dir/work/result.log"
  [ "$status" -eq 0 ] || fail "the check at the limit failed: $(cat "$case_dir/check.out")"
done
block_size=$(stat -c %s "$case_dir/LIMIT.bin")
rows+=("limit-export $limit_entries $(best limit_export) block=${block_size}B")
rows+=("limit-insert $limit_entries $(best limit_insert) identical(cmp)")
rows+=("limit-check $limit_entries $(best limit_check) clean")
rm -rf "$case_dir"

# --- (b) export and (c) refusal of shared tables at several sizes ---------------
for size in "${sizes[@]}"; do
  echo "== $size shared entries: generating the table" >&2
  case_dir=$out/$size
  mkdir -p "$case_dir"
  "$make_table" shared "$case_dir/TABLE.OFS" "$size" "$strings" "$letters" >&2
  for ((round = 0; round <= runs; round++)); do
    echo "   round $round of $runs$([ "$round" -eq 0 ] && echo ' (warm-up)')" >&2
    rm -rf "$case_dir/work"
    measure_stdout="$case_dir/export.out" measure "export_$size" "$eitool" extract --format ofs -C "$case_dir/work" "$case_dir/TABLE.OFS"
    [ "$status" -eq 0 ] || fail "the export of $size entries failed: $(cat "$out/cmd.err")"
    # The translator's edit: the first entry gets another text.
    sed -i '2s/^[A-Za-z]*/EditedText/' "$case_dir/work/TABLE.txt"
    [ "$round" -eq 0 ] && expected=$(expected_refusals "$case_dir/work/TABLE.txt")
    rm -rf "$case_dir/rebuilt"
    measure_stdout="$case_dir/refusal.out" measure "refusal_$size" "$eitool" insert -C "$case_dir/rebuilt" "$case_dir/work/result.log"
    [ "$status" -eq 1 ] || fail "the insertion of $size edited entries ended with $status, not 1"
    grep -q 'Nothing was written' "$out/cmd.err" || fail "the refusal of $size entries gave no clear error"
    [ -z "$(ls -A "$case_dir/rebuilt" 2>/dev/null)" ] || fail "the refusal of $size entries wrote files"
    reported=$(grep -c ': would start at byte ' "$case_dir/refusal.out" || true)
    [ "$reported" -eq "$expected" ] ||
      fail "the refusal of $size entries reported $reported entries, not $expected"
    # The check finds the same entries and writes nothing.
    measure_stdout="$case_dir/check.out" measure "check_$size" "$eitool" check -C "$case_dir/rebuilt" "$case_dir/work/result.log"
    [ "$status" -eq 1 ] || fail "the check of $size edited entries ended with $status, not 1"
    checked=$(grep -c ': would start at byte ' "$case_dir/check.out" || true)
    [ "$checked" -eq "$expected" ] || fail "the check of $size entries reported $checked entries, not $expected"
  done
  rows+=("export $size $(best "export_$size") text=$(awk -v b="$(stat -c %s "$case_dir/work/TABLE.txt")" 'BEGIN { printf "%.1f", b / 1048576 }')MiB")
  rows+=("refusal $size $(best "refusal_$size") reported=$reported")
  rows+=("check $size $(best "check_$size") reported=$checked")
  rm -rf "$case_dir"
done

# --- table -------------------------------------------------------------------
echo
printf '%s\n' "${rows[@]}" | awk -v limit="$linear_limit" '
  BEGIN {
    printf "%-13s %9s %9s %11s %8s %7s %7s  %s\n",
      "case", "entries", "seconds", "s/M entries", "RSS MiB", "user s", "sys s", "check"
  }
  {
    per = $3 / ($2 / 1e6)
    printf "%-13s %9d %9.4f %11.4f %8.1f %7.2f %7.2f  %s\n", $1, $2, $3, per, $4, $5, $6, $7
    if ($1 == "export" || $1 == "refusal") {
      if (!($1 in first)) { first[$1] = per; firstn[$1] = $2 }
      last[$1] = per; lastn[$1] = $2
    }
  }
  END {
    print ""
    for (c in first) {
      ratio = last[c] / first[c]
      printf "%-8s s/M entries at %d vs %d entries: x%.2f  %s\n", c, lastn[c], firstn[c], ratio,
        (ratio <= limit ? "PASS (linear)" : "FAIL (grows faster than the table)")
    }
  }'
echo
echo "(best of $runs runs after one warm-up; peak RSS in MiB, the highest of the kept runs;"
echo " user and sys are the CPU seconds of the fastest run; standard output goes to a file"
echo " in the scratch folder; the refusal reports one journal line per entry past byte 65,535;"
echo " starting an empty process the same way takes ${spawn%% *} s, included in every time)"
