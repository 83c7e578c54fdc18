#!/usr/bin/env bash
# Writes the release files of the checked-out commit into dist/:
#   eitool-VERSION-windows-x64.zip   eitool.exe, eitool-gui.exe, README.txt (the
#                                    Windows workflow, then the README), the licence,
#                                    the notices, the changelog, the samples
#   eitool_VERSION-1_amd64.deb       both programs, desktop entry, icon, man pages
#   eitool-VERSION-source.tar.gz     git archive of the commit
#   SHA256SUMS
# Everything is built from the source archive itself (build/release-tree), so
# nothing outside the commit gets in, and the archive is known to build.
# Two runs on one commit give byte-identical files: every time stamp is the
# commit's (SOURCE_DATE_EPOCH), the .exe files carry no link time, and the
# archives list their members sorted. With ccache at hand the builds go
# through it (CCACHE_BASEDIR: this folder), so that they reuse what the
# test builds compiled (the same flags, at the same depth below it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh cmake ninja-build g++ pkg-config libcli11-dev qt6-base-dev \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  help2man dpkg-dev file zip git

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the work tree has changes that are not committed; a release is of a commit" >&2
  exit 1
fi

version=$(sed -n 's/^project(eitool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
fi
start=$(date +%s)
echo "Releasing eitool $version, commit $commit"

dist=$root/dist
tree=$root/build/release-tree
rm -rf "$dist" "$tree"
mkdir -p "$dist" "$tree"

# The source archive; the commit goes into cmake/commit.txt (export-subst).
source_tar=$dist/eitool-$version-source.tar.gz
git archive --format=tar --prefix="eitool-$version/" HEAD | gzip -9n >"$source_tar"
tar -xzf "$source_tar" -C "$tree" --strip-components=1

# The Debian package. Configured from the archive's own presets, so that its
# builds have the same flags as the test builds.
(
  cd "$tree"
  cmake --preset release -DEITOOL_PACKAGE=ON -DEITOOL_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
  cmake --build --preset release --target eitool eitool-gui eitool_man eitool_changelogs
  cd build/release
  cpack -G DEB -B "$tree/cpack" >/dev/null
)
cp "$tree"/cpack/eitool_"${version}"-*_amd64.deb "$dist/"

# The Windows zip: one folder with everything in it, text files with CRLF
# line ends (Notepad), every member sorted, with the commit's time.
(
  cd "$tree"
  scripts/fetch-sources.sh
  cmake --preset windows -DEITOOL_BUILD_TESTS=OFF >/dev/null
  cmake --build --preset windows --target eitool eitool-gui
)
name=eitool-$version-windows-x64
stage=$tree/zip/$name
mkdir -p "$stage/samples"
for program in cli/eitool win32/eitool-gui; do
  x86_64-w64-mingw32-strip -o "$stage/$(basename "$program").exe" "$tree/build/windows/src/$program.exe"
done
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
# README.txt opens in Notepad with a double click: the Windows workflow
# first, then the whole README. UTF-8 with a byte-order mark, which every
# Notepad reads as UTF-8 (the README has Cyrillic letters).
{
  printf '\357\273\277'
  sed "s/@VERSION@/$version/g" "$tree/packaging/windows/README-first.txt"
  cat "$tree/README.md"
} >"$tree/README.txt"
crlf "$tree/README.txt" "$stage/README.txt"
crlf "$tree/CHANGELOG.md" "$stage/CHANGELOG.md"
crlf "$tree/LICENSE" "$stage/LICENSE.txt"
crlf "$tree/THIRD-PARTY-NOTICES.txt" "$stage/THIRD-PARTY-NOTICES.txt"
cp "$tree"/samples/* "$stage/samples/"
find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(
  cd "$tree/zip"
  find "$name" -type f | sort | zip -X -D -9 -q "$dist/$name.zip" -@
)

(cd "$dist" && sha256sum -- *.zip *.deb *.tar.gz >SHA256SUMS)
echo "dist/ (built in $(( $(date +%s) - start )) s):"
(cd "$dist" && ls -l --time-style=+ -- * | sed 's/^/  /')
