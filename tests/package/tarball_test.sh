#!/bin/sh
# tarball_test.sh CPACK CPACK_CONFIG TRANSCRIPT SOURCE_DIR PAGE ARCHITECTURE [EMULATOR]
# Builds the tarball and the .deb from the musl build tree named by
# CPACK_CONFIG and checks the tarball: named kelbo12-VERSION-<rpm>-linux.tar.gz
# with RPM's name for ARCHITECTURE (Debian's), gzip's header without a name or
# a time, and one folder named like the file that holds kelbo12 (0755), its
# manual page, its README, the licence and the page (0644), in the order of
# their names, owned by 0 and 0 without names, all dated SOURCE_DATE_EPOCH.
# The program is the .deb's, byte for byte, and writes the transcript, under
# EMULATOR (QEMU's user mode) where given; the README is packaging/linux's,
# kelbo12.html is PAGE, the other files are the sources'.
set -eu
cpack=$1
config=$2
transcript=$3
source_dir=$4
page=$5
architecture=$6
emulator=${7:-}

. "$(dirname "$0")/package_test_lib.sh"

rpm_arch=$("$source_dir/scripts/architectures.sh" rpm "$architecture")
SOURCE_DATE_EPOCH=1700000000
export SOURCE_DATE_EPOCH
make_package "$cpack" "$config" DEB "*.deb"
deb=$package
make_package "$cpack" "$config" TGZ "*.tar.gz"
tarball=$package

top="kelbo12-$(dpkg-deb -f "$deb" Version)-$rpm_arch-linux"
[ "$(basename "$tarball")" = "$top.tar.gz" ] || fail "$(basename "$tarball") is not named $top.tar.gz"

# gzip's header: its magic, the method, then the flags (a stored name would be
# 08) and four bytes of modification time (none is 0).
header=$(od -An -tx1 -N8 "$tarball" | tr -s ' ' | sed 's/^ //')
[ "$header" = "1f 8b 08 00 00 00 00 00" ] || fail "gzip's header keeps a name or a time: $header"

# Without --numeric-owner, tar shows a name where the archive holds one.
when=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
TZ=UTC0 tar -tvzf "$tarball" --full-time >"$work/listing"
cat "$work/listing"
awk '{ print $1, $2, $4, $5, $6 }' "$work/listing" >"$work/entries"
expected=$(printf '%s\n' \
  "drwxr-xr-x 0/0 $when $top/" \
  "-rw-r--r-- 0/0 $when $top/LICENSE" \
  "-rw-r--r-- 0/0 $when $top/README.md" \
  "-rwxr-xr-x 0/0 $when $top/kelbo12" \
  "-rw-r--r-- 0/0 $when $top/kelbo12.1" \
  "-rw-r--r-- 0/0 $when $top/kelbo12.html")
[ "$(cat "$work/entries")" = "$expected" ] ||
  fail "expected, in this order, with these modes, owners and times: $expected"

mkdir "$work/unpacked" "$work/deb"
tar -xzf "$tarball" -C "$work/unpacked"
dpkg-deb -x "$deb" "$work/deb"
folder=$work/unpacked/$top
cmp "$folder/kelbo12" "$work/deb/usr/bin/kelbo12" || fail "kelbo12 is not the program the .deb ships"
for file in man/kelbo12.1 packaging/linux/README.md LICENSE; do
  cmp "$folder/$(basename "$file")" "$source_dir/$file" || fail "$(basename "$file") is not $file"
done
cmp "$folder/kelbo12.html" "$page" || fail "kelbo12.html is not $page"

writes_the_transcript "kelbo12 from the tarball" "$folder/kelbo12" "$transcript" "$emulator"
echo "$(basename "$tarball"): $top/ holds the .deb's kelbo12, which writes the transcript, its manual page, README.md, LICENSE and kelbo12.html"
