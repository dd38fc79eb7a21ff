#!/bin/sh
# umask_test.sh CPACK CPACK_CONFIG GENERATOR PATTERN
# Packs the package twice, under umask 022 and under umask 077: both must be
# the same bytes, and in the one packed under 077 every folder is 0755, every
# program (usr/bin/, .exe, the tarball's kelbo12) 0755 and every other file 0644.
set -eu
cpack=$1
config=$2
generator=$3
pattern=$4

. "$(dirname "$0")/package_test_lib.sh"

# One time for both packings, also where the sources are no git checkout.
SOURCE_DATE_EPOCH=1700000000
export SOURCE_DATE_EPOCH
(umask 022 && make_package "$cpack" "$config" "$generator" "$pattern" && mv "$package" "$work/022" &&
  basename "$package" >"$work/name")
(umask 077 && make_package "$cpack" "$config" "$generator" "$pattern" && mv "$package" "$work/077")

# mode NAME: the mode, as ls shows it, that NAME should have in the package
# (a folder's name ends in /).
mode() {
  case $1 in
    */) echo drwxr-xr-x ;;
    *usr/bin/* | *.exe | *-linux/kelbo12) echo -rwxr-xr-x ;;
    *) echo -rw-r--r-- ;;
  esac
}

case $generator in
  DEB) dpkg-deb -c "$work/077" | awk '{print $1, $NF}' >"$work/modes" ;;
  ZIP) unzip -Z "$work/077" | awk '/^[-d]/ {print $1, $NF}' >"$work/modes" ;;
  TGZ) tar -tvzf "$work/077" | awk '{print $1, $NF}' >"$work/modes" ;;
  RPM) rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$work/077" |
    awk '{print $1, $2 ($1 ~ /^d/ ? "/" : "")}' >"$work/modes" ;;
  *) fail "no way to list the modes of a $generator package" ;;
esac
[ -s "$work/modes" ] || fail "the $generator package lists no files"
wrong=""
while read -r actual name; do
  [ "$actual" = "$(mode "$name")" ] || wrong="$wrong $actual $name;"
done <"$work/modes"
[ -z "$wrong" ] || fail "packed under umask 077, these have the wrong modes:$wrong"

if ! cmp -s "$work/022" "$work/077"; then
  command -v diffoscope >/dev/null && diffoscope "$work/022" "$work/077" | head -n 20
  fail "the $generator package packed under umask 077 differs from the one packed under umask 022"
fi
echo "$(cat "$work/name"): the same bytes under umask 022 and 077, with folders and programs 0755 and other files 0644"
