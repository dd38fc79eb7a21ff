#!/bin/sh
# deb_test.sh CPACK CPACK_CONFIG TRANSCRIPT MANUAL_PAGE STATIC [PAGE]
# Builds the Debian package, unpacks it as dpkg would install it, and runs the
# installed program. Where the tree was handed PAGE, the package carries it as
# /usr/share/doc/kelbo12/kelbo12.html.
set -eu
cpack=$1
config=$2
transcript=$3
manual_page=$4
static=$5
page=${6:-}

. "$(dirname "$0")/package_test_lib.sh"

make_package "$cpack" "$config" DEB "*.deb"
deb=$package

[ "$(dpkg-deb -f "$deb" Package)" = kelbo12 ] || fail "package name is not kelbo12"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture is not this machine's"

# The program, its manual page and Debian's files about the package, with
# the folders above them; the lintian override only where the program is
# static, the page only where the tree was handed one.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sort)
override=""
if [ "$static" = ON ]; then
  override="./usr/share/lintian/ ./usr/share/lintian/overrides/ ./usr/share/lintian/overrides/kelbo12"
fi
# shellcheck disable=SC2086 # the override's paths are split on purpose
expected=$(printf '%s\n' ./usr/ ./usr/bin/ ./usr/bin/kelbo12 \
  ./usr/share/ ./usr/share/doc/ ./usr/share/doc/kelbo12/ \
  ./usr/share/doc/kelbo12/changelog.gz ./usr/share/doc/kelbo12/copyright \
  ${page:+./usr/share/doc/kelbo12/kelbo12.html} \
  ./usr/share/man/ ./usr/share/man/man1/ ./usr/share/man/man1/kelbo12.1.gz $override | sort)
[ "$contents" = "$expected" ] || fail "unexpected contents: $contents"

dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/man/man1/kelbo12.1.gz" | cmp -s - "$manual_page" || fail "the packaged manual page is not man/kelbo12.1"
[ -z "$page" ] || cmp "$work/root/usr/share/doc/kelbo12/kelbo12.html" "$page" || fail "the packaged page is not $page"
version=$(dpkg-deb -f "$deb" Version)
zcat "$work/root/usr/share/doc/kelbo12/changelog.gz" | head -n 1 | grep -q "^kelbo12 ($version) " ||
  fail "the changelog's latest entry is not for version $version"
program="$work/root/usr/bin/kelbo12"
[ -x "$program" ] || fail "usr/bin/kelbo12 is not executable"

status=0
"$program" >"$work/out.txt" 2>"$work/err.txt" </dev/null || status=$?
[ "$status" -eq 0 ] || fail "installed kelbo12 ended with status $status"
[ ! -s "$work/err.txt" ] || fail "installed kelbo12 wrote on standard error: $(cat "$work/err.txt")"
cmp "$work/out.txt" "$transcript" || fail "installed kelbo12 did not write the transcript"
echo "$(basename "$deb"): installs usr/bin/kelbo12, which writes the transcript and ends with status 0"
