#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, ASan, UBSan) and
# runs each for SECONDS (default 60), one after the other, on a copy of its
# starting inputs (fuzz/corpus/<target>/ is never written). Crashes, hangs,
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
# that what a crashed process leaves there goes with it.
scratch=$(mktemp -d /tmp/eitool-fuzz-run.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

status=0
summary=()
for target in "${targets[@]}"; do
  binary=$build/fuzz/$target
  [ -x "$binary" ] || { echo "no such fuzz target: $target" >&2; exit 2; }
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # Inputs grown by earlier runs stay; the starting inputs are added.
  cp -n fuzz/corpus/"$target"/* "$corpus"/
  options=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048
           -max_len="${max_len[$target]}" -print_final_stats=1
           -artifact_prefix="$findings"/)
  [ -f fuzz/dict/"$target".dict ] && options+=(-dict=fuzz/dict/"$target".dict)

  echo "== $target: $seconds s"
  rc=0
  TMPDIR=$scratch nice -n 10 "$binary" "${options[@]}" "$corpus" >"$log" 2>&1 || rc=$?
  rm -rf "${scratch:?}"/*
  stats=$(grep -E '^#[0-9]+.*cov:' "$log" | tail -n 1 | sed -E 's/^#([0-9]+)\s+\w+\s+/runs \1, /;s/ exec\/s.*//')
  execs=$(sed -nE 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$findings" -type f | wc -l)
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    summary+=("$target: FOUND (exit $rc, $found files in $findings): $stats")
    grep -E '^==[0-9]+==ERROR|^SUMMARY|ERROR: libFuzzer|terminate called|what\(\)' "$log" | head -n 5 || true
  else
    summary+=("$target: ok, ${execs:-?} executions; $stats")
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit $status
