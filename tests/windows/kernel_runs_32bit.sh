#!/bin/sh
# kernel_runs_32bit.sh [--stand-in]
# Says whether this kernel starts 32-bit x86 programs, as 32-bit Wine needs:
# status 0 when it does, else status 77 with the reason on standard output.
# With --stand-in it takes the place of 32-bit tests that were left out when
# the build was configured: 77 while the kernel still cannot run them, and a
# failure once it can, for then the build must be configured again.
# KELBO12_BINFMT_MISC names the binfmt_misc folder to read (the system's by default).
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

# Whether binfmt_misc's entry ($1) takes the probe: the probe's bytes from the
# entry's offset, masked, match its magic.
takes_the_probe() {
  offset=$(sed -n 's/^offset //p' "$1")
  magic=$(sed -n 's/^magic //p' "$1")
  mask=$(sed -n 's/^mask //p' "$1")
  [ -n "$magic" ] || return 1
  probe_hex=$(printf '%s' "$bytes" | tr -d ' \n')
  i=0
  while [ "$i" -lt "${offset:-0}" ]; do
    probe_hex=${probe_hex#??}
    i=$((i + 1))
  done
  while [ -n "$magic" ]; do
    rest=${magic#??}
    m=${magic%"$rest"}
    magic=$rest
    k=ff
    if [ -n "$mask" ]; then
      rest=${mask#??}
      k=${mask%"$rest"}
      mask=$rest
    fi
    rest=${probe_hex#??}
    p=${probe_hex%"$rest"}
    probe_hex=$rest
    [ -n "$p" ] && [ $((0x$p & 0x$k)) -eq $((0x$m & 0x$k)) ] || return 1
  done
}

# An enabled binfmt_misc entry for 32-bit x86 programs (qemu-user-binfmt makes
# one on some hosts) comes before the kernel's own loader: 32-bit Wine would
# start through that emulator, without what it needs there, and a probe that
# runs says nothing about the kernel. Prints the entry's interpreter.
binfmt_interpreter() {
  folder=${KELBO12_BINFMT_MISC:-/proc/sys/fs/binfmt_misc}
  [ "$(cat "$folder/status" 2>/dev/null)" = enabled ] || return 0
  for entry in "$folder"/*; do
    case ${entry##*/} in status | register) continue ;; esac
    if [ "$(sed -n 1p "$entry")" = enabled ] && takes_the_probe "$entry"; then
      sed -n 's/^interpreter //p' "$entry"
      return 0
    fi
  done
}

interpreter=$(binfmt_interpreter)
if [ -n "$interpreter" ]; then
  echo "binfmt_misc hands 32-bit x86 programs to $interpreter before the kernel sees them," \
    "so 32-bit Wine cannot start natively"
  exit 77
fi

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
echo "this kernel cannot run 32-bit programs (a static 32-bit ELF program fails to start)," \
  "so 32-bit Wine cannot start natively"
exit 77
