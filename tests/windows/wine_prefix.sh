#!/bin/sh
# wine_prefix.sh create|remove WINE_LOADER PREFIX
# A Wine prefix that lives only as long as the tests that run under it.
set -eu
action=$1
wine=$2
prefix=$3

wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
# Mono and Gecko are left out: the program needs neither, and Wine would offer to fetch them.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop_server() {
  if [ -d "$prefix" ]; then
    "$wineserver" -k >/dev/null 2>&1 || true
  fi
}

case $action in
create)
  stop_server
  rm -rf "$prefix"
  mkdir -p "$prefix"
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  # Wait until the new prefix is written out and its server has gone.
  "$wineserver" -w
  [ -f "$prefix/system.reg" ] || { echo "no Wine prefix was made in $prefix" >&2; exit 1; }
  # One server, with Wine's own services, for all the tests: each run then takes
  # a tenth of a second instead of seconds. Started here, away from the tests'
  # pipes, the services hold none of them open; the server goes away by itself
  # should the removal never run.
  "$wineserver" -p300 </dev/null >/dev/null 2>&1
  "$wine" wineboot </dev/null >/dev/null 2>&1
  ;;
remove)
  stop_server
  rm -rf "$prefix"
  ;;
*)
  echo "usage: $0 create|remove WINE_LOADER PREFIX" >&2
  exit 2
  ;;
esac
