#!/bin/sh
# early_end.sh CTEST_LOG ROW
# Whether the row failed as Wine's early end does and in no other way: its
# output in the log (CTest's, with --output-on-failure) carries the line that
# wine_run.sh or the process tests print when a program under Wine ended with
# status 1 before writing a byte of its own. Exits 0 if so, 1 if not.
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
