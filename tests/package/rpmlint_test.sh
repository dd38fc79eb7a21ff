#!/bin/sh
# rpmlint_test.sh CPACK CPACK_CONFIG SOURCE_DIR
# Builds the .rpm and checks it with rpmlint and the project's configuration
# (packaging/rpm/rpmlint.toml and kelbo12.rpmlintrc): no error and no
# warning, where rpmlint reports each finding the configuration lets pass that
# did not occur. Without that configuration, rpmlint must find the static
# program, or the check did not look at it.
set -eu
cpack=$1
config=$2
source_dir=$3

. "$(dirname "$0")/package_test_lib.sh"

command -v rpmlint >/dev/null || fail "rpmlint is not installed (scripts/install-deps.sh --test installs it)"
settings=$source_dir/packaging/rpm/rpmlint.toml
filters=$source_dir/packaging/rpm/kelbo12.rpmlintrc

make_package "$cpack" "$config" RPM "*.rpm"
rpm=$package

status=0
rpmlint -c "$settings" -r "$filters" "$rpm" >"$work/findings.txt" 2>&1 || status=$?
cat "$work/findings.txt"
if grep -qE '^[^ ]+: [EW]: ' "$work/findings.txt"; then
  fail "rpmlint reports errors or warnings"
fi
[ "$status" -eq 0 ] || fail "rpmlint ended with status $status"

rpmlint "$rpm" >"$work/unfiltered.txt" 2>&1 || true
grep -qE ': E: statically-linked-binary /usr/bin/kelbo12$' "$work/unfiltered.txt" ||
  fail "rpmlint did not find the static kelbo12, so it was not checked: $(cat "$work/unfiltered.txt")"
echo "let pass by the configuration:"
grep -E '^[^ ]+: [EW]: ' "$work/unfiltered.txt" || true
echo "$(basename "$rpm"): no rpmlint error or warning"
