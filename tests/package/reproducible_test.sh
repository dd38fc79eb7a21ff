#!/usr/bin/env bash
# reproducible_test.sh REPOSITORY WORK_DIR [READY]
# Builds the release (tests/package/release_build.sh) of REPOSITORY's
# committed HEAD (changes not committed there are not part of it) under
# reprotest, in a build that varies at once everything reprotest can vary on
# this machine (the build's folder, environment, PATH, file order through
# disorderfs, HOME, kernel version, locale, number of CPUs, time through
# faketime, time zone, umask, user and group, address-space layout, host and
# domain name), and compares it with a control build. Each variation that this
# machine cannot apply is left out with its reason.
#
# With READY, the control build is the test run's own: the release and the
# programs that the run built in REPOSITORY and tested, taken once the file
# READY exists (scripts/test.sh makes it when its release is made), so that
# each of them is built once on each side. Against that build, the varied one
# runs on one CPU and without address-space layout randomization where the
# run had more and had it. Without READY, reprotest builds a control build
# too, from the same commit.
#
# Every asset of the release (the .deb, .rpm and tarball of each architecture,
# the Windows zip, the module and the page), SHA256SUMS and the six
# executables (the musl release, the glibc build, both .exe files and clang's
# two, which are not released) must come out byte for byte the same, with no
# build folder's path inside (tests/package/compare_builds.sh); on a
# difference, diffoscope's summary says what differs.
# Run as root: the varied build runs as a user of its own, made here.
#
# Each variation is probed below the way reprotest will use it (a disorderfs
# mount under /tmp ended with fusermount -u, which needs /etc/mtab; the UTS
# namespace through sudo unshare --uts=FILE and nsenter; sudo -u's own output
# alone), and what reprotest 0.7.23 needs is set up and put back at the end:
# sudo's secure_path lifted for root, /dev/fuse opened to all where no udev
# made it 0666, and a sudo ahead on the PATH that drops -h localhost.
set -euo pipefail
repository=$(cd "$1" && pwd)
work=$2
ready=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "$*" >&2
  exit 1
}

commit=$(git -C "$repository" rev-parse HEAD)
if [ -n "$(git -C "$repository" status --porcelain --untracked-files=no)" ]; then
  echo "$repository has changes that are not committed: they are not built"
  [ -z "$ready" ] || echo "and the run's release, built with them, will not be the same"
fi
# reprotest compares through diffoscope's command, here compare_builds.sh, only where diffoscope is installed.
for tool in reprotest diffoscope; do
  command -v $tool >/dev/null || fail "$tool is not installed (scripts/install-deps.sh --test installs it)"
done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
source=$work/source
git clone -q --no-checkout "$repository" "$source"
git -C "$source" checkout -q --detach "$commit"
# The page's npm packages, installed once before either build: the varied
# build's clock runs months ahead, where the registry's certificates would not
# hold. reprotest copies web/node_modules with the sources, and release.sh takes it.
(cd "$source/web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null) ||
  fail "npm ci could not install the page's packages"

applied=()
vary=(--variations=+all)
# applies NAME HOW / leave_out NAME REASON: what the varied build changes, and what it cannot.
# Both are kept in WORK_DIR/variations too, a line each: "applied NAME" or "left out NAME".
applies() {
  applied+=("$1")
  echo "applied: $1: $2"
  echo "applied $1" >>"$work/variations"
}
# control RUN OTHER: what the control build had: RUN where it is the run's
# release, else OTHER, what reprotest gives it.
control() {
  if [ -n "$ready" ]; then echo "the run's release was $1"; else echo "the control build $2"; fi
}
leave_out() {
  vary+=("--vary=-$1")
  echo "left out: $1: $2"
  echo "left out $1" >>"$work/variations"
}

# The build user, and sudo for reprotest to run the varied build as that user.
# sudo's secure_path would replace the PATH of the build, and so undo the
# PATH that reprotest varies: it is lifted for root while the test runs.
builder=kelbo12build
sudoers=/etc/sudoers.d/kelbo12-reprotest
fuse_restore=""
restore() {
  rm -f "$sudoers"
  [ -z "$fuse_restore" ] || chmod "$fuse_restore" /dev/fuse
}
trap restore EXIT
# Ended by a signal (scripts/test.sh ends it so when a stage fails), it puts them back too.
trap 'exit 143' TERM INT HUP
if [ "$(id -u)" -ne 0 ]; then
  leave_out user_group "not run as root, so no build user can be made"
elif ! command -v sudo >/dev/null; then
  leave_out user_group "sudo is not installed"
else
  id -u "$builder" >/dev/null 2>&1 ||
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$builder"
  echo 'Defaults:root !secure_path' >"$sudoers"
  chmod 0440 "$sudoers"
  visudo -c -q -f "$sudoers" || fail "sudo does not take $sudoers"
  # reprotest runs every sudo as `sudo -h localhost ...`, and Debian 12's sudo
  # takes a host only with -l: "a remote host may only be specified when
  # listing privileges". Ahead on the PATH, this sudo drops the host.
  mkdir -p "$work/bin"
  # shellcheck disable=SC2016 # the arguments of the sudo written here
  printf '#!/bin/sh\nif [ "$1" = -h ] && [ "$2" = localhost ]; then shift 2; fi\nexec %s "$@"\n' \
    "$(command -v sudo)" >"$work/bin/sudo"
  chmod 0755 "$work/bin/sudo"
  export PATH="$work/bin:$PATH"
  # Only what the command prints counts: sudo may warn on standard error (an
  # unknown host name, say) and still run it.
  if probe=$(sudo -h localhost -u "$builder" -g "$builder" id -un 2>"$work/sudo-warning") && [ "$probe" = "$builder" ]; then
    applies user_group "the varied build runs as $builder:$builder, $(control "built as" "runs as") $(id -un):$(id -gn)"
    vary+=("--vary=user_group.available+=$builder:$builder")
  else
    leave_out user_group "sudo cannot run a command as $builder: $({ printf '%s\n' "$probe"; cat "$work/sudo-warning"; } | paste -sd ' ')"
  fi
fi
as_builder=()
if [[ " ${applied[*]} " == *" user_group "* ]]; then
  as_builder=(sudo -h localhost -u "$builder" -g "$builder")
fi

# Mounting through FUSE, as the build's user: some machines refuse it. The
# probe's folders lie where that user can reach them, wherever the checkout is.
probe_folder=$(mktemp -d "${TMPDIR:-/tmp}/kelbo12-fuse-probe.XXXXXX")
chmod 0755 "$probe_folder"
mkdir -p "$probe_folder/under" "$probe_folder/over"
touch "$probe_folder/under/a" "$probe_folder/under/b"
[ ${#as_builder[@]} -eq 0 ] || chown -R "$builder:$builder" "$probe_folder"
mounted_over() {
  findmnt -rn -M "$probe_folder/over" >/dev/null 2>&1
}
# unmount_probe: as the build user, as reprotest ends its mount; it says why
# when that fails, and then takes the mount away as root if it can.
unmount_probe() {
  local refusal
  mounted_over || return 0
  if refusal=$("${as_builder[@]}" fusermount -u "$probe_folder/over" 2>&1) && ! mounted_over; then
    return 0
  fi
  echo "fusermount -u cannot take the mount away: ${refusal//$'\n'/ }"
  umount "$probe_folder/over" 2>/dev/null || umount -l "$probe_folder/over" 2>/dev/null || true
  return 1
}
mount_probe() {
  "${as_builder[@]}" disorderfs -q --shuffle-dirents=yes "$probe_folder/under" "$probe_folder/over" 2>&1 || return 1
  if ! "${as_builder[@]}" test -e "$probe_folder/over/a"; then
    unmount_probe >/dev/null || true
    echo "the mount shows no files"
    return 1
  fi
  unmount_probe
}
# Where udev runs, Debian makes /dev/fuse 0666 for every user's FUSE mounts;
# without it the device can stay root's alone: opened to all while the test runs.
if ! command -v disorderfs >/dev/null; then
  leave_out fileordering "disorderfs is not installed"
else
  mounted=yes
  if ! probe=$(mount_probe); then
    mounted=no
    fuse_mode=$(stat -c %a /dev/fuse 2>/dev/null || true)
    if [ -n "$fuse_mode" ] && [ "$fuse_mode" != 666 ] && [ "$(id -u)" -eq 0 ]; then
      echo "the build's FUSE mount is refused: $probe"
      echo "/dev/fuse is $(stat -c '%A %U:%G' /dev/fuse): made 0666, as udev makes it on Debian, until the test ends"
      fuse_restore=$fuse_mode
      chmod 0666 /dev/fuse
      probe=$(mount_probe) && mounted=yes
    fi
  fi
  if [ "$mounted" = yes ]; then
    applies fileordering "the varied build's sources are a disorderfs mount that shuffles the entries of every folder"
  else
    leave_out fileordering "this machine refuses the FUSE mount of disorderfs as reprotest makes and ends it: $probe"
  fi
fi
mounted_over || rm -rf "$probe_folder"

# The UTS namespace exactly as reprotest makes it. Where the build runs as
# another user, through sudo: a namespace kept in a file, which nsenter enters
# to name the host. Otherwise in a user namespace of its own (unshare -r),
# which the kernel refuses inside a chroot.
uts_probe() {
  if [ ${#as_builder[@]} -gt 0 ]; then
    local ns=$work/ns-uts-probe named status=0
    touch "$ns"
    sudo -h localhost unshare --uts="$ns" true 2>&1 || return 1
    named=$(sudo -h localhost nsenter --uts="$ns" sh -c 'hostname kelbo12-probe && hostname' 2>&1) || status=$?
    sudo -h localhost umount "$ns" 2>&1 || status=1
    rm -f "$ns"
    echo "$named"
    return $status
  fi
  unshare -r --uts sh -c 'hostname kelbo12-probe && hostname' 2>&1
}
if probe=$(uts_probe) && [ "$probe" = kelbo12-probe ]; then
  applies domain_host "the varied build runs in a UTS namespace named reprotest-capture-hostname"
  [ ${#as_builder[@]} -eq 0 ] || vary+=(--vary=domain_host.use_sudo=1)
else
  leave_out domain_host "no UTS namespace of its own here, as reprotest makes it: ${probe//$'\n'/ }"
fi

if probe=$(setarch "$(uname -m)" --uname-2.6 uname -r 2>&1) && [[ $probe == 2.6.* ]]; then
  applies kernel "the varied build sees a kernel of version $probe"
else
  leave_out kernel "setarch cannot change the kernel's version: $probe"
fi
if ! probe=$(setarch "$(uname -m)" -R true 2>&1); then
  leave_out aslr "setarch cannot turn address-space layout randomization off: $probe"
elif [ -z "$ready" ]; then
  applies aslr "the control build runs without address-space layout randomization, the varied build with it"
elif [ "$(cat /proc/sys/kernel/randomize_va_space 2>/dev/null || echo 0)" != 0 ]; then
  vary+=(--vary=-aslr)
  applies aslr "the run's release was built with address-space layout randomization, the varied build without it"
else
  leave_out aslr "the run's release was built without address-space layout randomization, and the varied build cannot turn it on"
fi

# Against the run's own release, these two are turned round: reprotest's
# varied build would run as the run did, on every CPU and with the layout
# randomized, so the varied build takes what reprotest gives a control build.
cpus=$(nproc)
if [ "$cpus" -lt 2 ]; then
  leave_out num_cpus "this machine has 1 CPU"
elif [ -n "$ready" ]; then
  vary+=(--vary=-num_cpus)
  applies num_cpus "the run's release was built on $cpus CPUs, the varied build runs on 1"
else
  applies num_cpus "the control build runs on 1 CPU, the varied build on $([ "$cpus" -eq 2 ] && echo 2 || echo "2 to $cpus")"
fi

if ! command -v faketime >/dev/null; then
  leave_out time "faketime is not installed"
elif probe=$(faketime +400days date +%Y 2>&1) && [ "$probe" -gt "$(date +%Y)" ] 2>/dev/null; then
  applies time "$(control "built" "runs") at the time it is, the varied build under faketime 180 to 540 days later"
else
  leave_out time "faketime does not move the clock: $probe"
fi

locale=et_EE.UTF-8
if probe=$(LC_ALL=$locale locale charmap 2>&1) && [ "$probe" = UTF-8 ]; then
  applies locales "$(control "built with LC_ALL=${LC_ALL:-(unset)} and LANG=${LANG:-(unset)}" "has LANG=C.UTF-8"), the varied build LC_ALL=$locale"
  vary+=("--vary=locales.locale=$locale")
else
  leave_out locales "the locale $locale is not installed (locales-all brings it): $(echo "$probe" | tr '\n' ' ')"
fi

applies build_path "$(control "built in $repository" "runs in const_build_path"), the varied build in build-experiment-1"
applies environment "the varied build has REPROTEST_CAPTURE_ENVIRONMENT set"
applies exec_path "the varied build's PATH ends in /i_capture_the_path"
applies home "$(control "built with HOME=${HOME:-(unset)}" "has its build folder as HOME"), the varied build HOME=/nonexistent/second-build"
if [ -n "$ready" ] && [ "${TZ:-}" = GMT-14 ]; then
  leave_out timezone "the run's time zone is the varied build's, GMT-14"
else
  applies timezone "$(control "built with TZ=${TZ:-(unset)}" "has TZ=GMT+12"), the varied build TZ=GMT-14"
fi
if [ -n "$ready" ] && [ "$(umask)" = 0002 ]; then
  leave_out umask "the run's umask is the varied build's, 0002"
else
  applies umask "$(control "built under umask $(umask)" "runs under umask 0022"), the varied build under 0002"
fi

# Every asset of the release and SHA256SUMS (build/release), and the programs.
artefacts="build/release/* build/debian/kelbo12 build/glibc/kelbo12"
artefacts+=" build/mingw-i686/kelbo12.exe build/mingw-x86_64/kelbo12.exe"
artefacts+=" build/mingw-clang-i686/kelbo12.exe build/mingw-clang-x86_64/kelbo12.exe"
export KELBO12_BUILD_FOLDERS="$work|$repository|/reprotest\.[A-Za-z0-9]{6}/"

compare=(--diffoscope "$here/compare_builds.sh")
if [ -n "$ready" ]; then
  compare=(--control-build "$work/control" --diffoscope "$here/compare_with_run.sh")
  export KELBO12_RUN_RELEASE_READY="$ready" KELBO12_RUN_TREE="$repository" KELBO12_ARTEFACTS="$artefacts"
  echo "building commit $commit under reprotest with ${#applied[@]} variations, against the run's release"
else
  echo "building commit $commit twice under reprotest, with ${#applied[@]} variations"
fi
log=$work/reprotest.log
status=0
reprotest --verbosity 1 --min-cpus 1 --store-dir "$work/store" "${vary[@]}" "${compare[@]}" \
  -c "sh tests/package/release_build.sh" "$source" "$artefacts" -- null >"$log" 2>&1 || status=$?

grep -E 'build "(control|experiment-1)": |INFO:reprotest.build:' "$log" || true
comparison=$work/store/experiment-1.diffoscope.out
if [ -f "$comparison" ]; then
  cat "$comparison"
fi
# reprotest ends with 125 when its cleanup fails, after the comparison. Its
# fusermount -u is refused now and then although no process is left in the
# mount (the kernel lets go of it a moment later): where that refusal is the
# only fault and the comparison found the same files, the builds were made
# and compared in full, so the mount is taken away here, a few tries at most,
# with the folder that reprotest would have removed, and the stage goes on.
refused_mount=$(sed -n 's/^.*fusermount3\{0,1\}: failed to unmount \(.*\): Device or resource busy$/\1/p' "$log" | head -n 1)
if [ "$status" -eq 125 ] && [[ $refused_mount =~ /reprotest\.[A-Za-z0-9]{6}/[^/]+$ ]] && [ -f "$comparison" ] &&
  grep -q '^the same .* files from the control build and the varied build' "$comparison"; then
  for _ in $(seq 50); do
    mountpoint -q "$refused_mount" || break
    umount "$refused_mount" 2>/dev/null || sleep 0.2
  done
  mountpoint -q "$refused_mount" && fail "reprotest's cleanup could not unmount $refused_mount, and neither could this stage in 10 s"
  rm -rf "$(dirname "$refused_mount")"
  echo "reprotest's cleanup was refused the unmount of $refused_mount after the comparison; unmounted here, a moment later"
  status=0
fi
if [ "$status" -ne 0 ]; then
  # Status 125 is any exception of reprotest's own: a cleanup command that
  # failed, or a comparison that ended with neither 0 nor 1. What its cleanup
  # commands wrote lies far above the end of the log, and a root that fails
  # is removed with the log, so both are shown.
  cleanup_error='(^|/)(rm|rmdir|mv|chown|umount|fusermount3?): |^cleanup failed with exit code '
  if grep -qE "$cleanup_error" "$log"; then
    echo "reprotest's cleanup commands wrote:" >&2
    grep -E "$cleanup_error" "$log" | sed 's/^/  /' >&2
  else
    echo "reprotest's cleanup commands wrote no error" >&2
  fi
  echo "the last 60 lines of reprotest's log:" >&2
  tail -n 60 "$log" | sed 's/^/  /' >&2
  fail "reprotest ended with status $status (its log: $log)"
fi
grep -q '^the same .* files from the control build and the varied build' "$comparison" ||
  fail "reprotest passed without the comparison of the two builds (its log: $log)"
if [ -n "$ready" ]; then
  echo "the varied build made and compared with the run's release in $SECONDS s"
else
  echo "both builds made and compared in $SECONDS s"
fi
