#!/usr/bin/env bash
# Builds eitool and starts its window, eitool-gui, in a scratch working area
# holding a copy of the bundled samples: demo/gui/game has the game files,
# demo/gui/work is there to extract into.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
rm -rf demo/gui
mkdir -p demo/gui/game demo/gui/work
cp samples/* demo/gui/game/
echo "Starting eitool-gui in demo/gui: add the files of demo/gui/game with the first button," >&2
echo "then Process and choose demo/gui/work." >&2
cd demo/gui
exec ../../build/release/src/gui/eitool-gui "$@"
