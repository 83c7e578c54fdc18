#!/usr/bin/env bash
# Package benchmark: extraction and rebuild of big image packages, timed
# against `cp` of the same bytes on the same disk, with the peak memory of each.
#
# Usage: bench/run_package_bench.sh [SIZE_MIB...]      (default: 1 100 1024)
# Environment:
#   RUNS=3             measured runs per command (one warm-up run comes first
#                      and is dropped; the best of the measured runs is kept)
#   BENCH_OUT=DIR      scratch folder on the disk under test (default bench/out;
#                      it is emptied before and after the run)
#   TIME_LIMIT=1.3     goal: eitool's time <= TIME_LIMIT x cp's time
#   RSS_SLACK_MIB=4    goal: eitool's peak RSS <= its RSS at the smallest size
#                      plus this slack (memory must not grow with the package)
#   SKIP_BUILD=1       do not build; use the binaries already in BUILD_DIR
#   BUILD_DIR=DIR      where the binaries are (default build/release, the
#                      release preset's folder)
#   KEEP_OUT=1         leave the scratch folder in place at the end
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 100 1024)
for size in "${sizes[@]}"; do
  if ! [[ $size =~ ^[1-9][0-9]*$ ]]; then
    echo "run_package_bench.sh: sizes are whole numbers of MiB, not '$size'" >&2
    exit 2
  fi
done
runs=${RUNS:-3}
time_limit=${TIME_LIMIT:-1.3}
rss_slack=${RSS_SLACK_MIB:-4}
out=${BENCH_OUT:-$repo/bench/out}

# --- tools -------------------------------------------------------------------
# shellcheck source=bench/common.sh
source "$repo/bench/common.sh"
require_timing_tools
build_release eitool make-big-package
eitool=$build_dir/src/cli/eitool
make_package=$build_dir/bench/make-big-package
require_binaries "$eitool" "$make_package"

# --- scratch folder ----------------------------------------------------------
make_scratch

# Free MiB on the scratch folder's file system.
free_mib() { df -Pm "$out" | awk 'NR == 2 { print $4 }'; }

# --- measuring ---------------------------------------------------------------
# The package table keeps the seconds and the peak RSS of each command.
best_time_rss() { best "$1" | cut -d' ' -f1,2; }

# The cost of starting any process here, measured the same way: the floor
# under every figure, which dominates the smallest sizes.
rm -f "$out"/times.*
for ((round = 0; round <= runs; round++)); do measure null true; done
spawn=$(best_time_rss null)

results=()
for size in "${sizes[@]}"; do
  need=$((size * 4 + 512))
  have=$(free_mib)
  if [ "$have" -lt "$need" ]; then
    echo "Not enough room for the $size MiB case on $(df -P "$out" | awk 'NR == 2 { print $6 }'):" \
         "${have} MiB free, ${need} MiB needed." >&2
    exit 1
  fi

  echo "== $size MiB: generating the package" >&2
  case_dir=$out/$size
  mkdir -p "$case_dir"
  package=$case_dir/BIG.MTD
  "$make_package" "$package" "$size"
  rm -f "$out"/times.*

  for ((round = 0; round <= runs; round++)); do
    echo "   round $round of $runs$([ "$round" -eq 0 ] && echo ' (warm-up)')" >&2
    # (a) the baseline for extraction: a copy of the package to a new file.
    rm -f "$case_dir/copy.bin"
    measure cp_extract cp "$package" "$case_dir/copy.bin"
    rm -f "$case_dir/copy.bin"

    # (b) extraction into a fresh working folder.
    rm -rf "$case_dir/work"
    measure extract "$eitool" extract --format pak -C "$case_dir/work" "$package"

    # (b2) a second baseline for extraction: cp writing the same set of image
    # files (one file per image costs far more than one big file).
    rm -rf "$case_dir/files"
    measure cp_files cp -r "$case_dir/work/TIM" "$case_dir/files"
    rm -rf "$case_dir/files"

    # (d) the baseline for the rebuild: a copy of the same bytes.
    rm -f "$case_dir/copy.bin"
    measure cp_rebuild cp "$package" "$case_dir/copy.bin"
    rm -f "$case_dir/copy.bin"

    # (c) the rebuild into a fresh folder, which must equal the source.
    rm -rf "$case_dir/rebuilt"
    measure rebuild "$eitool" insert -C "$case_dir/rebuilt" "$case_dir/work/result.log"

    # (e) the check of the same log, which reads what the rebuild reads and
    # writes nothing: it must cost no more than the rebuild.
    measure check "$eitool" check -C "$case_dir/checked" "$case_dir/work/result.log"

    # (d2) a second baseline for the rebuild: cat reading the same image files
    # into one file.
    rm -f "$case_dir/joined.bin"
    # shellcheck disable=SC2016  # the inner script expands its own arguments
    measure cat_files sh -c 'out=$1; shift; cat "$@" >"$out"' sh "$case_dir/joined.bin" "$case_dir"/work/TIM/*
    rm -f "$case_dir/joined.bin"
    if ! cmp -s "$package" "$case_dir/rebuilt/BIG.MTD"; then
      echo "The rebuilt $size MiB package differs from the source!" >&2
      exit 1
    fi
  done
  # Every run's seconds, to show how steady the machine was.
  for name in cp_extract extract cp_files cp_rebuild rebuild cat_files check; do
    printf '   %-10s %s\n' "$name" "$(awk '{ printf "%.4f ", $1 }' "$out/times.$name")" >&2
  done
  results+=("$size $(best_time_rss cp_extract) $(best_time_rss extract) $(best_time_rss cp_rebuild) $(best_time_rss rebuild) $(best_time_rss cp_files) $(best_time_rss cat_files) $(best_time_rss check)")
  rm -rf "$case_dir"
done

# --- table -------------------------------------------------------------------
echo
printf '%s\n' "${results[@]}" | sort -n | awk -v limit="$time_limit" -v slack="$rss_slack" '
  BEGIN {
    printf "%8s | %8s %8s %6s | %8s %8s %6s | %7s %8s %9s | %s\n",
      "size MiB", "cp s", "extr s", "ratio", "cp s", "rebld s", "ratio",
      "cp MiB", "extr MiB", "rebld MiB", "goal"
  }
  {
    size = $1; cpx = $2; cpxm = $3; ex = $4; exm = $5; cpr = $6; cprm = $7; rb = $8; rbm = $9
    files_x = $10; files_r = $12
    if (NR == 1) { base_ex = exm; base_rb = rbm }
    rx = ex / cpx; rr = rb / cpr
    why = ""
    if (rx > limit) why = why " extract-time"
    if (rr > limit) why = why " rebuild-time"
    if (exm > base_ex + slack) why = why " extract-memory"
    if (rbm > base_rb + slack) why = why " rebuild-memory"
    printf "%8d | %8.4f %8.4f %6.2f | %8.4f %8.4f %6.2f | %7.1f %8.1f %9.1f | %s\n",
      size, cpx, ex, rx, cpr, rb, rr, (cpxm > cprm ? cpxm : cprm), exm, rbm,
      (why == "" ? "PASS" : "FAIL:" why)
  }'
echo
echo "Against cp of the same set of image files (cp -r of the image folder; cat of the images into one file):"
printf '%s\n' "${results[@]}" | sort -n | awk -v limit="$time_limit" '
  BEGIN { printf "%8s | %9s %8s %6s | %9s %8s %6s | %s\n", "size MiB", "cp -r s", "extr s", "ratio", "cat s", "rebld s", "ratio", "goal" }
  {
    rx = $4 / $10; rr = $8 / $12
    why = ""
    if (rx > limit) why = why " extract-time"
    if (rr > limit) why = why " rebuild-time"
    printf "%8d | %9.4f %8.4f %6.2f | %9.4f %8.4f %6.2f | %s\n", $1, $10, $4, rx, $12, $8, rr, (why == "" ? "PASS" : "FAIL:" why)
  }'
echo
echo "The check of the rebuild's log against the rebuild itself:"
printf '%s\n' "${results[@]}" | sort -n | awk '
  BEGIN { printf "%8s | %8s %8s %6s | %s\n", "size MiB", "rebld s", "check s", "ratio", "goal" }
  { r = $14 / $8; printf "%8d | %8.4f %8.4f %6.2f | %s\n", $1, $8, $14, r, (r <= 1.0 ? "PASS" : "FAIL: check-time") }'
echo
echo "(best of $runs runs after one warm-up; times in seconds; peak RSS in MiB;"
echo " goal: time <= $time_limit x cp, peak RSS within $rss_slack MiB of the smallest size's;"
echo " starting an empty process the same way takes ${spawn% *} s, included in every time)"
