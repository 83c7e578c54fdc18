#!/usr/bin/env bash
# Builds everything (the sanitizer build that the tests run in, and the
# optimised build, whose warnings differ), runs every test, then runs each
# fuzz target for a short while (FUZZ_SECONDS each, default 45; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
fuzz_seconds=${FUZZ_SECONDS:-45}
if [ "$fuzz_seconds" -gt 0 ]; then
  scripts/fuzz.sh "$fuzz_seconds"
fi
