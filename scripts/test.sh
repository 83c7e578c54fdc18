#!/usr/bin/env bash
# Builds everything with sanitizers and runs every test; also builds the
# optimised preset, whose warnings differ.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
cmake --preset release
cmake --build --preset release
