#!/bin/sh
# release_documents_test.sh SOURCE_DIR RELEASE
# Every asset of the release in RELEASE (scripts/release.sh) that a person
# unpacks or installs carries the release's page, kelbo12-VERSION.html, byte
# for byte: the Windows zip and each tarball as kelbo12.html in their folder,
# each .deb and .rpm as /usr/share/doc/kelbo12/kelbo12.html, which the .rpm
# marks as documentation and the .deb's manual page names. And the README of each archive works there: every
# relative link and image in it leads to a file or folder that the archive
# holds, as tests/docs/links_test.sh finds them, run in the unpacked archive.
set -eu
source_dir=$1
release=$(cd "$2" && pwd)

. "$(dirname "$0")/package_test_lib.sh"

[ -f "$release/SHA256SUMS" ] || fail "$release holds no release (no SHA256SUMS)"
set -- "$release"/kelbo12-*.html
{ [ $# -eq 1 ] && [ -f "$1" ]; } || fail "expected one page, kelbo12-VERSION.html, in $release: $*"
page=$1

# archive NAME FOLDER: the archive unpacked in FOLDER holds the page and a README whose links resolve there.
archive() {
  cmp "$2/kelbo12.html" "$page" || fail "$1: kelbo12.html is not $(basename "$page")"
  "$source_dir/tests/docs/links_test.sh" "$2" README.md >"$work/links.log" 2>&1 ||
    fail "$1: $(cat "$work/links.log")"
  echo "$1: $(cat "$work/links.log")"
}

archives=0
for zip in "$release"/kelbo12-*-windows.zip; do
  [ -f "$zip" ] || continue
  unzip -Z1 "$zip"
  mkdir "$work/zip"
  unzip -q "$zip" -d "$work/zip"
  archive "$(basename "$zip")" "$work/zip/$(basename "$zip" .zip)"
  archives=$((archives + 1))
done
for tarball in "$release"/kelbo12-*-linux.tar.gz; do
  [ -f "$tarball" ] || continue
  tar -tzf "$tarball"
  folder=$work/tarball/$(basename "$tarball" .tar.gz)
  mkdir -p "$work/tarball"
  tar -xzf "$tarball" -C "$work/tarball"
  archive "$(basename "$tarball")" "$folder"
  rm -rf "$work/tarball"
  archives=$((archives + 1))
done

packages=0
for deb in "$release"/kelbo12_*.deb; do
  [ -f "$deb" ] || continue
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/kelbo12/kelbo12.html >"$work/page.html" ||
    fail "$(basename "$deb") installs no /usr/share/doc/kelbo12/kelbo12.html"
  cmp "$work/page.html" "$page" || fail "$(basename "$deb"): its kelbo12.html is not $(basename "$page")"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/kelbo12.1.gz | gzip -dc |
    grep -qxF '.I /usr/share/doc/kelbo12/kelbo12.html' ||
    fail "$(basename "$deb"): its manual page does not say where the page is installed"
  packages=$((packages + 1))
done
for rpm in "$release"/kelbo12-*.rpm; do
  [ -f "$rpm" ] || continue
  rpm -qpd "$rpm" | grep -qx /usr/share/doc/kelbo12/kelbo12.html ||
    fail "$(basename "$rpm") installs no /usr/share/doc/kelbo12/kelbo12.html as documentation: $(rpm -qpd "$rpm")"
  mkdir "$work/rpm"
  (cd "$work/rpm" && rpm2cpio "$rpm" | cpio -idm --quiet ./usr/share/doc/kelbo12/kelbo12.html) ||
    fail "rpm2cpio and cpio cannot unpack $(basename "$rpm")"
  cmp "$work/rpm/usr/share/doc/kelbo12/kelbo12.html" "$page" ||
    fail "$(basename "$rpm"): its kelbo12.html is not $(basename "$page")"
  rm -rf "$work/rpm"
  packages=$((packages + 1))
done
[ "$archives" -gt 1 ] || fail "$release holds $archives archives, not the zip and a tarball at least"
[ "$packages" -gt 1 ] || fail "$release holds $packages packages, not a .deb and an .rpm at least"
echo "$archives archives and $packages packages carry $(basename "$page"); each archive's README links only inside it"
