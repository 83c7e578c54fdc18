#!/usr/bin/env bash
# Builds eitool and takes it through one whole cycle on the bundled samples:
# extraction into demo/work, then the rebuild into demo/out, compared with the
# originals.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
eitool=build/release/src/cli/eitool
rm -rf demo
echo "== eitool extract --format pak -C demo/work samples/DATA.MTD samples/MENU.MAD"
"$eitool" extract --format pak -C demo/work samples/DATA.MTD samples/MENU.MAD
echo "== demo/work/result.log"
tr -d '\r' < demo/work/result.log
echo "== eitool insert -C demo/out demo/work/result.log"
"$eitool" insert -C demo/out demo/work/result.log
for package in DATA.MTD MENU.MAD; do
  if cmp -s "samples/$package" "demo/out/$package"; then
    echo "demo/out/$package is byte for byte the original."
  else
    echo "demo/out/$package differs from the original!" >&2
    exit 1
  fi
done
