#!/bin/sh
# wine_prefix.sh create|ensure|remove WINE_LOADER PREFIX
# A Wine prefix that lives only as long as the tests that run under it.
# ensure makes it only when it is missing, and restarts its server when that has gone.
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

make_prefix() {
  rm -rf "$prefix"
  mkdir -p "$prefix"
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  # Wait until the new prefix is written out and its server has gone.
  "$wineserver" -w
  [ -f "$prefix/system.reg" ] || { echo "no Wine prefix was made in $prefix" >&2; exit 1; }
}

# One server, with Wine's own services, for all the tests: each run then takes
# a tenth of a second instead of seconds. Started here, away from the tests'
# pipes, the services hold none of them open; the server goes away by itself
# should the removal never run. A second server does not start (status 2)
# while one serves the prefix.
start_server() {
  if "$wineserver" -p300 </dev/null >/dev/null 2>&1; then
    "$wine" wineboot </dev/null >/dev/null 2>&1
  fi
}

case $action in
create)
  stop_server
  make_prefix
  start_server
  ;;
ensure)
  [ -f "$prefix/system.reg" ] || make_prefix
  start_server
  ;;
remove)
  stop_server
  rm -rf "$prefix"
  ;;
*)
  echo "usage: $0 create|ensure|remove WINE_LOADER PREFIX" >&2
  exit 2
  ;;
esac
