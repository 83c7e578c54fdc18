#!/bin/sh
# Writes help2man's include file for the man page of eitool: the
# hand-written sections, then one section per subcommand (as `eitool --help`
# lists them) with its own --help without the examples, then the examples of
# `eitool --help`, one paragraph each, and its exit codes.
# Usage: man-page-include.sh PROGRAM HAND_WRITTEN OUTPUT
set -eu
PATH=$(dirname "$1"):$PATH
hand_written=$2
out=$3
# Text from --help as roff: backslashes escaped, no line taken for a request.
roff() { sed 's/\\/\\e/g; s/-/\\-/g; s/^[.'\'']/\\\&&/'; }
help=$(eitool --help)
subcommands=$(printf '%s\n' "$help" | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } /^$/ { on = 0 }')
{
  cat "$hand_written"
  echo
  for subcommand in $subcommands; do
    echo "[COMMAND: ${subcommand}]"
    echo ".nf"
    eitool "$subcommand" --help | sed '/^Examples:/,$d' | roff
    echo ".fi"
  done
  echo "[=EXAMPLES]"
  printf '%s\n' "$help" | awk '/^Examples:/ { on = 1; next } on && /^  / { sub(/^ +/, ""); print; next } { on = 0 }' |
    roff | while IFS= read -r example; do
      printf '.PP\n.nf\n\\fB%s\\fR\n.fi\n' "$example"
    done
  echo "[EXIT STATUS]"
  printf '%s\n' "$help" | sed -n 's/^Exit codes: *//p' | roff
} >"$out"
