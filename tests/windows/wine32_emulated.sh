#!/bin/sh
# wine32_emulated.sh QEMU_I386 WINE32_LOADER PRELOAD_FOLDER PROGRAM [ARGUMENTS...]
# Runs a 32-bit Windows program under Debian's 32-bit Wine loader, itself an
# i386 program, through QEMU's user-mode emulator: the way 32-bit Wine runs on
# a kernel that refuses 32-bit programs. The prefix comes from WINEPREFIX, as
# for any Wine loader; it must have been made by 64-bit Wine with Wine's 32-bit
# DLLs in its syswow64 folder (wine_prefix.sh does both).
#
# PRELOAD_FOLDER holds wine32_preload.c built as lib/i386-linux-gnu/LIBRARY and
# its 64-bit twin as lib/x86_64-linux-gnu/LIBRARY: the dynamic loader turns the
# literal $LIB into the one that fits each process, Wine's own and the 64-bit
# helpers it starts.
set -eu
qemu=$1
wine=$2
preload=$3
shift 3
library=libkelbo12_wine32_preload.so

for lib in lib/i386-linux-gnu lib/x86_64-linux-gnu; do
  if [ ! -f "$preload/$lib/$library" ]; then
    echo "$0: $preload/$lib/$library is missing: without it 32-bit Wine cannot start under $qemu" >&2
    exit 2
  fi
done
# WINELOADERNOEXEC: the loader must not execute itself again, natively.
# KELBO12_QEMU_I386: the library starts Wine's child processes through it.
# shellcheck disable=SC2016
exec "$qemu" -E "LD_PRELOAD=$preload/"'$LIB'"/$library" -E WINELOADERNOEXEC=1 -E "KELBO12_QEMU_I386=$qemu" \
  "$wine" "$@"
