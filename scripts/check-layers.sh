#!/usr/bin/env bash
# Checks that every folder of the source tree includes only the folders below
# it (src/README.md draws them): a lower layer that reaches up fails the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders its files may include from (itself included). The fuzz
# targets drive the core as the front ends do: nothing of app or the views.
declare -A allowed=(
  [src/core/platform]="core/platform"
  [src/core/bitmap]="core/platform core/bitmap"
  [src/core/formats]="core/platform core/bitmap core/formats"
  [src/core/project]="core/platform core/bitmap core/formats core/project"
  [src/core/measure]="core/platform core/bitmap core/formats core/project core/measure"
  [src/core/run]="core/platform core/bitmap core/formats core/project core/measure core/run"
  [src/core/preview]="core/platform core/bitmap core/formats core/project core/measure core/run core/preview"
  [src/cli]="core/platform core/bitmap core/formats core/project core/measure core/run core/preview cli"
  [src/app]="core/platform core/bitmap core/formats core/project core/measure core/run core/preview app"
  [src/gui]="core/platform core/bitmap core/formats core/project core/measure core/run core/preview app gui"
  [src/win32]="core/platform core/bitmap core/formats core/project core/measure core/run core/preview app win32"
  [fuzz]="core/platform core/bitmap core/formats core/project core/measure core/run core/preview fuzz samplegen"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${hit#*:}")
    ok=0
    for layer in ${allowed[$folder]}; do
      [[ $included == "$layer"/* ]] && ok=1
    done
    if [ $ok -eq 0 ]; then
      echo "$file includes \"$included\", which lies above or beside $folder" >&2
      status=1
    fi
  done < <(grep -rHE '^\s*#include "[^"]+/' "$folder" --include='*.h' --include='*.cpp' || true)
done
# Each format keeps to its own folder: it may use what the formats share (the
# files at the root of core/formats) but never another format's files, so a
# format can be read, changed or removed as one folder.
for folder in src/core/formats/*/; do
  own=${folder#src/}
  own=${own%/}
  while IFS= read -r hit; do
    file=${hit%%:*}
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${hit#*:}")
    if [[ $included == core/formats/*/* && $included != "$own"/* ]]; then
      echo "$file includes \"$included\", another format's file" >&2
      status=1
    fi
  done < <(grep -rHE '^\s*#include "core/formats/' "$folder" || true)
done
# What the formats share knows no format: of the files at the root of
# core/formats only the table, which lists every format's row, includes one.
while IFS= read -r hit; do
  file=${hit%%:*}
  included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${hit#*:}")
  if [[ $included == core/formats/*/* && $file != src/core/formats/format_table.cpp ]]; then
    echo "$file includes \"$included\", a format's file, from the formats' shared files" >&2
    status=1
  fi
done < <(grep -HE '^\s*#include "core/formats/' src/core/formats/*.h src/core/formats/*.cpp || true)
# No toolkit below the views: the core talks to the system only through its
# per-system files, and the form model not even that way.
declare -A toolkits=([src/core]='#include <Q' [src/app]='#include <(Q|windows\.h|commctrl\.h)'
  [fuzz]='#include <(Q|windows\.h|commctrl\.h)')
for folder in src/core src/app fuzz; do
  found=$(grep -rlE "${toolkits[$folder]}" "$folder" || true)
  if [ -n "$found" ]; then
    echo "$folder includes a toolkit: $(tr '\n' ' ' <<<"$found")" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
