#!/bin/sh
# release_build.sh: builds the release in the current folder, a checkout of
# the sources, as a user makes it: the .deb with the static musl kelbo12, both
# Windows executables, the glibc build, which packs the Windows zip, and the
# .deb of every other architecture of this Debian release.
set -eu
unset SOURCE_DATE_EPOCH
cmake --workflow --preset debian
cmake --workflow --preset mingw-i686
cmake --workflow --preset mingw-x86_64
cmake -S . -B build/glibc -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=g++ \
  -DKELBO12_WIN32_EXE="$PWD/build/mingw-i686/kelbo12.exe" \
  -DKELBO12_WIN64_EXE="$PWD/build/mingw-x86_64/kelbo12.exe"
cmake --build build/glibc
cpack --config build/glibc/CPackConfig.cmake -G ZIP -B build/glibc
# The package of every other architecture of this Debian release, cross-built as the README says.
host_arch=$(dpkg --print-architecture)
for arch in $(scripts/architectures.sh); do
  [ "$arch" != "$host_arch" ] || continue
  cmake --preset debian -B "build/debian-$arch" -DKELBO12_ARCH="$arch"
  cmake --build "build/debian-$arch"
  (cd "build/debian-$arch" && cpack)
done
