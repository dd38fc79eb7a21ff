#!/usr/bin/env bash
# fresh_root_test.sh CODENAME WORK_DIR [REFERENCE_VARIATIONS]
# Runs the README's two commands as a new user of Debian CODENAME would: in a
# fresh root of that release, made with mmdebstrap from the Debian archive
# that this machine's apt already uses, with what a machine has bound in
# (/proc, /sys, /dev, /dev/pts, /dev/shm) and what an installed system has
# (its host name in /etc/hosts, /etc/mtab), and the committed HEAD cloned
# into /root. scripts/run.sh's standard output must be the transcript byte for
# byte on its first run; with the packages of scripts/install-deps.sh --dev
# added alone, cmake --workflow --preset dev must pass without a warning; then,
# with the rest installed, scripts/test.sh --release-tools (every build, and the
# tests of every program that the release ships, with this release's own
# tools, and its shellcheck and clang-tidy over every script and source) must pass, with the tests of every architecture that only CODENAME
# builds passing and none skipped, and its
# reproducible stage must apply every variation that REFERENCE_VARIATIONS
# (this machine's build/reproducible/variations) says was applied here.
# Whatever happens, it ends every process left in the root, unmounts all that
# is mounted below it, puts /dev/fuse's mode back and removes the root.
# Run as root.
#
# With KELBO12_ROOT_TESTS_AFTER=FILE, the test run in the root waits until
# FILE exists: scripts/test.sh starts this script at its own start, so that
# making the root and installing into it, which wait on the network and on
# dpkg, overlap its stages, and makes FILE once its stages are done, so that
# the two test runs do not share the processor.
#
# Why the root is set up so: without its host name in /etc/hosts sudo warns
# that it cannot resolve it, and without /etc/mtab the reproducible stage's
# fusermount -u fails; the clone lies in /root (0700), which the varied
# build's user cannot enter, so its probes use /tmp; the root trusts the certificate authorities that this
# machine's administrator added, and its Node gets NODE_EXTRA_CA_CERTS where
# Node here has it, so that npm reaches its registry where the network signs
# TLS itself. Each dpkg keeps one core busy, so making and installing the root
# beside the installs and stages outside uses a core they leave idle.
set -euo pipefail
codename=$1
work=$2
reference=${3:-}
source=$(git rev-parse --show-toplevel)
commit=$(git -C "$source" rev-parse HEAD)

fail() {
  echo "$*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "fresh_root_test.sh makes a root with mmdebstrap, binds in /dev and /proc and chroots: run it as root"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (scripts/install-deps.sh --test installs it)"

# The Debian archive, and its security archive, from which apt installs here.
host_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# shellcheck disable=SC2016 # apt's own fields, which apt-get fills in
targets=$(apt-get indextargets --format '$(ORIGIN) $(RELEASE) $(REPO_URI)' 'Identifier: Packages')
archive=$(awk -v r="$host_codename" '$1 == "Debian" && $2 == r { print $3; exit }' <<<"$targets")
security=$(awk -v r="$host_codename-security" '$1 == "Debian" && $2 == r { print $3; exit }' <<<"$targets")
[ -n "$archive" ] || fail "apt uses no Debian archive for $host_codename here (apt-get indextargets), so there is none to make the root from"
sources=("deb $archive $codename main" "deb $archive $codename-updates main")
[ -z "$security" ] || sources+=("deb $security $codename-security main")

mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$work/root
fuse_mode=$(stat -c %a /dev/fuse 2>/dev/null || true)

mounts_below_root() {
  findmnt -rn -o TARGET | awk -v root="$root" '$0 == root || index($0, root "/") == 1' | sort -r
}
# Ends what runs in the root (a Wine server, say), unmounts what is mounted
# below it, innermost first, and removes it only when nothing is mounted there.
clean_up() {
  local pid target
  for pid in /proc/[0-9]*; do
    if [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ]; then
      kill -KILL "${pid#/proc/}" 2>/dev/null || true
    fi
  done
  while read -r target; do
    [ -n "$target" ] || continue
    umount "$target" 2>/dev/null || umount -l "$target" || true
  done < <(mounts_below_root)
  [ -z "$fuse_mode" ] || chmod "$fuse_mode" /dev/fuse
  if [ -n "$(mounts_below_root)" ]; then
    echo "still mounted below $root, so it is left in place: $(mounts_below_root | tr '\n' ' ')" >&2
    return 1
  fi
  rm -rf "$root"
}
trap 'status=$?; clean_up || status=1; exit $status' EXIT
# Ended by a signal (scripts/test.sh ends it when its own stages fail), it still cleans up.
trap 'exit 143' TERM INT HUP
[ -z "$(mounts_below_root)" ] || clean_up || fail "an earlier root cannot be taken away"
rm -rf "$root"

echo "making a fresh Debian $codename root from $archive${security:+ and $security}"
mmdebstrap --variant=apt --components=main --include=ca-certificates,git,sudo \
  "$codename" "$root" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 &
wait "$!" ||
  { tail -n 20 "$work/mmdebstrap.log" >&2; fail "mmdebstrap could not make the root (its log: $work/mmdebstrap.log)"; }
# shellcheck source=/dev/null disable=SC2031 # the new root's release file, read in a subshell of its own
echo "$(. "$root/etc/os-release" && echo "$PRETTY_NAME"), made in $SECONDS s"

# What an installed system has, and a machine's devices and file systems.
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\tlocalhost ip6-localhost ip6-loopback\n' "$(hostname)" >"$root/etc/hosts"
ln -sf ../proc/self/mounts "$root/etc/mtab"
mount -t proc proc "$root/proc"
for folder in /sys /dev /dev/pts /dev/shm; do
  mkdir -p "$root$folder"
  mount --bind "$folder" "$root$folder"
done

# npm reaches its registry through this machine's network, whose TLS may be
# signed by an authority that only this machine's administrator added
# (/usr/local/share/ca-certificates): the root trusts the same, and its Node is
# pointed at them as Node here is (NODE_EXTRA_CA_CERTS).
node_ca=()
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >/dev/null 2>&1 || fail "update-ca-certificates failed in the root"
fi
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$root/etc/ssl/node-extra-ca-certificates.crt"
  node_ca=(NODE_EXTRA_CA_CERTS=/etc/ssl/node-extra-ca-certificates.crt)
fi

git clone -q --no-checkout "$source" "$root/root/kelbo12"
git -C "$root/root/kelbo12" checkout -q --detach "$commit"

# in_root COMMAND: as root in the root, with a fresh login's environment and no
# standard input. Waited for in the background, so that a signal to end this
# script is taken at once, not when the command is done.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb CI="${CI:-}" "${node_ca[@]}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/kelbo12 && $1" </dev/null &
  wait "$!"
}

# The processor time of every command run in the root and waited for so far,
# in seconds: the installs share the processor with the stages outside it.
processor_seconds() {
  awk -v ticks="$(getconf CLK_TCK)" '{ print int(($16 + $17) / ticks) }' "/proc/$$/stat"
}

echo "== scripts/run.sh in the root, with nothing installed"
status=0
started=$SECONDS
in_root scripts/run.sh >"$work/run.out" 2>"$work/run.err" || status=$?
transcript=$source/tests/fixtures/transcript.txt
if [ "$status" -ne 0 ]; then
  tail -n 30 "$work/run.err" >&2
  fail "scripts/run.sh ended with status $status"
fi
if ! cmp -s "$work/run.out" "$transcript"; then
  echo "its standard output, $(wc -c <"$work/run.out") bytes, begins:" >&2
  head -n 5 "$work/run.out" >&2
  fail "scripts/run.sh's standard output is not the transcript byte for byte"
fi
echo "in $((SECONDS - started)) s, its standard output is the transcript byte for byte ($(wc -c <"$work/run.out") bytes);" \
  "standard error had $(wc -l <"$work/run.err") lines of the installs and the build. The transcript:"
sed 's/^/  /' "$work/run.out"
echo

# The contributor's loop, on a machine that has the loop's packages and no
# other of the test command's: scripts/install-deps.sh --dev installs them
# alone, and cmake --workflow --preset dev must build, pass every test and
# print no warning. It runs beside the installs or stages outside the root.
echo "== scripts/install-deps.sh --dev and cmake --workflow --preset dev in the root"
started=$SECONDS
in_root "scripts/install-deps.sh --dev" >"$work/dev-install.log" 2>&1 ||
  { tail -n 30 "$work/dev-install.log" >&2; fail "scripts/install-deps.sh --dev failed in the root (its log: $work/dev-install.log)"; }
echo "installed the dev preset's packages in $((SECONDS - started)) s:" \
  "$(grep -c '^Setting up ' "$work/dev-install.log" || true) packages set up"
started=$SECONDS
in_root "cmake --workflow --preset dev" >"$work/dev.log" 2>&1 ||
  { tail -n 60 "$work/dev.log" >&2; fail "cmake --workflow --preset dev failed in the root (its log: $work/dev.log)"; }
summary=$(grep -E '^[0-9]+% tests passed, 0 tests failed out of [0-9]+$' "$work/dev.log") ||
  fail "cmake --workflow --preset dev printed no test summary in the root (its log: $work/dev.log)"
if grep -i 'warning' "$work/dev.log" >&2; then
  fail "cmake --workflow --preset dev printed a warning in the root (its log: $work/dev.log)"
fi
echo "the dev workflow passed in $((SECONDS - started)) s, with no warning: $summary"

# The test command installs what it needs first; here that is timed on its own.
echo "== scripts/install-deps.sh --test in the root"
started=$SECONDS
started_processor=$(processor_seconds)
in_root "scripts/install-deps.sh --test" >"$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log" >&2; fail "scripts/install-deps.sh --test failed in the root (its log: $work/install.log)"; }
echo "installed what the test command needs in $((SECONDS - started)) s," \
  "$(($(processor_seconds) - started_processor)) s of processor time"

if [ -n "${KELBO12_ROOT_TESTS_AFTER:-}" ]; then
  echo "its test run waits for the stages outside the root"
  started=$SECONDS
  while [ ! -e "$KELBO12_ROOT_TESTS_AFTER" ]; do
    kill -0 "$PPID" 2>/dev/null || fail "the test run that started this one has gone"
    sleep 1
  done
  echo "waited $((SECONDS - started)) s"
fi

echo "== scripts/test.sh --release-tools in the root"
# Of its log, the stages, the variations, the summary and what apt refuses.
# Both are waited for in the background, as in_root's commands are. The log is
# made first, so that tail finds it however soon it starts.
: >"$work/test.log"
in_root "scripts/test.sh --release-tools" >>"$work/test.log" 2>&1 &
test_pid=$!
tail -n +1 -f --pid="$test_pid" "$work/test.log" |
  grep --line-buffered -E '^(== |[0-9]+ (shell scripts|C\+\+ sources) pass |Debian [0-9]+.s architectures|applied: |left out: |second try|passed under Wine|time by stage: |whole run: |total: |install-deps.sh: |E: )' &
shown_pid=$!
status=0
wait "$test_pid" || status=$?
wait "$shown_pid" || true
if [ "$status" -ne 0 ]; then
  # The reproducible stage's report of a failure, with reprotest's own lines,
  # is longer than the tail, so that stage's output is shown whole; reprotest's
  # log is kept here, as the root is removed.
  if grep -q '^the reproducible stage failed' "$work/test.log"; then
    awk '/^== reproducible$/ { n = 0 } { kept[n++] = $0 } END { for (i = 0; i < n; i++) print kept[i] }' "$work/test.log" >&2
  else
    tail -n 60 "$work/test.log" >&2
  fi
  reprotest_log=$root/root/kelbo12/build/reproducible/reprotest.log
  if [ -f "$reprotest_log" ]; then
    cp "$reprotest_log" "$work/reprotest.log"
    echo "the root's reprotest log is kept as $work/reprotest.log" >&2
  fi
  fail "scripts/test.sh --release-tools ended with status $status in the Debian $codename root (its log: $work/test.log)"
fi
grep -qE '^total: [0-9]+ passed, 0 failed, [0-9]+ skipped$' "$work/test.log" || fail "scripts/test.sh --release-tools printed no total"

# The coverage stage's report, shown whole: with this release's gcc it counts conditions too.
coverage=$root/root/kelbo12/build/coverage/coverage.txt
[ -f "$coverage" ] || fail "the coverage stage in the root kept no report"
echo "== the coverage stage's report in the root"
cat "$coverage"
grep -q '^  conditions: ' "$coverage" || fail "the coverage stage in the Debian $codename root counted no conditions"

# The architectures that only this release builds: their tests ran, passed and none was skipped.
host_architectures=$("$source/scripts/architectures.sh")
for arch in $(KELBO12_OS_RELEASE=$root/etc/os-release "$source/scripts/architectures.sh"); do
  grep -qx "$arch" <<<"$host_architectures" && continue
  passed=0
  skipped=0
  for log in "$root"/root/kelbo12/build/*/ctest.log; do
    passed=$((passed + $(grep -cE "Test +#[0-9]+: linux-$arch\..* Passed" "$log" || true)))
    skipped=$((skipped + $(grep -cE "linux-$arch\..*Skipped" "$log" || true)))
  done
  echo "linux-$arch: $passed tests passed, $skipped skipped"
  { [ "$passed" -gt 0 ] && [ "$skipped" -eq 0 ]; } || fail "the tests of $arch, which only Debian $codename builds, did not all run"
done

# The page's rows, in this release's browsers: each is named in this log,
# and every one of them passed there, none skipped.
page_rows=$(grep -hE "Test +#[0-9]+: wasm32-wasi\.page_" "$root"/root/kelbo12/build/*/ctest.log || true)
echo "the page's rows in the root:"
sed -E 's/^.*Test +#[0-9]+: (wasm32-wasi\.page_[^ ]*) [ .]*(\*\*\*)?([A-Za-z]+).*$/  \1: \3/' <<<"$page_rows"
{ [ -n "$page_rows" ] && ! grep -qvE ' Passed ' <<<"$page_rows"; } ||
  fail "the page's rows did not all run and pass in the Debian $codename root"

# Every variation that the reproducible stage applies here, it applies there.
variations=$root/root/kelbo12/build/reproducible/variations
[ -f "$variations" ] || fail "the reproducible stage in the root kept no list of its variations"
if [ -n "$reference" ] && [ -f "$reference" ]; then
  missing=$(grep '^applied ' "$reference" | sed 's/^applied //' | while read -r name; do
    grep -qx "applied $name" "$variations" || echo "$name"
  done)
  [ -z "$missing" ] || fail "the reproducible stage in the root left out what it applies here: ${missing//$'\n'/ }"
  echo "its reproducible stage applied every variation applied here: $(grep -c '^applied ' "$variations")"
fi
