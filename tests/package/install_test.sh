#!/bin/sh
# install_test.sh files|manual CMAKE BUILD_DIR VERSION
# files: `cmake --install` with a prefix puts the program and its manual page
# there, and nothing else, with modes 0755 and 0644 even under umask 077 (the
# folders it makes follow the umask: they are the user's).
# manual: the installed manual page renders without a warning, and shows the
# transcript, the version and the failure report as the installed program has them.
set -eu
mode=$1
cmake=$2
build=$3
version=$4

if [ "$mode" = manual ] && ! command -v man >/dev/null 2>&1; then
  echo "skipped: man (from man-db) is not installed, so the page cannot be rendered"
  exit 77
fi

. "$(dirname "$0")/package_test_lib.sh"

prefix="$work/prefix"
(umask 077 && "$cmake" --install "$build" --prefix "$prefix") >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
program="$prefix/bin/kelbo12"
page="$prefix/share/man/man1/kelbo12.1"

if [ "$mode" = files ]; then
  files=$(cd "$prefix" && find . -type f | sort)
  expected=$(printf '%s\n' ./bin/kelbo12 ./share/man/man1/kelbo12.1)
  [ "$files" = "$expected" ] || fail "unexpected files installed: $files"
  modes=$(stat -c '%a %n' "$program" "$page")
  [ "$modes" = "$(printf '755 %s\n644 %s' "$program" "$page")" ] || fail "installed under umask 077: $modes"
  echo "cmake --install under umask 077: bin/kelbo12 (0755) and share/man/man1/kelbo12.1 (0644)"
  exit 0
fi

# As a reader would get it, and as lintian renders it.
man --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings.txt"
[ ! -s "$work/warnings.txt" ] || fail "man --warnings: $(cat "$work/warnings.txt")"
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null 2>"$work/warnings.txt"
[ ! -s "$work/warnings.txt" ] || fail "man --warnings -E UTF-8: $(cat "$work/warnings.txt")"

"$program" >"$work/transcript.txt" 2>/dev/null </dev/null || fail "installed kelbo12 failed"
"$program" >/dev/full 2>"$work/report.txt" </dev/null && fail "installed kelbo12 ended with status 0 on /dev/full"

# Each line of the rendered example is the transcript's line behind the
# example's indentation, spaces and all.
first=$(head -n 1 "$work/transcript.txt")
indent=$(sed -n "s/^\\( *\\)$first\$/\\1/p" "$work/page.txt" | head -n 1)
grep -qx " *$first" "$work/page.txt" || fail "the page does not show the transcript's first line"
grep -A 10 -x "$indent$first" "$work/page.txt" | sed "s/^$indent//" >"$work/shown.txt"
cmp -s "$work/shown.txt" "$work/transcript.txt" || {
  diff "$work/transcript.txt" "$work/shown.txt" >&2 || true
  fail "the page's transcript differs from the program's"
}

report=$(sed -n 2p "$work/report.txt")
grep -qx " *$report" "$work/page.txt" || fail "the page's example does not show the report: $report"
for name in CONSTRAINT_ERROR STORAGE_ERROR QOR.IO_EXCEPTIONS.DEVICE_ERROR PROGRAM_ERROR; do
  grep -qx " *$name" "$work/page.txt" || fail "the page does not describe $name"
done
tail -n 1 "$work/page.txt" | grep -q "^kelbo12 $version " || fail "the page is not that of version $version"
echo "kelbo12.1 renders without warnings and shows the program's transcript and report ($report)"
