#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing;
# given package names, installs those instead (the other scripts use it so);
# given --for SCRIPT..., installs what those scripts install, all in one go
# (CI does so in the background while the first builds run).
# Shared by every script of scripts/; safe to run again, and safe to run
# twice at once: the second waits for the first, then installs what is still
# missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev
  libcli11-dev libpng-dev libstb-dev libutf8proc-dev chromium
  qt6-base-dev unrtf
  gettext python3-polib
  clang-format clang-tidy ccache
)

# The packages a script installs, read from its own install-deps.sh lines,
# so that each list is written once, in the script that needs it.
packages_of() {  # script...
  sed -e ':a' -e '/\\$/{N;s/\\\n//;ba' -e '}' "$@" \
    | grep -oE 'scripts/install-deps\.sh( +[a-z0-9][a-z0-9.+-]*)+' | cut -d' ' -f2- | tr -s ' ' '\n'
}

if [ "${1:-}" = --for ]; then
  shift
  mapfile -t packages < <(packages_of "$@" | sort -u)
elif [ $# -gt 0 ]; then
  packages=("$@")
fi

missing_packages() {
  missing=()
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
}
missing_packages
[ ${#missing[@]} -eq 0 ] && exit 0

# One installation at a time: another one (CI's, in the background) may be
# installing these very packages; once it is done, only what it left is due.
exec 9>"${TMPDIR:-/tmp}/eitool-install-deps.lock"
flock 9
missing_packages
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
# The lock timeout: an installation that is not ours (the system's own
# updates) is waited for rather than failed on.
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
