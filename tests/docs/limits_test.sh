#!/bin/sh
# limits_test.sh SOURCE_DIR
# The README stays one that a newcomer reads from the top: at most 300 lines,
# the page's picture within the first 60, its Test section (from its heading
# to the next) at most 20; and each row of docs/testing.md's stage table fits
# in 200 characters, so that the table stays a map and the detail stays in
# the stages' sections.
set -eu
source=$1
readme=$source/README.md
testing=$source/docs/testing.md
failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

lines=$(wc -l <"$readme")
[ "$lines" -le 300 ] || fail "README.md has $lines lines, more than 300"

picture=$(grep -n -m 1 '^!\[.*\](docs/page-steps\.png)$' "$readme" | cut -d: -f1) || true
if [ -z "$picture" ]; then
  fail "README.md shows no docs/page-steps.png"
elif [ "$picture" -gt 60 ]; then
  fail "README.md shows the page's picture on line $picture, after line 60"
fi

# The Test section's lines, its heading among them; -1 where there is none.
test_lines=$(awk '/^## / { inside = ($0 == "## Test"); if (inside) found = 1 } inside { n++ } END { print found ? n : -1 }' "$readme")
if [ "$test_lines" -lt 0 ]; then
  fail "README.md has no Test section"
elif [ "$test_lines" -gt 20 ]; then
  fail "README.md's Test section has $test_lines lines, more than 20"
fi

# Lengths in bytes: the rows are ASCII, and a byte count is never under the characters'.
long_rows=$(LC_ALL=C awk '/^\| stage \|/ { table = 1 } table && !/^\|/ { exit } table && length($0) > 200 { print "line " NR ", " length($0) ": " substr($0, 1, 40) "..." }' "$testing")
rows=$(LC_ALL=C awk '/^\| stage \|/ { table = 1 } table && !/^\|/ { exit } table { n++ } END { print n + 0 }' "$testing")
[ "$rows" -gt 2 ] || fail "docs/testing.md has no stage table (a header | stage | ... and its rows)"
[ -z "$long_rows" ] || fail "docs/testing.md's stage table has rows longer than 200 characters:
$long_rows"

[ "$failures" -eq 0 ] || exit 1
echo "README.md: $lines lines, the picture on line $picture, the Test section $test_lines lines; the stage table's $((rows - 2)) rows within 200 characters"
