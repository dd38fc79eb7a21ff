#!/bin/sh
# unpack_release.sh RELEASE FOLDER
# Takes each program out of the release in RELEASE (scripts/release.sh), once
# its SHA256SUMS holds, so that the tests run the bytes that users get:
#   FOLDER/linux-<arch>/kelbo12       from each kelbo12_<version>_<arch>.deb
#   FOLDER/windows/x86/kelbo12.exe    from the Windows zip, and x64 beside it
#   FOLDER/wasm32-wasi/kelbo12.wasm   the released module
#   FOLDER/wasm32-wasi/kelbo12.html   the released page
set -eu
release=$1
out=$2

fail() {
  echo "unpack_release.sh: $*" >&2
  exit 1
}

[ -f "$release/SHA256SUMS" ] || fail "$release has no SHA256SUMS"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "$release does not match its SHA256SUMS"
rm -rf "$out"
mkdir -p "$out"

# one PATTERN: the one file of the release that PATTERN matches.
one() {
  # shellcheck disable=SC2086 # the pattern is expanded on purpose
  set -- "$release"/$1
  { [ $# -eq 1 ] && [ -f "$1" ]; } || fail "expected one file for $1 in $release"
  echo "$1"
}

# taken NAME ASSET: says what was taken from which asset, with its SHA-256.
taken() {
  echo "  $(sha256sum <"$out/$1" | cut -d' ' -f1)  $1, from $(basename "$2")"
}

echo "the programs that the tests run, taken out of the release:"
debs=0
for deb in "$release"/kelbo12_*.deb; do
  [ -f "$deb" ] || continue
  arch=$(dpkg-deb -f "$deb" Architecture)
  mkdir -p "$out/linux-$arch"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/kelbo12 >"$out/linux-$arch/kelbo12" ||
    fail "$deb holds no usr/bin/kelbo12"
  chmod 0755 "$out/linux-$arch/kelbo12"
  taken "linux-$arch/kelbo12" "$deb"
  debs=$((debs + 1))
done
[ "$debs" -gt 0 ] || fail "$release holds no .deb"

zip=$(one "kelbo12-*-windows.zip")
top=$(basename "$zip" .zip)
mkdir -p "$out/windows"
for bits in x86 x64; do
  mkdir -p "$out/windows/$bits"
  unzip -p "$zip" "$top/$bits/kelbo12.exe" >"$out/windows/$bits/kelbo12.exe" || fail "$zip holds no $bits/kelbo12.exe"
  chmod 0755 "$out/windows/$bits/kelbo12.exe"
  taken "windows/$bits/kelbo12.exe" "$zip"
done

mkdir -p "$out/wasm32-wasi"
module=$(one "kelbo12-*-wasm32-wasi.wasm")
page=$(one "kelbo12-*.html")
cp "$module" "$out/wasm32-wasi/kelbo12.wasm"
taken wasm32-wasi/kelbo12.wasm "$module"
cp "$page" "$out/wasm32-wasi/kelbo12.html"
taken wasm32-wasi/kelbo12.html "$page"
echo "the release's programs, unpacked in $out: $debs Linux, 2 Windows, the module and the page"
