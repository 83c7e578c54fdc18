#!/usr/bin/env bash
# Line wrapping benchmark: wraps ENTRIES entries of dialogue length (8 to 120
# bytes of Cyrillic words, about half of them wider than their box) in a box
# of 240 pixels and 4 lines, with a simple width table, and times it against
# making the same entries without wrapping them. hyperfine runs the two side
# by side in rounds, the one that goes first changing from round to round;
# the script prints the medians over all rounds, their difference divided by
# TIMES (the time of wrapping the entries once: they are wrapped TIMES over
# to lift that time above the noise) and that time per entry.
#
# The feature's goal: wrapping adds at most 20% to an insertion of 32,000
# entries (10 to 20 ms today). A table holds at most 64 KiB of text, a few
# bytes an entry at 32,000 entries; these entries hold some 2 MB, so the
# time a byte is the figure to carry over. The CPU time (hyperfine's user
# time) is shown beside the wall-clock time, as it varies less on a busy
# machine.
#
# Usage: bench/run_wrap_bench.sh
# Environment:
#   ENTRIES=32000              entries wrapped
#   TIMES=10                   times each entry is wrapped
#   RUNS=20 ROUNDS=3           measured runs per command per round, rounds
#   BENCH_OUT=DIR SKIP_BUILD=1 BUILD_DIR=DIR KEEP_OUT=1  as for the other scripts
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
entries=${ENTRIES:-32000}
times=${TIMES:-10}
runs=${RUNS:-20}
rounds=${ROUNDS:-3}
out=${BENCH_OUT:-$repo/bench/out}

# shellcheck source=bench/common.sh
source "$repo/bench/common.sh"
command -v hyperfine >/dev/null || { echo "hyperfine is missing (Debian: apt-get install hyperfine)" >&2; exit 1; }
build_release wrap-lines
wrap_lines=$build_dir/bench/wrap-lines
require_binaries "$wrap_lines"
make_scratch

"$wrap_lines" wrap "$entries"
for ((round = 1; round <= rounds; round++)); do
  in_turn "$round" --command-name make "$wrap_lines make $entries" \
    --command-name wrap "$wrap_lines wrap $entries $times"
  hyperfine --style none --warmup 3 --runs "$runs" -N --export-csv "$out/round.$round.csv" "${in_turn[@]}" >/dev/null
done

bytes=$("$wrap_lines" make "$entries" | awk '{ print $3 }')
report() {
  local make wrap once
  make=$(median_of make "$2")
  wrap=$(median_of wrap "$2")
  once=$(awk -v a="$wrap" -v b="$make" -v n="$times" 'BEGIN { print (a - b) / n }')
  printf '   %-10s make %7.2f ms, make and wrap %d times %8.2f ms: wrapping once %6.2f ms, %5.0f ns an entry, %5.1f ns a byte\n' \
    "$1" "$(awk -v t="$make" 'BEGIN { print t * 1000 }')" "$times" "$(awk -v t="$wrap" 'BEGIN { print t * 1000 }')" \
    "$(awk -v t="$once" 'BEGIN { print t * 1000 }')" "$(awk -v t="$once" -v n="$entries" 'BEGIN { print t * 1e9 / n }')" \
    "$(awk -v t="$once" -v n="$bytes" 'BEGIN { print t * 1e9 / n }')"
}
echo "== $entries entries, $bytes bytes of text (medians over $rounds rounds of $runs runs)"
report wall-clock 4
report CPU 5
