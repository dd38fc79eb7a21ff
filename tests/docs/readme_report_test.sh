#!/bin/sh
# readme_report_test.sh PROGRAM README
# The README's example of a failure report is what the program writes.
set -eu
program=$1
readme=$2

if "$program" >/dev/full 2>"${TMPDIR:-/tmp}/kelbo12-readme-report.$$" </dev/null; then
  rm -f "${TMPDIR:-/tmp}/kelbo12-readme-report.$$"
  echo "$program ended with status 0 on /dev/full" >&2
  exit 1
fi
report=$(sed -n 2p "${TMPDIR:-/tmp}/kelbo12-readme-report.$$")
rm -f "${TMPDIR:-/tmp}/kelbo12-readme-report.$$"
[ -n "$report" ] || { echo "$program wrote no report on /dev/full" >&2; exit 1; }
grep -qxF "$report" "$readme" || { echo "$readme does not show the report the program writes: $report" >&2; exit 1; }
echo "$readme shows the program's report: $report"
