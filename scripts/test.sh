#!/usr/bin/env bash
# Checks the layout of every C++ file (scripts/format.sh --check); builds
# everything (the sanitizer build that the tests run in, and the
# optimised build, whose warnings differ) and runs every test; runs
# clang-tidy over the program's sources (scripts/tidy.sh src); then builds
# eitool.exe for Windows and runs its tests under Wine (WINDOWS_TESTS=0 skips
# it); then runs each fuzz target for a short while (FUZZ_SECONDS each,
# default 45; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage-times.sh
stage "packages" scripts/install-deps.sh
# First, as it takes seconds: a file out of layout fails before the builds.
stage "format check" scripts/format.sh --check
stage "release build" bash -c 'cmake --preset release && cmake --build --preset release'
stage "dev build" bash -c 'cmake --preset dev && cmake --build --preset dev'
stage "dev tests" ctest --preset dev
# clang-tidy parses each file anew with Qt's and gtest's headers: the whole
# tree (about 130 files) takes some 510 s of processor time, over 4 minutes
# on CI's two cores, which the 20 minutes CI may take have no room for. CI
# checks src/, the program that translators run, and the headers it
# includes; `scripts/tidy.sh` with no argument checks the tests and tools too.
stage "clang-tidy" scripts/tidy.sh src
if [ "${WINDOWS_TESTS:-1}" != 0 ]; then
  stage "Windows build and tests" scripts/test-windows.sh
fi
fuzz_seconds=${FUZZ_SECONDS:-45}
if [ "$fuzz_seconds" -gt 0 ]; then
  stage "fuzzing" scripts/fuzz.sh "$fuzz_seconds"
fi
