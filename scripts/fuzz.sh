#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, ASan, UBSan) and
# runs each for SECONDS (default 60), FUZZ_JOBS of them side by side (default:
# one a core), on a copy of its starting inputs (fuzz/corpus/<target>/ is never written). Crashes, hangs,
# leaks and out-of-memory inputs land in build/fuzz/findings/<target>/
# (emptied when the target starts: keep what you need from an earlier run);
# each target's output is in build/fuzz/logs/<target>.log. Exits non-zero
# when any target found something.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# FUZZ_TIMEOUT (default 10) is the seconds one input may take before it counts
# as a hang; raise it when the machine is busy with other work.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
# The targets and the longest input each is given, from the one list of them.
all_targets=()
declare -A max_len=()
while read -r name _ longest; do
  all_targets+=("$name")
  max_len[$name]=$longest
done < <(grep -E '^fuzz_' fuzz/targets.txt)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# clang and its libFuzzer runtime, cmake and ninja: installed only when missing.
scripts/install-deps.sh cmake ninja-build clang libclang-rt-14-dev libstb-dev

cmake --preset fuzz
cmake --build --preset fuzz

build=build/fuzz
# The targets make their scratch folders under TMPDIR; one of our own, so
# that what a crashed process leaves there goes with it, and one inside it
# for each target, as targets run side by side.
scratch=$(mktemp -d /tmp/eitool-fuzz-run.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# Runs one target; its summary line goes to build/fuzz/logs/TARGET.summary.
fuzz_one() {
  local target=$1
  local binary=$build/fuzz/$target
  local corpus=$build/corpus/$target
  local findings=$build/findings/$target
  local log=$build/logs/$target.log
  local summary=$build/logs/$target.summary
  local own_scratch=$scratch/$target
  rm -rf "$findings" "$summary"
  mkdir -p "$corpus" "$findings" "$own_scratch"
  # Inputs grown by earlier runs stay; the starting inputs are added.
  cp -n fuzz/corpus/"$target"/* "$corpus"/
  local options=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048
                 -max_len="${max_len[$target]}" -print_final_stats=1
                 -artifact_prefix="$findings"/)
  [ -f fuzz/dict/"$target".dict ] && options+=(-dict=fuzz/dict/"$target".dict)

  local rc=0
  TMPDIR=$own_scratch nice -n 10 "$binary" "${options[@]}" "$corpus" >"$log" 2>&1 || rc=$?
  rm -rf "$own_scratch"
  local stats execs found
  stats=$(grep -E '^#[0-9]+.*cov:' "$log" | tail -n 1 | sed -E 's/^#([0-9]+)\s+\w+\s+/runs \1, /;s/ exec\/s.*//')
  execs=$(sed -nE 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$findings" -type f | wc -l)
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    echo "$target: FOUND (exit $rc, $found files in $findings): $stats" >"$summary"
    grep -E '^==[0-9]+==ERROR|^SUMMARY|ERROR: libFuzzer|terminate called|what\(\)' "$log" | head -n 5 || true
  else
    echo "$target: ok, ${execs:-?} executions; $stats" >"$summary"
  fi
}

for target in "${targets[@]}"; do
  [ -x "$build/fuzz/$target" ] || { echo "no such fuzz target: $target" >&2; exit 2; }
done
mkdir -p "$build/logs"

# FUZZ_JOBS targets run side by side (default: one a core); each is one
# process, so the run takes about its share of the whole.
jobs=${FUZZ_JOBS:-$(nproc)}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== $target: $seconds s"
  fuzz_one "$target" &
  running=$((running + 1))
done
wait || true

status=0
echo
for target in "${targets[@]}"; do
  summary=$build/logs/$target.summary
  if [ -f "$summary" ]; then
    cat "$summary"
    grep -q ': FOUND' "$summary" && status=1
  else
    echo "$target: FOUND (it ended without a summary; see $build/logs/$target.log)"
    status=1
  fi
done
exit $status
