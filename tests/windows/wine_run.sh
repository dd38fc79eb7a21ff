#!/bin/sh
# wine_run.sh WINE_LOADER PREFIX_LOADER PREFIX PROGRAM [ARGUMENTS...]
# Runs a Windows program under Wine in the build's own prefix, made on first
# use by PREFIX_LOADER; the test runner uses it to list and run the Windows
# builds' tests. Wine's own errors are on (they go to standard error, which no
# unit test reads), and a program that Wine ends with status 1 before it has
# written anything is named as Wine's early end, which the test run may try
# once more (scripts/test.sh).
set -eu
wine=$1
prefix_loader=$2
prefix=$3
shift 3
here=$(dirname "$0")

export WINEPREFIX="$prefix" WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
# Tests running side by side must not make the prefix twice; the server that
# outlives this run must not hold the lock (-o).
flock -o "$prefix.lock" "$here/wine_prefix.sh" ensure "$prefix_loader" "$prefix"

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
"$wine" "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
# Wine's own lines: its debug channels' (0024:err:module:...), its loader's
# (wine: ...) and a lost link to its server (wine client error:...).
if [ "$status" -eq 1 ] && [ ! -s "$out" ] && ! grep -qvE '^([0-9a-f]+:(err|fixme|warn|trace):|wine: |wine client error:)' "$err"; then
  echo "Wine ended the program early: status 1, and nothing written by the program"
fi
exit "$status"
