# shellcheck shell=bash disable=SC2034,SC2154
# Shared by the bench/run_*.sh scripts (sourced, not run); they set $out and
# read $build_dir and $status.

# require_timing_tools: /usr/bin/time (installed from Debian's 'time' package
# when missing) and bash's microsecond clock.
require_timing_tools() {
  if [ ! -x /usr/bin/time ]; then
    echo "Installing Debian's 'time' package for /usr/bin/time" >&2
    local sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
      command -v sudo >/dev/null 2>&1 || { echo "/usr/bin/time is missing and installing it needs root" >&2; exit 1; }
      sudo_cmd=(sudo)
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends time
  fi
  if [ -z "${EPOCHREALTIME:-}" ]; then
    echo "$(basename "$0") needs bash 5 or later (EPOCHREALTIME)" >&2
    exit 1
  fi
}

# build_release TARGET...: builds the release preset's targets unless
# SKIP_BUILD=1, then sets build_dir (BUILD_DIR, default build/release).
build_release() {
  if [ "${SKIP_BUILD:-0}" != 1 ]; then
    if ! { cmake --preset release >/dev/null && cmake --build --preset release --target "$@" >&2; }; then
      echo "The release build failed (see above). To measure binaries built elsewhere:" >&2
      echo "  BUILD_DIR=DIR SKIP_BUILD=1 $0" >&2
      exit 1
    fi
  fi
  build_dir=${BUILD_DIR:-$PWD/build/release}
}

# require_binaries PATH...: each must be an executable.
require_binaries() {
  local binary
  for binary in "$@"; do
    [ -x "$binary" ] || { echo "missing $binary: build the release preset first" >&2; exit 1; }
  done
}

# make_scratch: an empty scratch folder $out, removed at the end unless KEEP_OUT=1.
make_scratch() {
  trap '[ "${KEEP_OUT:-0}" = 1 ] || rm -rf "$out"' EXIT
  trap 'exit 130' INT TERM
  rm -rf "$out"
  mkdir -p "$out"
}

# measure NAME CMD...: syncs, runs CMD under /usr/bin/time with its standard
# output in $measure_stdout (default $out/cmd.out) and its errors in
# $out/cmd.err, appends "seconds rss_kib user_s sys_s" to $out/times.NAME and
# leaves CMD's exit code in $status. Seconds come from the shell's microsecond
# clock (%e has only 10 ms resolution); the peak resident set comes from %M.
measure() {
  local name=$1
  shift
  sync
  local start=$EPOCHREALTIME
  status=0
  /usr/bin/time -f '%e %M %U %S' -o "$out/time.tmp" "$@" \
    >"${measure_stdout:-$out/cmd.out}" 2>"$out/cmd.err" || status=$?
  local end=$EPOCHREALTIME
  local rest
  rest=$(awk 'END { print $2, $3, $4 }' "$out/time.tmp")
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') $rest" >>"$out/times.$name"
}

# best NAME: "seconds rss_mib user sys" of the fastest kept run (the first
# run is the warm-up and is dropped); the RSS is the highest of the kept runs.
best() {
  awk 'NR > 1 { if (t == "" || $1 < t) { t = $1; u = $3; s = $4 } if ($2 > m) m = $2 }
       END { printf "%.4f %.1f %.2f %.2f\n", t, m / 1024, u, s }' "$out/times.$1"
}

# in_turn ROUND ARG...: sets $in_turn to the hyperfine arguments ARG..., given
# as triples "--command-name NAME COMMAND", with the first ROUND - 1 commands
# moved to the end, so that each command goes first in some round.
in_turn() {
  local round=$1
  shift
  local commands=$(($# / 3))
  local skip=$((3 * ((round - 1) % commands)))
  in_turn=("${@:skip+1}" "${@:1:skip}")
}

# median_of NAME [COLUMN]: the median, over the rounds' csv files
# ($out/round.*.csv), of NAME's column COLUMN (hyperfine's columns:
# command,mean,stddev,median,user,system,min,max; default 4, the median).
median_of() {
  awk -F, -v name="$1" -v column="${2:-4}" '$1 == name { print $column }' "$out"/round.*.csv | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
