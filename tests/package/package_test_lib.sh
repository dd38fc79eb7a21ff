# shellcheck shell=sh
# Sourced by the package tests: a scratch folder that goes with the test, a way
# to fail with a message, the package that cpack makes, and a packaged
# program's run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools leave in TMPDIR (lintian a dozen files at every run) goes with it too.
TMPDIR=$work
export TMPDIR

fail() {
  echo "$*" >&2
  exit 1
}

# make_package CPACK CPACK_CONFIG GENERATOR PATTERN: builds the package into
# $work/out and sets $package to the one file there that matches PATTERN.
make_package() {
  "$1" --config "$2" -G "$3" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
  pattern=$4
  # shellcheck disable=SC2086 # the pattern is a glob, matched here
  set -- "$work"/out/$pattern
  { [ $# -eq 1 ] && [ -f "$1" ]; } || fail "expected one $pattern, found: $*"
  # shellcheck disable=SC2034 # read by the test that sourced this file
  package=$1
}

# writes_the_transcript WHAT PROGRAM TRANSCRIPT [EMULATOR]: PROGRAM, run under
# EMULATOR where given, ends with status 0, writes TRANSCRIPT and nothing on
# standard error; WHAT names it in a failure.
writes_the_transcript() {
  status=0
  ${4:-} "$2" >"$work/out.txt" 2>"$work/err.txt" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "$1 ended with status $status"
  [ ! -s "$work/err.txt" ] || fail "$1 wrote on standard error: $(cat "$work/err.txt")"
  cmp "$work/out.txt" "$3" || fail "$1 did not write the transcript"
}
