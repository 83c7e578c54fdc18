#!/bin/sh
# Writes help2man's include file for the man page of eitool: one section per
# subcommand (as `eitool --help` lists them) with its own --help, without the
# examples, which the page has once.
# Usage: man-subcommands.sh PROGRAM OUTPUT
set -eu
PATH=$(dirname "$1"):$PATH
out=$2
subcommands=$(eitool --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } /^$/ { on = 0 }')
{
  for subcommand in $subcommands; do
    echo "[COMMAND: ${subcommand}]"
    echo ".nf"
    eitool "$subcommand" --help | sed '/^Examples:/,$d' | sed 's/\\/\\e/g; s/^[.'\'']/\\\&&/'
    echo ".fi"
  done
} >"$out"
