#!/bin/sh
# architectures_table_test.sh SOURCE_DIR
# The README's table of architectures has a row for each architecture in
# packaging/architectures.txt, and nothing else: its name, its processor,
# for each release that the table has a column for whether that release
# builds it, and RPM's name for it. The table has a column for every release
# in the list.
set -eu
source=$1
list=$source/scripts/architectures.sh
readme=$source/README.md

header=$(grep -m 1 '^| architecture | processor |' "$readme") || {
  echo "$readme has no table of architectures"
  exit 1
}
table_releases=$(printf '%s\n' "$header" | grep -o 'Debian [0-9]*' | sed 's/Debian //')
listed_releases=$(for arch in $("$list" all); do "$list" releases "$arch" | tr ',' '\n'; done | sort -n -u)
# words LINES: the lines on one line, a space between each.
words() {
  printf '%s' "$1" | tr '\n' ' '
}
if [ "$table_releases" != "$listed_releases" ]; then
  echo "the README's table has columns for Debian $(words "$table_releases"), the list names $(words "$listed_releases")"
  exit 1
fi

failures=0
# The table's rows: the lines after its header and the line under it, up to the first that is not a row.
rows=$(awk '/^\| architecture \| processor \|/ { table = 1; next } table && !/^\|/ { exit } table && !/^\|---/ { n++ } END { print n + 0 }' "$readme")
for arch in $("$list" all); do
  expected="| \`$arch\` | $("$list" processor "$arch") |"
  for release in $table_releases; do
    if "$list" releases "$arch" | tr ',' '\n' | grep -qx "$release"; then
      expected="$expected yes |"
    else
      expected="$expected no |"
    fi
  done
  expected="$expected \`$("$list" rpm "$arch")\` |"
  if ! grep -qF "$expected" "$readme"; then
    echo "the README has no row that begins $expected"
    failures=$((failures + 1))
  fi
done
count=$("$list" all | wc -l)
if [ "$rows" -ne "$count" ]; then
  echo "the README's table has $rows rows, the list $count architectures"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "the README's table has the $count architectures of Debian $(words "$table_releases")"
