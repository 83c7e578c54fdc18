#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the C++ files that the dev
# build compiles, two at a time, and fails when it finds anything; each file
# with findings is named with them. The dev build's compile_commands.json
# tells clang-tidy how each file is compiled (`cmake --preset dev` writes it;
# this script configures the preset when it is missing). Headers are checked
# through the files that include them. Given paths (files or folders, from
# the repository's root), only the files under them are checked.
# Files that only the Windows build compiles (*_win32.cpp, src/win32/) and
# the fuzz targets (preset fuzz) are not in that build, so not checked.
# Usage: scripts/tidy.sh [PATH...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

clang_tidy=${CLANG_TIDY:-}
if [ -z "$clang_tidy" ]; then
  for candidate in clang-tidy-14 clang-tidy; do
    if command -v "$candidate" >/dev/null 2>&1; then clang_tidy=$candidate; break; fi
  done
fi
[ -n "$clang_tidy" ] || { echo "tidy.sh: clang-tidy is not installed (scripts/install-deps.sh)" >&2; exit 2; }

[ -f build/dev/compile_commands.json ] || cmake --preset dev >/dev/null

# The repository's own sources; never build/ (generated files) nor
# third-party code.
mapfile -t files < <(python3 - "$root" "$@" <<'EOF'
import json, os, sys
root, wanted = sys.argv[1], [p.rstrip("/") for p in sys.argv[2:]]
with open(os.path.join(root, "build/dev/compile_commands.json")) as f:
    entries = json.load(f)
for path in sorted({os.path.relpath(e["file"], root) for e in entries}):
    if path.startswith(("build/", "third_party/", "external/", "..")):
        continue
    if wanted and not any(path == w or path.startswith(w + "/") for w in wanted):
        continue
    print(path)
EOF
)
[ ${#files[@]} -gt 0 ] || { echo "tidy.sh: no file of the dev build under: $*" >&2; exit 2; }

start=$(date +%s)
status=0
export clang_tidy
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${TIDY_JOBS:-2}" bash -c '
  if ! output=$("$clang_tidy" -p build/dev --quiet "$0" 2>&1); then
    printf "tidy.sh: %s\n%s\n\n" "$0" "$output"
    exit 1
  fi' || status=1
echo "tidy.sh: ${#files[@]} files in $(( $(date +%s) - start )) s$([ $status = 0 ] || echo ", with findings")"
exit $status
