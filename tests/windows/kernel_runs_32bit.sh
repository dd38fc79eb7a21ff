#!/bin/sh
# kernel_runs_32bit.sh [--stand-in]
# Says whether this kernel starts 32-bit x86 programs, as 32-bit Wine needs:
# status 0 when it does, else status 77 with the reason on standard output.
# With --stand-in it takes the place of 32-bit tests that were left out when
# the build was configured: 77 while the kernel still cannot run them, and a
# failure once it can, for then the build must be configured again.
set -eu
stand_in=false
[ "${1:-}" = --stand-in ] && stand_in=true

folder=$(mktemp -d "${TMPDIR:-/tmp}/kelbo12-32bit-XXXXXX")
trap 'rm -rf "$folder"' EXIT

# The smallest static 32-bit ELF program: one loadable segment whose code is
# xor ebx,ebx; xor eax,eax; inc eax; int 0x80, that is exit(0).
bytes="7f 45 4c 46 01 01 01 00 00 00 00 00 00 00 00 00
02 00 03 00 01 00 00 00 54 80 04 08 34 00 00 00
00 00 00 00 00 00 00 00 34 00 20 00 01 00 00 00
00 00 00 00
01 00 00 00 00 00 00 00 00 80 04 08 00 80 04 08
5b 00 00 00 5b 00 00 00 05 00 00 00 00 10 00 00
31 db 31 c0 40 cd 80"
for byte in $bytes; do
  # shellcheck disable=SC2059
  printf "\\$(printf %03o "0x$byte")"
done >"$folder/probe"
chmod +x "$folder/probe"

# A native program must start from the same folder, or the folder forbids running programs.
cp /bin/true "$folder/native"
"$folder/native" || { echo "cannot run programs from $folder" >&2; exit 2; }

if "$folder/probe" 2>/dev/null; then
  if $stand_in; then
    echo "this kernel runs 32-bit programs now: configure the build again to run the 32-bit tests" >&2
    exit 1
  fi
  exit 0
fi
echo "this kernel cannot run 32-bit programs (a static 32-bit ELF program fails to start), so 32-bit Wine cannot start"
exit 77
