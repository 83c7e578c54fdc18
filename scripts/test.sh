#!/usr/bin/env bash
# Builds everything (the sanitizer build that the tests run in, and the
# optimised build, whose warnings differ) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
