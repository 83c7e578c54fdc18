#!/usr/bin/env bash
# Character table benchmark: the texts of ENTRIES entries (default 1,000,000)
# decoded from stored bytes and encoded back, through a character table of
# 200 entries (20 of them two-byte codes for whole words) and through the
# fixed mapping, on the same entries (bench/table_codec_bench.cpp). Timed
# with hyperfine in alternating rounds, as bench/run_yardstick_bench.sh does.
# Every command first makes the entries; "generate" does only that, and the
# net times (with it taken off) are printed beside the whole ones.
#
# Usage: bench/run_table_bench.sh [ENTRIES]
# Environment:
#   ROUNDS=5          rounds; each runs every command RUNS times, the commands
#                     in turn, so a busy moment of the machine falls on all alike
#   RUNS=5            runs per command and round (after one warm-up run)
#   TABLE_LIMIT=1.5   goal: the table's time at most this many times the fixed mapping's
#   SKIP_BUILD=1, BUILD_DIR=DIR, BENCH_OUT=DIR, KEEP_OUT=1   as in the other benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

entries=${1:-1000000}
[[ $entries =~ ^[1-9][0-9]*$ ]] || { echo "run_table_bench.sh: ENTRIES is a whole number, not '$entries'" >&2; exit 2; }
rounds=${ROUNDS:-5}
runs=${RUNS:-5}
limit=${TABLE_LIMIT:-1.5}
out=${BENCH_OUT:-$repo/bench/out}

# shellcheck source=bench/common.sh
source "$repo/bench/common.sh"
require_timing_tools
command -v hyperfine >/dev/null || { echo "hyperfine is missing (Debian: apt-get install hyperfine)" >&2; exit 1; }
build_release table-codec-bench
bench=$build_dir/bench/table-codec-bench
require_binaries "$bench"
make_scratch

modes=(generate fixed-decode table-decode fixed-encode table-encode)
args=()
for mode in "${modes[@]}"; do args+=(--command-name "$mode" "$bench $mode $entries"); done
for ((round = 1; round <= rounds; round++)); do
  echo "   round $round of $rounds" >&2
  in_turn "$round" "${args[@]}"
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$out/round.$round.csv" "${in_turn[@]}" >/dev/null
done

declare -A median
for mode in "${modes[@]}"; do median[$mode]=$(median_of "$mode"); done

echo "== $entries entries, median of $rounds round medians of $runs runs each"
printf '   %-14s %9.4f s\n' generate "${median[generate]}"
status=0
for work in decode encode; do
  fixed=${median[fixed-$work]}
  table=${median[table-$work]}
  read -r whole net verdict < <(awk -v f="$fixed" -v t="$table" -v g="${median[generate]}" -v l="$limit" 'BEGIN {
    whole = t / f; net = (f > g && t > g) ? (t - g) / (f - g) : 0
    printf "%.2f %.2f %s\n", whole, net, (whole <= l ? "PASS" : "FAIL") }')
  printf '   %-14s %9.4f s\n' "fixed-$work" "$fixed"
  printf '   %-14s %9.4f s  %5.2fx the fixed mapping (%.2fx without the generation)  %s (goal %sx)\n' \
    "table-$work" "$table" "$whole" "$net" "$verdict" "$limit"
  [ "$verdict" = PASS ] || status=1
done
exit $status
