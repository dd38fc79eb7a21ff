#!/bin/sh
# rpm_install_test.sh dnf|zypper CPACK CPACK_CONFIG TRANSCRIPT SOURCE_DIR ARCHITECTURE [EMULATOR]
# Installs the .rpm of the musl build tree named by CPACK_CONFIG the way the
# README tells Fedora, RHEL and openSUSE users to, with dnf or with zypper,
# into a root of its own with no repository and no network: the root holds
# only a package that owns the system's folders, as every RPM system has one
# (filesystem on Fedora and openSUSE). Installed, kelbo12 is the one package
# of that name, version and RPM's name for ARCHITECTURE (Debian's), with its
# program, manual page and licence on disk as rpm lists them, owned by root
# with fixed modes, and rpm --verify finds them unchanged; the program, run
# under EMULATOR (QEMU's user mode) where given, writes the transcript with
# status 0, and on /dev/full reports the device error with status 1. Removed
# with the same tool, it is no longer installed, and every path of the root
# is as it was before, with its type, mode and owner (what the tools' own
# database, caches and logs hold aside).
#
# For another processor than this machine's, dnf is told its architecture
# with --forcearch, and zypper with the arch setting of a zypp.conf that
# ZYPP_CONF names. What the tool prints is kept, and shown when the test fails.
# dnf and zypper install into a root only as root: run otherwise, the test is
# skipped.
#
# Notes from running it (dnf 4.14.0, zypper 1.14.42 with libzypp 17.25.7 on
# Debian 12; dnf 4.23.0, zypper 1.14.89 with libzypp 17.36.7 on Debian 13):
# - Without the folders' package, zypper remove removes kelbo12 and then fails
#   with status 8, "Failed to cache rpm database (1)": libsolv's rpmdb2solv
#   (0.7.23, 0.7.32) ends with status 1 and "no error" on a database emptied
#   since its cache, wherever the database is. Without --releasever, dnf says
#   "Unable to detect release version" on standard error.
# - Without --forcearch dnf refuses another processor's package ("does not have
#   a compatible architecture") and takes only names of its own list (4.23.0
#   all ten, riscv64 among them); zypper takes any arch silently (all ten are
#   among libzypp 17.25's).
# - zypper says on standard output, which is not judged: on Debian 12 only,
#   under "Additional rpm output", "rpm: RPM should not be used directly install
#   RPM packages, use Alien instead!" and "However assuming you know what you
#   are doing...", as zypper 1.14.42 runs Debian's rpm command, which says so at
#   every install and removal (README.Debian; --force-debian, which zypper does
#   not pass, would silence it), where 1.14.89 uses rpm's library; "Package is
#   not signed!" ("Package header is not signed!" on Debian 13), which
#   --allow-unsigned-rpm accepts; and that a package "had to be excluded from
#   file conflicts check because it is not yet download", as zypper checks
#   conflicts before it fetches, even a local file (not with --download-in-advance).
set -eu
tool=$1
cpack=$2
config=$3
transcript=$4
source_dir=$5
architecture=$6
emulator=${7:-}

. "$(dirname "$0")/package_test_lib.sh"

case $tool in
  dnf | zypper) ;;
  *) fail "no tool $tool: dnf or zypper" ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: $tool installs into a root only as root"
  exit 77
fi
for command in "$tool" rpm rpmbuild unshare; do
  command -v "$command" >/dev/null || fail "$command is not installed (scripts/install-deps.sh --test installs it)"
done
rpm_arch=$("$source_dir/scripts/architectures.sh" rpm "$architecture")
native=no
[ "$architecture" != "$(dpkg --print-architecture)" ] || native=yes

SOURCE_DATE_EPOCH=1700000000
export SOURCE_DATE_EPOCH
make_package "$cpack" "$config" RPM "*.rpm"
rpm_file=$package
name=$(basename "$rpm_file")

# What the tool prints, step by step, shown with any failure from here on.
log=$work/$tool.log
fail() {
  if [ -s "$log" ]; then
    echo "what $tool and rpm printed:"
    cat "$log"
  fi >&2
  echo "$*" >&2
  exit 1
}

# rpm, dnf and zypper (and zypper's rpmdb2solv) find the package database
# through rpm's macro %_dbpath, which Debian's rpm sets to ~/.rpmdb, a
# database of each user's own: in the root, that would be the database of
# whoever runs the test. They run with a home of their own, whose .rpmmacros
# puts it where Fedora and openSUSE keep it, so that all of them agree on
# one database whoever runs them, and the root looks like those systems'.
# Nothing else runs with that home: rpm on this machine keeps its own.
# Debian 13's rpm also loads its unshare plugin at every install and
# removal, to give each scriptlet a /tmp and a /home of its own, which it
# cannot do inside a root, and says so on standard error ("private mounts in
# chroot not implemented"): it is left out, and neither package has a
# scriptlet.
tools_home=$work/home
mkdir "$tools_home"
printf '%s\n' '%_dbpath /usr/lib/sysimage/rpm' '%__transaction_unshare %{nil}' >"$tools_home/.rpmmacros"
root=$work/root
mkdir "$root"

# in_root STEP COMMAND...: runs COMMAND with the tools' home and without a
# network (a network namespace of its own, with no interface up), its output
# added to the log under STEP, what it writes on standard error after the
# rest; fails with the log when it fails or writes anything on standard
# error, where both tools put their errors and warnings (zypper its notes on
# standard output, with the rest of what it tells).
in_root() {
  step=$1
  shift
  echo "--- $step: $*" >>"$log"
  status=0
  HOME=$tools_home unshare --net "$@" >>"$log" 2>"$work/stderr" || status=$?
  if [ -s "$work/stderr" ]; then
    echo "--- $step: on standard error" >>"$log"
    cat "$work/stderr" >>"$log"
  fi
  [ "$status" -eq 0 ] || fail "$step: $1 ended with status $status"
  [ ! -s "$work/stderr" ] || fail "$step: $1 wrote on standard error"
}

# Each tool as a user runs it on the system it is installed on, here told
# the root and, where the package is for another processor than this
# machine's, that processor's architecture. dnf reads no repository from the
# root or from this machine, and is told a release, which it reads on those
# systems from the package that names the release, and which only a
# repository's address would use.
forcearch=""
[ "$native" = yes ] || forcearch=$rpm_arch
# libzypp's own log goes with the test, not to this machine's /var/log/zypper.log.
ZYPP_LOGFILE=$work/libzypp.log
export ZYPP_LOGFILE
if [ "$native" = no ]; then
  printf '[main]\narch = %s\n' "$rpm_arch" >"$work/zypp.conf"
  ZYPP_CONF=$work/zypp.conf
  export ZYPP_CONF
fi
# with_tool STEP install|remove PACKAGE
with_tool() {
  case $tool in
    dnf)
      in_root "$1" dnf -y --installroot="$root" --setopt=reposdir=/dev/null --releasever=40 \
        ${forcearch:+"--forcearch=$forcearch"} "$2" "$3"
      ;;
    zypper)
      # zypper is told that the package is unsigned, as the README tells users.
      if [ "$2" = install ]; then
        in_root "$1" zypper --root "$root" --non-interactive install --allow-unsigned-rpm "$3"
      else
        in_root "$1" zypper --root "$root" --non-interactive remove "$3"
      fi
      ;;
  esac
}

# The folders that the system's packages own and kelbo12 puts its files in:
# without their owner, rpm makes them for kelbo12 and leaves them behind, and
# a root whose database holds no package once kelbo12 is gone is one that
# zypper cannot read (libsolv's rpmdb2solv fails on a database emptied since
# its cache of it). noarch, so the same for every architecture.
cat >"$work/system-folders.rpmbuild" <<'EOF'
Name: system-folders
Version: 1
Release: 1
Summary: The system's folders that kelbo12 puts its files in
License: MIT
BuildArch: noarch
%define __os_install_post %{nil}

%description
Owns the folders that an RPM system's filesystem package owns and kelbo12
puts its files in.

%install
mkdir -p %{buildroot}/usr/bin %{buildroot}/usr/share/doc %{buildroot}/usr/share/man/man1 %{buildroot}/usr/share/licenses

%files
%dir /usr
%dir /usr/bin
%dir /usr/share
%dir /usr/share/doc
%dir /usr/share/man
%dir /usr/share/man/man1
%dir /usr/share/licenses
EOF
rpmbuild -bb --quiet --define "_topdir $work/rpmbuild" "$work/system-folders.rpmbuild" >"$work/rpmbuild.log" 2>&1 ||
  { cat "$work/rpmbuild.log" >&2; fail "rpmbuild could not make the package of the system's folders"; }
with_tool "the system's folders" install "$work/rpmbuild/RPMS/noarch/system-folders-1-1.noarch.rpm"

# Every path of the root with its type, mode and owner, but for the tools' own
# database, caches, logs and lock.
listing() {
  (cd "$root" && find . -printf '%y %m %u %g %p\n') | LC_ALL=C sort
}
listing >"$work/before"

# The README's command, in the package's folder.
(cd "$(dirname "$rpm_file")" && with_tool "install $name" install "./$name")

# The file is named NAME-VERSION-RELEASE.ARCH.rpm (rpm_test.sh checks it).
case $name in
  kelbo12-*."$rpm_arch".rpm) ;;
  *) fail "$name is no kelbo12 package for $rpm_arch" ;;
esac
in_root "query" rpm --root "$root" -q kelbo12
installed=$(HOME=$tools_home rpm --root "$root" -q kelbo12)
[ "$installed" = "${name%.rpm}" ] || fail "installed: $installed, not ${name%.rpm}"

# The files as rpm lists them, and as they are on disk.
HOME=$tools_home rpm --root "$root" -q --qf '[%{FILEMODES:perms} %{FILEUSERNAME} %{FILEGROUPNAME} %{FILENAMES}\n]' kelbo12 >"$work/files"
cat "$work/files"
expected=$(printf '%s\n' \
  "-rwxr-xr-x root root /usr/bin/kelbo12" \
  "drwxr-xr-x root root /usr/share/doc/kelbo12" \
  "-rw-r--r-- root root /usr/share/doc/kelbo12/kelbo12.html" \
  "drwxr-xr-x root root /usr/share/licenses/kelbo12" \
  "-rw-r--r-- root root /usr/share/licenses/kelbo12/LICENSE" \
  "-rw-r--r-- root root /usr/share/man/man1/kelbo12.1.gz")
[ "$(cat "$work/files")" = "$expected" ] || fail "rpm lists other files, modes or owners than: $expected"
while read -r mode user group path; do
  on_disk=$(stat -c '%A %U %G' "$root$path")
  [ "$on_disk" = "$mode $user $group" ] || fail "$path is $on_disk on disk, not $mode $user $group"
done <"$work/files"
in_root "verify" rpm --root "$root" --verify kelbo12

program=$root/usr/bin/kelbo12
writes_the_transcript "kelbo12 installed with $tool" "$program" "$transcript" "$emulator"
# The first write is refused: the report names the place where the writer
# raises the device error for a refused text.
line=$(awk '/void text_refused\(\)/ { found = 1 } found && /raise_here\(failure_kind::device_error\)/ { print NR; exit }' \
  "$source_dir/console/writer.cpp")
[ -n "$line" ] || fail "console/writer.cpp: no device error raised in text_refused()"
printf '\nraised QOR.IO_EXCEPTIONS.DEVICE_ERROR : writer:%s\n' "$line" >"$work/expected-report"
status=0
${emulator:-} "$program" >/dev/full 2>"$work/report" </dev/null || status=$?
[ "$status" -eq 1 ] || fail "kelbo12 installed with $tool ended with status $status on /dev/full, not 1"
cmp -s "$work/report" "$work/expected-report" ||
  fail "kelbo12 installed with $tool reported on /dev/full: $(cat "$work/report")
instead of: $(cat "$work/expected-report")"

with_tool "remove kelbo12" remove kelbo12
if HOME=$tools_home rpm --root "$root" -q kelbo12 >"$work/query-after" 2>&1; then
  fail "kelbo12 is still installed after $tool removed it: $(cat "$work/query-after")"
fi
listing >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the root is not as it was before kelbo12 was installed"
leftovers=$(find "$root" -name '*kelbo12*')
[ -z "$leftovers" ] || fail "left behind: $leftovers"
echo "$name: installed with $tool$( [ "$native" = yes ] || echo " for $rpm_arch"), run, queried and removed, leaving nothing behind"
