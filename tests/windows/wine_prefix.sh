#!/bin/sh
# wine_prefix.sh create|ensure|remove WINE_LOADER PREFIX
# A Wine prefix that lives only as long as the tests that run under it.
# ensure makes it only when it is missing, and restarts its server when that has gone.
# WINE_LOADER makes the prefix and starts its services: a 64-bit loader makes
# one that runs 32-bit programs too.
set -eu
action=$1
wine=$2
prefix=$3

wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
# Debian's wine32 puts Wine's 32-bit DLLs here.
wine32_dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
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
  fill_syswow64
}

# Where the kernel refuses 32-bit programs, 64-bit wineboot cannot start the
# 32-bit loader and leaves the 32-bit system folder empty; 32-bit programs run
# through the emulated loader then find kernel32.dll nowhere. Wine's own DLLs
# stand in for what wineboot would have put there.
fill_syswow64() {
  syswow64=$prefix/drive_c/windows/syswow64
  if [ -d "$syswow64" ] && [ ! -e "$syswow64/kernel32.dll" ] && [ -f "$wine32_dlls/kernel32.dll" ]; then
    for dll in "$wine32_dlls"/*; do
      ln -sf "$dll" "$syswow64/"
    done
  fi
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
