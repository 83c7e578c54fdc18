# Shared by the bench/run_*.sh scripts (sourced, not run).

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
