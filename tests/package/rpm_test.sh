#!/bin/sh
# rpm_test.sh CPACK CPACK_CONFIG TRANSCRIPT SOURCE_DIR PAGE ARCHITECTURE [EMULATOR]
# Builds the .rpm and the .deb from the musl build tree named by CPACK_CONFIG
# and checks the .rpm as rpm shows it: named in RPM's form for ARCHITECTURE
# (Debian's name) as packaging/architectures.txt translates it, with the
# .deb's summary, description and maintainer, the MIT licence, a URL, the
# build's time and a fixed build host, no dependency, and exactly the program,
# its compressed manual page, the licence and the page (PAGE, marked as
# documentation), owned by root with fixed modes, none of the system's
# folders among them. Unpacked with rpm2cpio and cpio,
# the program is the .deb's, byte for byte, and writes the transcript, under
# EMULATOR (QEMU's user mode) where given.
set -eu
cpack=$1
config=$2
transcript=$3
source_dir=$4
page=$5
architecture=$6
emulator=${7:-}

. "$(dirname "$0")/package_test_lib.sh"

for tool in rpmbuild rpm rpm2cpio cpio; do
  command -v $tool >/dev/null || fail "$tool is not installed (scripts/install-deps.sh --test installs it)"
done
rpm_arch=$("$source_dir/scripts/architectures.sh" rpm "$architecture")

# The package's time, also where the sources are no git checkout: a day after
# now, later than every file of the build, which must carry it all the same,
# as a fresh build of a later commit would.
SOURCE_DATE_EPOCH=$(($(date +%s) + 86400))
export SOURCE_DATE_EPOCH
make_package "$cpack" "$config" DEB "*.deb"
deb=$package
make_package "$cpack" "$config" RPM "*.rpm"
rpm=$package

query() {
  rpm -qp --qf "$1" "$rpm"
}
[ "$(query '%{ARCH}')" = "$rpm_arch" ] || fail "the package is for $(query '%{ARCH}'), not $rpm_arch"
version=$(dpkg-deb -f "$deb" Version)
expected_name="kelbo12-$version-1.$rpm_arch.rpm"
[ "$(basename "$rpm")" = "$expected_name" ] || fail "$(basename "$rpm") is not named $expected_name"
[ "$(query '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm')" = "$expected_name" ] ||
  fail "the package calls itself $(query '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm'), not $expected_name"

# What rpm -qpi shows, against the .deb's own fields.
rpm -qpi "$rpm" >"$work/info.txt"
cat "$work/info.txt"
field() {
  sed -n "s/^$1 *: //p" "$work/info.txt"
}
[ "$(field License)" = MIT ] || fail "License is '$(field License)', not MIT"
case $(field URL) in
  http://?* | https://?*) ;;
  *) fail "URL is '$(field URL)', no web address" ;;
esac
# Read whole: a reader that stops early ends dpkg-deb before it removes its
# temporary folder.
dpkg-deb -f "$deb" Description >"$work/description-field"
summary=$(sed -n 1p "$work/description-field")
[ "$(field Summary)" = "$summary" ] || fail "Summary is '$(field Summary)', not the .deb's '$summary'"
# The .deb's long description is indented by one space, with " ." for an empty line.
sed -e 1d -e 's/^ //' -e 's/^\.$//' "$work/description-field" >"$work/deb-description"
query '%{DESCRIPTION}\n' >"$work/rpm-description"
cmp -s "$work/deb-description" "$work/rpm-description" ||
  fail "the description is not the .deb's: $(cat "$work/rpm-description")"
[ "$(field Packager)" = "$(dpkg-deb -f "$deb" Maintainer)" ] ||
  fail "Packager is '$(field Packager)', not the .deb's maintainer $(dpkg-deb -f "$deb" Maintainer)"
[ "$(query '%{BUILDTIME}')" = "$SOURCE_DATE_EPOCH" ] ||
  fail "the build time is $(query '%{BUILDTIME}'), not SOURCE_DATE_EPOCH, $SOURCE_DATE_EPOCH"
[ "$(field 'Build Host')" = reproducible ] || fail "the build host is '$(field 'Build Host')', not a fixed name"
[ "$(query '%{CHANGELOGNAME}')" = "$(dpkg-deb -f "$deb" Maintainer) - $version-1" ] ||
  fail "the latest changelog entry is '$(query '%{CHANGELOGNAME}')', not the maintainer's for $version-1"
requires=$(rpm -qpR "$rpm" | grep -v '^rpmlib(' || true)
[ -z "$requires" ] || fail "a static kelbo12 should require nothing: $requires"

# Every file and folder with its mode, owner, group and time, and the licence marked as such.
query '[%{FILEMODES:perms} %{FILEUSERNAME} %{FILEGROUPNAME} %{FILEMTIMES} %{FILEFLAGS:fflags} %{FILENAMES}\n]' >"$work/files"
cat "$work/files"
expected=$(printf '%s\n' \
  "-rwxr-xr-x root root /usr/bin/kelbo12" \
  "drwxr-xr-x root root /usr/share/doc/kelbo12" \
  "-rw-r--r-- root root d /usr/share/doc/kelbo12/kelbo12.html" \
  "drwxr-xr-x root root /usr/share/licenses/kelbo12" \
  "-rw-r--r-- root root l /usr/share/licenses/kelbo12/LICENSE" \
  "-rw-r--r-- root root d /usr/share/man/man1/kelbo12.1.gz")
[ "$(awk '{ $4 = ""; print }' "$work/files" | tr -s ' ')" = "$expected" ] || fail "unexpected files, modes or owners"
[ "$(rpm -qpl "$rpm")" = "$(echo "$expected" | awk '{ print $NF }')" ] || fail "rpm -qpl lists: $(rpm -qpl "$rpm")"
awk -v time="$SOURCE_DATE_EPOCH" '$4 != time { bad = 1; print $NF " is dated " $4 } END { exit bad }' "$work/files" ||
  fail "files are not dated SOURCE_DATE_EPOCH, $SOURCE_DATE_EPOCH"

mkdir "$work/root" "$work/deb"
(cd "$work/root" && rpm2cpio "$rpm" | cpio -idm --quiet) || fail "rpm2cpio and cpio cannot unpack the package"
dpkg-deb -x "$deb" "$work/deb"
program="$work/root/usr/bin/kelbo12"
cmp "$program" "$work/deb/usr/bin/kelbo12" || fail "usr/bin/kelbo12 is not the program the .deb ships"
zcat "$work/root/usr/share/man/man1/kelbo12.1.gz" | cmp -s - "$source_dir/man/kelbo12.1" ||
  fail "the packaged manual page is not man/kelbo12.1"
cmp "$work/root/usr/share/licenses/kelbo12/LICENSE" "$source_dir/LICENSE" || fail "the licence is not LICENSE"
cmp "$work/root/usr/share/doc/kelbo12/kelbo12.html" "$page" || fail "the packaged page is not $page"

writes_the_transcript "kelbo12 from the .rpm" "$program" "$transcript" "$emulator"
echo "$(basename "$rpm"): the .deb's kelbo12, which writes the transcript, its manual page, licence and page"
