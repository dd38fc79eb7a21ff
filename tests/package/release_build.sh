#!/bin/sh
# release_build.sh: builds the release in the current folder, a checkout of
# the sources, as a user makes it: scripts/release.sh, which leaves every
# asset (the .deb, .rpm and tarball of each architecture of this Debian
# release, the Windows zip) and SHA256SUMS in build/release, beside the
# programs in their build trees (build/debian/kelbo12, the glibc build in
# build/glibc, both Windows executables). clang's Windows executables, which
# are not released but are tested beside gcc's, are built too, to be held to
# the same bytes.
set -eu
unset SOURCE_DATE_EPOCH
scripts/release.sh build/release
cmake --workflow --preset mingw-clang-i686
cmake --workflow --preset mingw-clang-x86_64
