# Sourced by the package tests: a scratch folder that goes with the test, a way
# to fail with a message, and the package that cpack makes.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$*" >&2
  exit 1
}

# make_package CPACK CPACK_CONFIG GENERATOR PATTERN: builds the package into
# $work/out and sets $package to the one file there that matches PATTERN.
make_package() {
  "$1" --config "$2" -G "$3" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
  pattern=$4
  set -- "$work"/out/$pattern
  [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one $pattern, found: $*"
  package=$1
}
