#!/bin/sh
# lintian_test.sh CPACK CPACK_CONFIG STATIC
# Builds the Debian package and checks it with lintian at its default
# settings: no error and no warning. A static build must have its
# statically-linked-binary tag overridden by the package's own override.
set -eu
cpack=$1
config=$2
static=$3

if ! command -v lintian >/dev/null 2>&1; then
  echo "skipped: lintian is not installed"
  exit 77
fi

. "$(dirname "$0")/package_test_lib.sh"

make_package "$cpack" "$config" DEB "*.deb"
deb=$package

# The E: and W: lines decide, so the status only tells whether lintian ran
# (shown overrides would otherwise count against it). Standard error carries
# lintian's own notices, such as running as root, not tags.
status=0
lintian --fail-on none --show-overrides "$deb" >"$work/tags.txt" 2>"$work/notices.txt" || status=$?
cat "$work/tags.txt"
[ ! -s "$work/notices.txt" ] || sed 's/^/lintian notice: /' "$work/notices.txt"
if grep -q '^[EW]: ' "$work/tags.txt"; then
  fail "lintian reports errors or warnings"
fi
[ "$status" -eq 0 ] || fail "lintian could not check the package (status $status)"
if [ "$static" = ON ]; then
  grep -qx 'O: kelbo12: statically-linked-binary \[usr/bin/kelbo12\]' "$work/tags.txt" ||
    fail "the static kelbo12 was not checked against the package's override"
fi
echo "$(basename "$deb"): no lintian error or warning"
