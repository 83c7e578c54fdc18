#!/usr/bin/env bash
# Rewrites the starting inputs of the fuzz targets (fuzz/corpus/<target>/)
# from the bundled samples and the generator fuzz/make_corpus.cpp. Files the
# generator does not write (inputs added by hand) are left alone.
# Usage: fuzz/make-corpus.sh [BUILD_PRESET]   (default: fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-fuzz}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target make-fuzz-corpus
ASAN_OPTIONS=detect_leaks=0 "build/$preset/fuzz/make-fuzz-corpus" samples fuzz/corpus
du -sh fuzz/corpus/*
