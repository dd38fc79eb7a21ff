#!/bin/sh
# release.sh [FOLDER]
# Builds every asset of the release from this checkout into FOLDER
# (build/release by default), with SHA256SUMS over them in the form that
# `sha256sum -c` reads:
#   kelbo12_1.0.0_<arch>.deb, kelbo12-1.0.0-1.<rpm>.rpm and
#   kelbo12-1.0.0-<rpm>-linux.tar.gz for each architecture of this Debian
#   release (scripts/architectures.sh), all three from the same static musl
#   build, build/debian for this machine's and build/debian-<arch> for the
#   others;
#   kelbo12-1.0.0-windows.zip, with both Windows executables;
#   kelbo12-1.0.0-wasm32-wasi.wasm, the WebAssembly module for any WASI
#   runtime, and kelbo12-1.0.0.html, the page that runs it in a browser, both
#   from build/wasi, which is built first: every package and archive carries
#   that page (KELBO12_PAGE). The page's npm packages come from KELBO12_NODE_MODULES
#   or web/node_modules where `npm ci` has put them, else the build runs it.
# Each build tree keeps its own packages as well. The files inside are dated
# SOURCE_DATE_EPOCH when it is set, else the last commit's time. The packages
# of scripts/install-deps.sh --test are what it needs.
set -eu
cd "$(dirname "$0")/.."
release=${1:-build/release}
# Not mkdir: reprotest's varied build finds a mkdir of reprotest's ahead on
# the PATH, which runs through sudo as a user who may not use it.
cmake -E make_directory "$release"
rm -f "$release"/kelbo12_* "$release"/kelbo12-* "$release"/SHA256SUMS

# take PATTERN...: copies the one file that each pattern matches into the release.
assets=""
take() {
  for pattern in "$@"; do
    # shellcheck disable=SC2086 # the pattern is expanded on purpose
    set -- $pattern
    if [ $# -ne 1 ] || [ ! -f "$1" ]; then
      echo "release.sh: expected one $pattern, found: $*" >&2
      exit 1
    fi
    cp "$1" "$release/"
    assets="$assets $(basename "$1")"
  done
}

# The wasi tree first: every package carries its page.
version=$(sed -n 's/^project(kelbo12 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
node_modules=${KELBO12_NODE_MODULES:-}
if [ -z "$node_modules" ] && [ -d web/node_modules ]; then
  node_modules=$PWD/web/node_modules
fi
cmake --preset wasi -DKELBO12_NODE_MODULES="$node_modules"
cmake --build build/wasi
page=$PWD/build/wasi/kelbo12.html

host_arch=$(dpkg --print-architecture)
for arch in $(scripts/architectures.sh); do
  tree=build/debian-$arch
  [ "$arch" != "$host_arch" ] || tree=build/debian
  rpm=$(scripts/architectures.sh rpm "$arch")
  cmake --preset debian -B "$tree" -DKELBO12_ARCH="$arch" -DKELBO12_PAGE="$page"
  cmake --build "$tree"
  (cd "$tree" && cpack -G "DEB;RPM;TGZ")
  take "$tree/kelbo12_*_$arch.deb" "$tree/kelbo12-*.$rpm.rpm" "$tree/kelbo12-*-$rpm-linux.tar.gz"
done

cmake --workflow --preset mingw-i686
cmake --workflow --preset mingw-x86_64
cmake -S . -B build/glibc -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=g++ \
  -DKELBO12_WIN32_EXE="$PWD/build/mingw-i686/kelbo12.exe" \
  -DKELBO12_WIN64_EXE="$PWD/build/mingw-x86_64/kelbo12.exe" -DKELBO12_PAGE="$page"
cmake --build build/glibc
cpack --config build/glibc/CPackConfig.cmake -G ZIP -B build/glibc
take "build/glibc/kelbo12-*-windows.zip"

cp build/wasi/kelbo12.wasm "build/wasi/kelbo12-$version-wasm32-wasi.wasm"
cp "$page" "build/wasi/kelbo12-$version.html"
take "build/wasi/kelbo12-$version-wasm32-wasi.wasm" "build/wasi/kelbo12-$version.html"

# In the order of the names' bytes, whatever the locale.
# shellcheck disable=SC2046,SC2086 # the names hold no space
(cd "$release" && sha256sum $(printf '%s\n' $assets | LC_ALL=C sort) >SHA256SUMS)
echo "the release, in $release:"
cat "$release/SHA256SUMS"
