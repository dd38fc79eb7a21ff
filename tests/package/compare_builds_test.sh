#!/usr/bin/env bash
# compare_builds_test.sh COMPARE_BUILDS
# compare_builds.sh, reprotest's comparison of the reproducible stage, ends
# with 0 only where both builds made the same files, byte for byte, with no
# build folder's path in them or in the members of their packages, and with 1
# where they differ in any of these: never with another status, which reprotest
# takes for a comparison that could not be made (its status 125). Debian 13's
# rpm2cpio pads the archive after its end, where cpio stops reading; the
# rpm2cpio here does so too, with more padding than a pipe holds, from a
# package that is a gzip'd cpio archive.
set -euo pipefail
compare=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir "$work/bin"
# shellcheck disable=SC2016 # the argument of the rpm2cpio written here
printf '#!/bin/sh\ngzip -dc "$1" && head -c 1048576 /dev/zero\n' >"$work/bin/rpm2cpio"
chmod 0755 "$work/bin/rpm2cpio"
export PATH="$work/bin:$PATH" KELBO12_BUILD_FOLDERS='/reprotest\.[A-Za-z0-9]{6}/'

# build NAME PROGRAM NOTES: a build as reprotest hands it over, NAME/source-root,
# with a program holding PROGRAM and a package whose one member holds NOTES.
build() {
  local root=$work/$1/source-root tree=$work/tree
  mkdir -p "$root/build/debian" "$root/build/release"
  printf '%s\n' "$2" >"$root/build/debian/kelbo12"
  rm -rf "$tree"
  mkdir -p "$tree/usr/share/doc/kelbo12"
  printf '%s\n' "$3" >"$tree/usr/share/doc/kelbo12/notes"
  find "$tree/usr" -exec touch -d @0 {} +
  (cd "$tree" && find usr | sort | cpio -o -H newc --reproducible --quiet | gzip -n) >"$root/build/release/kelbo12-1.0.0-1.x86_64.rpm"
}

# expect NAME STATUS LINE CONTROL VARIED: compare_builds.sh ends with STATUS and prints LINE.
expect() {
  local status=0
  "$compare" --exclude-directory-metadata=yes "$work/$4" "$work/$5" >"$work/out" 2>&1 || status=$?
  if [ "$status" -ne "$2" ] || ! grep -qF -- "$3" "$work/out"; then
    echo "$1: expected status $2 and '$3', got status $status after:"
    tail -n 5 "$work/out" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}

leak="built in /tmp/reprotest.AbC123/build-experiment-1"
build control "the program" "the notes"
build same "the program" "the notes"
build other_program "another program" "the notes"
build other_notes "the program" "other notes"
build fewer "the program" "the notes"
rm "$work/fewer/source-root/build/release/kelbo12-1.0.0-1.x86_64.rpm"
build leaky "the program" "$leak"
build leaky_too "the program" "$leak"
mkdir -p "$work/empty/source-root"

expect "the same files, a package's archive padded past what a pipe holds" 0 \
  "the same 2 files from the control build and the varied build, with no build folder's path inside" control same
expect "a program that differs" 1 \
  "build/debian/kelbo12 differs between the control build and the varied build" control other_program
expect "a package whose member differs" 1 \
  "1 of 2 release files differ between the control build and the varied build" control other_notes
expect "a package that the varied build did not make" 1 "the builds made different files" control fewer
expect "a build folder's path in a package's member" 1 \
  "build/release/kelbo12-1.0.0-1.x86_64.rpm: usr/share/doc/kelbo12/notes: $leak" leaky leaky_too
expect "a control build with no artefact" 1 "the control build left no artefact" empty same

[ "$failures" -eq 0 ] || exit 1
echo "builds compare the same only with the same bytes and no build folder inside, and every comparison ends with 0 or 1"
