#!/bin/sh
# readme_report_test.sh PROGRAM README
# The README's example of a failure report is what the program writes.
set -eu
program=$1
readme=$2

# Standard error is read through the pipe, standard output goes to the full device.
status=0
errors=$("$program" 2>&1 >/dev/full </dev/null) || status=$?
[ "$status" -ne 0 ] || { echo "$program ended with status 0 on /dev/full" >&2; exit 1; }
report=$(printf '%s\n' "$errors" | sed -n 2p)
[ -n "$report" ] || { echo "$program wrote no report on /dev/full" >&2; exit 1; }
grep -qxF "$report" "$readme" || { echo "$readme does not show the report the program writes: $report" >&2; exit 1; }
echo "$readme shows the program's report: $report"
