#!/usr/bin/env bash
# Builds everything (the sanitizer build that the tests run in, and the
# optimised build, whose warnings differ) and runs every test; then builds
# eitool.exe for Windows and runs its tests under Wine (WINDOWS_TESTS=0 skips
# it); then runs each fuzz target for a short while (FUZZ_SECONDS each,
# default 45; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
if [ "${WINDOWS_TESTS:-1}" != 0 ]; then
  scripts/test-windows.sh
fi
fuzz_seconds=${FUZZ_SECONDS:-45}
if [ "$fuzz_seconds" -gt 0 ]; then
  scripts/fuzz.sh "$fuzz_seconds"
fi
