#!/bin/sh
# kernel_probe_test.sh PROBE
# The probe says 32-bit programs cannot run natively whenever an enabled
# binfmt_misc entry would take them, whatever the kernel itself does; entries
# that are off, or for other machines, leave the kernel's own answer.
set -eu
probe=$1
folder=$(mktemp -d "${TMPDIR:-/tmp}/kelbo12-binfmt-XXXXXX")
trap 'rm -rf "$folder"' EXIT
failures=0

# entry NAME STATE INTERPRETER MAGIC MASK, in binfmt_misc's own layout.
entry() {
  printf '%s\ninterpreter %s\nflags: \noffset 0\nmagic %s\nmask %s\n' "$2" "$3" "$4" "$5" >"$folder/$1"
}
i386_magic=7f454c4601010100000000000000000002000300
i386_mask=fffffffffffefefcfffffffffffffffffeffffff

# expect CASE STATUS OUTPUT
expect() {
  status=0
  output=$(KELBO12_BINFMT_MISC=$folder "$probe") || status=$?
  if [ "$status" != "$2" ] || [ "$output" != "$3" ]; then
    echo "$1: got status $status and '$output', expected status $2 and '$3'" >&2
    failures=$((failures + 1))
  fi
}

echo enabled >"$folder/status"
kernel_status=0
kernel_answer=$(KELBO12_BINFMT_MISC=$folder "$probe") || kernel_status=$?

arm_magic=7f454c4601010100000000000000000002002800
arm_mask=ffffffffffffff00fffffffffffffffffeffffff
entry qemu-arm enabled /usr/bin/qemu-arm $arm_magic $arm_mask
expect "an entry for another machine" "$kernel_status" "$kernel_answer"

entry qemu-i386 disabled /usr/bin/qemu-i386 $i386_magic $i386_mask
expect "a disabled entry for i386" "$kernel_status" "$kernel_answer"

entry qemu-i386 enabled /usr/bin/qemu-i386 $i386_magic $i386_mask
expect "an enabled entry for i386" 77 "binfmt_misc hands 32-bit x86 programs to /usr/bin/qemu-i386 before the kernel\
 sees them, so 32-bit Wine cannot start natively"

echo disabled >"$folder/status"
expect "an enabled entry while binfmt_misc is off" "$kernel_status" "$kernel_answer"

[ "$failures" -eq 0 ]
