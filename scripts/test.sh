#!/usr/bin/env bash
# Builds everything (the sanitizer build that the tests run in, and the
# optimised build, whose warnings differ) and runs every test; then builds
# eitool.exe for Windows and runs its tests under Wine (WINDOWS_TESTS=0 skips
# it); then runs each fuzz target for a short while (FUZZ_SECONDS each,
# default 45; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage-times.sh
stage "packages" scripts/install-deps.sh
stage "release build" bash -c 'cmake --preset release && cmake --build --preset release'
stage "dev build" bash -c 'cmake --preset dev && cmake --build --preset dev'
stage "dev tests" ctest --preset dev
if [ "${WINDOWS_TESTS:-1}" != 0 ]; then
  stage "Windows build and tests" scripts/test-windows.sh
fi
fuzz_seconds=${FUZZ_SECONDS:-45}
if [ "$fuzz_seconds" -gt 0 ]; then
  stage "fuzzing" scripts/fuzz.sh "$fuzz_seconds"
fi
