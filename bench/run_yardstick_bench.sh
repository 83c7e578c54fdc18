#!/usr/bin/env bash
# Side-by-side benchmark: each piece of eitool's work against the plain tool
# that moves the same bytes (tar x / tar c of the same image files, cp of the
# font's and the text's files), timed with hyperfine in alternating rounds,
# with the peak memory of each command beside it.
#
# Usage: bench/run_yardstick_bench.sh [CASE...]
#   cases: small4k small16k big1g font8 font24 text   (default: all of them)
# Environment:
#   ROUNDS=5          rounds; each runs every command of a row RUNS times, the
#                     commands in turn, so a busy moment of the machine falls
#                     on all of them alike
#   RUNS=3            runs per command and round (after one warm-up run)
#   QUICK_RUNS=10     the same for every row but the 1 GiB ones, whose
#                     commands take tens to hundreds of milliseconds: there a
#                     run's start-up and a moment's stall weigh more, and
#                     more runs cost little
#   OLD_EITOOL=PATH   another eitool (an earlier build) measured beside this one
#   BENCH_OUT=DIR     scratch folder (default bench/out; emptied before and after)
#   SKIP_BUILD=1, BUILD_DIR=DIR, KEEP_OUT=1   as in the other benchmarks
#
# Prints one line per command: the median of its round medians, its ratio to
# the row's yardstick, and its peak resident memory (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(small4k small16k big1g font8 font24 text)
rounds=${ROUNDS:-5}
runs=${RUNS:-3}
quick_runs=${QUICK_RUNS:-10}
row_runs=$runs
out=${BENCH_OUT:-$repo/bench/out}
old_eitool=${OLD_EITOOL:-}

# shellcheck source=bench/common.sh
source "$repo/bench/common.sh"
require_timing_tools
command -v hyperfine >/dev/null || { echo "hyperfine is missing (Debian: apt-get install hyperfine)" >&2; exit 1; }
build_release eitool make-big-package make-font make-text-table
eitool=$build_dir/src/cli/eitool
require_binaries "$eitool" "$build_dir/bench/make-big-package" "$build_dir/bench/make-font" \
  "$build_dir/bench/make-text-table"
[ -z "$old_eitool" ] || require_binaries "$old_eitool"
make_scratch

# row TITLE -- NAME PREPARE COMMAND [-- NAME PREPARE COMMAND ...]
# The first command is the yardstick. Every command runs once more under
# /usr/bin/time for its peak memory.
row() {
  local title=$1
  shift
  local names=() prepares=() commands=()
  while [ $# -gt 0 ]; do
    [ "$1" = -- ] && shift
    names+=("$1") prepares+=("$2") commands+=("$3")
    shift 3
  done
  local args=() i
  for i in "${!commands[@]}"; do args+=(--prepare "${prepares[$i]}" --command-name "${names[$i]}" "${commands[$i]}"); done
  rm -f "$out"/round.*.csv
  local round
  for ((round = 1; round <= rounds; round++)); do
    sync
    hyperfine --style none --warmup 1 --runs "$row_runs" --export-csv "$out/round.$round.csv" "${args[@]}" >/dev/null
  done
  echo "== $title"
  local yardstick=""
  for i in "${!commands[@]}"; do
    local median
    # The csv's columns: command,mean,stddev,median,user,system,min,max.
    median=$(awk -F, -v name="${names[$i]}" '$1 == name { print $4 }' "$out"/round.*.csv | sort -g |
      awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
    [ -n "$yardstick" ] || yardstick=$median
    bash -c "${prepares[$i]}"
    /usr/bin/time -f '%M' -o "$out/rss" bash -c "${commands[$i]}" >/dev/null 2>&1 || true
    printf '   %-14s %9.4f s  %5.2fx  %8.1f MiB\n' "${names[$i]}" "$median" \
      "$(awk -v a="$median" -v b="$yardstick" 'BEGIN { print a / b }')" \
      "$(awk '{ print $1 / 1024 }' "$out/rss")"
  done
}

# with_old NAME PREPARE COMMAND: the same row entry for OLD_EITOOL, if given
# ("EITOOL" in the command stands for the binary).
entries() {
  local name=$1 prepare=$2 command=$3
  printf '%s\0%s\0%s\0' "$name" "$prepare" "${command//EITOOL/$eitool}"
  [ -z "$old_eitool" ] || printf '%s\0%s\0%s\0' "old $name" "$prepare" "${command//EITOOL/$old_eitool}"
}

run_row() {
  local title=$1 yard_name=$2 yard_prepare=$3 yard_command=$4
  shift 4
  local list=("$yard_name" "$yard_prepare" "$yard_command")
  while [ $# -gt 0 ]; do
    local item
    while IFS= read -r -d '' item; do list+=("$item"); done < <(entries "$1" "$2" "$3")
    shift 3
  done
  row "$title" "${list[@]}"
}

# Many images: extraction against tar x of the same files, rebuild against
# tar c of them.
images_case() {
  local title=$1 count=$2 kib=$3 row_runs=${4:-$quick_runs}
  local dir=$out/$title
  mkdir -p "$dir"
  "$build_dir/bench/make-big-package" "$dir/PACK.MTD" "$count" "$kib"
  "$eitool" extract --format pak -C "$dir/ref" "$dir/PACK.MTD" >/dev/null
  tar cf "$dir/files.tar" -C "$dir/ref/TIM" .
  run_row "$title: extract $count images of $kib KiB" \
    "tar x" "rm -rf $dir/t && mkdir $dir/t" "tar xf $dir/files.tar -C $dir/t" \
    "extract" "rm -rf $dir/x" "EITOOL extract --format pak -C $dir/x $dir/PACK.MTD"
  run_row "$title: rebuild from $count images" \
    "tar c" "rm -f $dir/c.tar" "tar cf $dir/c.tar -C $dir/ref/TIM ." \
    "rebuild" "rm -rf $dir/r" "EITOOL insert -C $dir/r $dir/ref/result.log"
  cmp "$dir/PACK.MTD" "$dir/r/PACK.MTD"
  rm -rf "$dir"
}

font_case() {
  local bits=$1 row_runs=$quick_runs
  local dir=$out/font$bits
  mkdir -p "$dir/game"
  "$build_dir/bench/make-font" "$dir/game/FONT.TAB" 4096 64 64 "$bits" >/dev/null
  "$eitool" extract --format fnt -C "$dir/ref" "$dir/game/FONT.TAB" >/dev/null
  run_row "font, 4096 glyphs of 64 x 64, $bits-bit: export" \
    "cp atlas" "rm -f $dir/copy" "cp $dir/game/FONT.bmp $dir/copy" \
    "export" "rm -rf $dir/x" "EITOOL extract --format fnt -C $dir/x $dir/game/FONT.TAB"
  run_row "font, 4096 glyphs of 64 x 64, $bits-bit: rebuild" \
    "cp sheet" "rm -f $dir/copy" "cp $dir/ref/FONT.bmp $dir/copy" \
    "rebuild" "rm -rf $dir/r" "EITOOL insert -C $dir/r $dir/ref/result.log"
  rm -rf "$dir"
}

text_case() {
  local dir=$out/text row_runs=$quick_runs
  mkdir -p "$dir/game"
  "$build_dir/bench/make-text-table" shared "$dir/game/TABLE.OFS" 1000000 >/dev/null
  "$eitool" extract --format ofs -C "$dir/ref" "$dir/game/TABLE.OFS" >/dev/null
  run_row "text, 1,000,000 entries: export" \
    "cp text" "rm -f $dir/copy" "cp $dir/ref/TABLE.txt $dir/copy" \
    "export" "rm -rf $dir/x" "EITOOL extract --format ofs -C $dir/x $dir/game/TABLE.OFS"
  rm -rf "$dir"
}

for case_name in "${cases[@]}"; do
  case $case_name in
    small4k) images_case small4k 4096 1 ;;
    small16k) images_case small16k 16384 1 ;;
    big1g) images_case big1g 1024 1024 "$runs" ;;
    font8) font_case 8 ;;
    font24) font_case 24 ;;
    text) text_case ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
  esac
done
echo "(median of $rounds rounds of $quick_runs runs each, $runs for the 1 GiB rows, after a warm-up;"
echo " ratios to the first line of each row;"
echo " peak RSS of one more run under /usr/bin/time)"
