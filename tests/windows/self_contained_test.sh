#!/bin/sh
# self_contained_test.sh OBJDUMP EXE FORMAT
# The executable is a console program of the given PE format that needs no DLL
# beside it: everything it imports ships with Windows itself.
set -eu
objdump=$1
exe=$2
format=$3

headers=$("$objdump" -p "$exe")
fail() {
  echo "$exe: $*" >&2
  exit 1
}

printf '%s\n' "$headers" | grep -q "file format $format\$" || fail "not of format $format"
printf '%s\n' "$headers" | grep -q '^Subsystem.*(Windows CUI)' || fail "not a console program"

dlls=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u)
[ -n "$dlls" ] || fail "no imported DLL found in the headers"
for dll in $dlls; do
  case $dll in
  kernel32.dll | msvcrt.dll) ;;
  *) fail "imports $dll; only kernel32.dll and msvcrt.dll, which come with every Windows, are expected" ;;
  esac
done
echo "$exe: $format console program importing only $(printf '%s' "$dlls" | tr '\n' ' ')"
