#!/bin/sh
# architectures_test.sh SCRIPTS_DIR
# scripts/architectures.sh picks the architectures of the release that
# /etc/os-release names, and a newer or unnumbered release gets the newest.
set -eu
list=$1/architectures.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME OS_RELEASE_LINES EXPECTED: the architectures (on one line) or "refused".
expect() {
  printf '%b' "$2" >"$work/os-release"
  if KELBO12_OS_RELEASE=$work/os-release "$list" >"$work/out" 2>"$work/err"; then
    got=$(tr '\n' ' ' <"$work/out" | sed 's/ $//')
  else
    got=refused
  fi
  if [ "$got" != "$3" ]; then
    echo "$1: expected '$3', got '$got' $(cat "$work/err")"
    failures=$((failures + 1))
  fi
}

bookworm="amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x"
trixie="amd64 arm64 armel armhf i386 ppc64el riscv64 s390x"
expect "Debian 12" 'ID=debian\nVERSION_ID="12"\n' "$bookworm"
expect "Debian 13" 'ID=debian\nVERSION_ID="13"\n' "$trixie"
expect "a later Debian" 'ID=debian\nVERSION_ID="14"\n' "$trixie"
expect "Debian testing, with no number" 'ID=debian\nVERSION_CODENAME=forky\n' "$trixie"
expect "a number with a point" 'VERSION_ID="24.04"\n' "$trixie"
expect "Debian 11" 'ID=debian\nVERSION_ID="11"\n' refused

# expect_field FIELD ARCH EXPECTED
expect_field() {
  got=$("$list" "$1" "$2" 2>/dev/null) || got=refused
  if [ "$got" != "$3" ]; then
    echo "$1 of $2: expected '$3', got '$got'"
    failures=$((failures + 1))
  fi
}
expect_field qemu ppc64el ppc64le
expect_field gnu_type mips64el mips64el-linux-gnuabi64
expect_field processor armel "32-bit ARM, soft float"
expect_field processor s390x "IBM Z, big-endian"
expect_field rpm amd64 x86_64
expect_field rpm armel armv5tel
expect_field rpm armhf armv7hl
expect_field rpm i386 i686
expect_field rpm ppc64el ppc64le
expect_field releases riscv64 13
expect_field qemu sparc64 refused

[ "$failures" -eq 0 ] || exit 1
echo "each release gets its own architectures, a newer one the newest's"
