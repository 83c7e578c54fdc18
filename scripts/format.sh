#!/usr/bin/env bash
# Lays out every C++ file of the repository by .clang-format, in place.
# With --check it changes nothing: it names each file that the layout would
# change and fails when there is one (scripts/test.sh runs it so).
# Only files that git tracks are formatted, so build/ and what the build
# generates are never touched; files under a folder of third-party code
# (third_party/, external/) keep the layout of their authors.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

# Another major version of clang-format lays out some lines differently: the
# one the tree was formatted with (Debian 12's) is preferred when present.
clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then clang_format=$candidate; break; fi
  done
fi
[ -n "$clang_format" ] || { echo "format.sh: clang-format is not installed (scripts/install-deps.sh)" >&2; exit 2; }

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -Ev '^(third_party|external)/' || true)
[ ${#files[@]} -gt 0 ] || { echo "format.sh: no C++ files found" >&2; exit 2; }

if ! $check; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" "$clang_format" -i
  exit 0
fi

# clang-format's dry run reports each place that would change; the files
# are named once each, the first of them with the lines that would change.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" \
  "$clang_format" --dry-run -Werror --ferror-limit=1 2>"$report" || true
mapfile -t changed < <(sed -nE 's/^(.*):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' \
  "$report" | sed "s|^$PWD/||" | sort -u)
if grep -q "error:" "$report" && [ ${#changed[@]} -eq 0 ]; then
  cat "$report" >&2
  exit 2
fi
if [ ${#changed[@]} -gt 0 ]; then
  shown=0
  for file in "${changed[@]}"; do
    echo "format.sh: $file is not laid out by .clang-format" >&2
    # The first few files show where, so that a CI log says what to fix.
    if [ $shown -lt 3 ]; then
      "$clang_format" "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - \
        | sed -n '3,12p' >&2 || true
      shown=$((shown + 1))
    fi
  done
  echo "format.sh: ${#changed[@]} file(s) would change; run scripts/format.sh" >&2
  exit 1
fi
echo "format.sh: all ${#files[@]} C++ files are laid out by .clang-format"
