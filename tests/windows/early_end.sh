#!/bin/sh
# early_end.sh CTEST_LOG ROW
# Whether the row failed as Wine's early end does and in no other way: its
# output in the log (CTest's, with --output-on-failure) carries the line that
# wine_run.sh or the process tests print when a program under Wine ended with
# status 1 before writing a byte of its own. Exits 0 if so, 1 if not.
#
# What is known of the cause: three loops ran the executables side by side in
# one prefix, loading both cores, 2000 runs each of gcc's and clang's 64-bit
# .exe under wine64 and 400 of clang's 32-bit one emulated. Two ended early
# (gcc's 64-bit at the 1960th, clang's 32-bit at the 15th), about one in 2,200,
# as three in some four thousand before; each time standard error held only
# "wine client error:0: recvmsg: Connection reset by peer": Wine's process lost
# the prefix's Wine server before it ran the program's code, a fault of Wine
# under load, for either compiler and processor. That line counts as Wine's own.
set -eu
log=$1
row=$2
awk -v row="$row" '
  / Start +[0-9]+: / { inside = 0; next }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = ($4 == row); next }
  /^[0-9]+% tests passed/ { inside = 0 }
  inside && index($0, "Wine ended the program early:") == 1 { found = 1 }
  END { exit !found }
' "$log"
