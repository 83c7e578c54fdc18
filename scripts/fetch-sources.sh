#!/usr/bin/env bash
# Fetches the Debian source packages that third_party/packages.txt lists,
# from the archive that third_party/sources.list names (and nothing else of
# the machine's apt settings), checks each against its version and checksum,
# and unpacks it into build/third-party/NAME. The Windows build compiles
# them in; a package already unpacked at its version is left as it is.
# Needs apt-get and dpkg-source (dpkg-dev); no root.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/third-party
apt_dir=$out/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

apt_options=(
  -o "Dir::Etc::SourceList=$root/third_party/sources.list"
  -o Dir::Etc::SourceParts=-
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o Debug::NoLocking=1
  -o APT::Sandbox::User="$(id -un)"
)

updated=0
while read -r name version sha256; do
  [[ -z $name || $name == \#* ]] && continue
  stamp=$out/$name/.debian-version
  if [[ -f $stamp && $(cat "$stamp") == "$version $sha256" ]]; then
    continue
  fi
  if [ $updated -eq 0 ]; then
    apt-get "${apt_options[@]}" -qq update
    updated=1
  fi
  work=$out/download/$name
  rm -rf "$work" "$out/$name"
  mkdir -p "$work"
  (cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only "$name=$version")
  upstream=${version#*:}
  dsc=$work/${name}_${upstream}.dsc
  if [ ! -f "$dsc" ]; then
    echo "fetch-sources: $name $version: no ${name}_${upstream}.dsc was fetched" >&2
    exit 1
  fi
  actual=$(sha256sum "$dsc" | cut -d' ' -f1)
  if [ "$actual" != "$sha256" ]; then
    echo "fetch-sources: $name $version: the .dsc has SHA-256 $actual, not $sha256 as" \
      "third_party/packages.txt says; nothing unpacked" >&2
    exit 1
  fi
  # dpkg-source checks every archive against the checksums of the .dsc.
  # (Its signature goes unchecked: the checksum above pins the .dsc.)
  if ! dpkg-source --no-copy -x "$dsc" "$out/$name" >"$work/dpkg-source.log" 2>&1; then
    cat "$work/dpkg-source.log" >&2
    exit 1
  fi
  echo "$version $sha256" >"$stamp"
  rm -rf "$work"
  echo "fetch-sources: $name $version unpacked into build/third-party/$name"
done <"$root/third_party/packages.txt"
