#!/bin/sh
# wine_run.sh WINE_LOADER PREFIX_LOADER PREFIX PROGRAM [ARGUMENTS...]
# Runs a Windows program under Wine in the build's own prefix, made on first
# use by PREFIX_LOADER; the test runner uses it to list and run the Windows
# builds' tests.
set -eu
wine=$1
prefix_loader=$2
prefix=$3
shift 3
here=$(dirname "$0")

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
# Tests running side by side must not make the prefix twice; the server that
# outlives this run must not hold the lock (-o).
flock -o "$prefix.lock" "$here/wine_prefix.sh" ensure "$prefix_loader" "$prefix"
exec "$wine" "$@"
