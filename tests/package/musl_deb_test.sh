#!/bin/sh
# musl_deb_test.sh CPACK CPACK_CONFIG TRANSCRIPT [ARCHITECTURE EMULATOR]
# Builds the Debian package from the musl build tree named by CPACK_CONFIG and
# checks that the kelbo12 in it is that build: a static executable without
# glibc's start-up, which writes the transcript in 25 writes. A package for
# another architecture must say so in its name and control file, and its
# program runs under EMULATOR (QEMU's user mode), whose own -strace counts
# the writes.
set -eu
cpack=$1
config=$2
transcript=$3
architecture=${4:-}
emulator=${5:-}

. "$(dirname "$0")/package_test_lib.sh"

make_package "$cpack" "$config" DEB "*.deb"
deb=$package
[ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "a static kelbo12 should depend on nothing: $(dpkg-deb -f "$deb" Depends)"

dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/bin/kelbo12"
[ -x "$program" ] || fail "usr/bin/kelbo12 is not executable"

# Static: no interpreter and no dynamic section.
headers=$(readelf -lW "$program")
! echo "$headers" | grep -q 'INTERP' || fail "usr/bin/kelbo12 names a program interpreter"
! echo "$headers" | grep -q 'DYNAMIC' || fail "usr/bin/kelbo12 has a dynamic section"
# glibc's start files stamp every program with a .note.ABI-tag and its start-up
# reads GLIBC_TUNABLES; musl's do neither.
! readelf -SW "$program" | grep -q '\.note\.ABI-tag' || fail "usr/bin/kelbo12 carries glibc's ABI tag"
! grep -q GLIBC_TUNABLES "$program" || fail "usr/bin/kelbo12 holds glibc's start-up"

if [ -n "$architecture" ]; then
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] ||
    fail "the package is for $(dpkg-deb -f "$deb" Architecture), not $architecture"
  case $(basename "$deb") in
    *_"$architecture".deb) ;;
    *) fail "$(basename "$deb") is not named for $architecture" ;;
  esac
fi

writes_the_transcript "kelbo12" "$program" "$transcript" "$emulator"

if [ -n "$emulator" ]; then
  "$emulator" -strace "$program" >/dev/null 2>"$work/trace"
  writes=$(grep -c '^[0-9]* write(1,' "$work/trace" || true)
else
  strace -qq -e trace=write -o "$work/trace" "$program" >/dev/null
  writes=$(grep -c '^write(1,' "$work/trace" || true)
fi
[ "$writes" -eq 25 ] || fail "kelbo12 made $writes writes on standard output, not 25"
echo "$(basename "$deb"): usr/bin/kelbo12 is the static musl build and writes the transcript in 25 writes"
