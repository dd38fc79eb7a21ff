#!/usr/bin/env bash
# test.sh [--release-tools]
# Builds kelbo12 and runs every test through CTest.
#
# With --release-tools, only what this Debian release's own tools can change:
# every program that its release ships, built with its compilers, and the
# tests of each (under its Wine, QEMU, Node and browsers, in its packages,
# reproducible under its reprotest), and its analysers over every script and
# source. It leaves out the builds and tests that ship nothing and whose tests
# every release's full run makes the same way, saying which and why. The Debian 13 stage runs it in the Debian 13 root.
set -euo pipefail
cd "$(dirname "$0")/.."

release_tools=no
case ${1:-} in
  "") ;;
  --release-tools) release_tools=yes ;;
  *)
    echo "usage: scripts/test.sh [--release-tools]" >&2
    exit 2
    ;;
esac

passed=0
skipped=0

# left_out NAME REASON: with --release-tools, a stage that is not run, and why.
left_out() {
  echo "== $1: left out, as $2"
}

# stage NAME: says that a stage begins, and keeps how long the one before took.
# With --release-tools, left_out_here, when set, says what the stage leaves out.
stage_times=()
stage_name=""
stage_start=$SECONDS
left_out_here=""
stage() {
  [ -z "$stage_name" ] || stage_times+=("$stage_name $((SECONDS - stage_start)) s")
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
  [ -z "$left_out_here" ] || echo "== $1: $left_out_here"
  left_out_here=""
}

stage install

# Both commands of the README once more, on Debian 13 as a new user of it
# would run them: in a fresh Debian 13 root, with the committed sources. The
# root is made and installed into from the start, beside the installs and the
# stages here: its dpkg keeps one core busy while the dpkg here keeps the
# other, and later it waits on the network and dpkg where the stages wait on
# the processor. Its own test run starts once these stages are done (the
# debian-13 stage, at the end).
# Both the reproducible stage and the root clone the committed sources, so both need this tree to be a checkout.
top=$(git rev-parse --show-toplevel 2>/dev/null || true)
checkout=no
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(pwd -P)" ]; then checkout=yes; fi
debian_13=build/debian-13
root_pid=""
root_skipped=""
if [ "$(id -u)" -ne 0 ]; then
  root_skipped="not run as root, so no Debian 13 root can be made"
elif [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = 13 ]; then
  root_skipped="this machine runs Debian 13 itself"
elif [ "$checkout" = no ]; then
  root_skipped="not a git checkout, so there is no commit to clone"
fi
start_root() {
  mkdir -p "$debian_13"
  rm -f "$debian_13/go"
  KELBO12_ROOT_TESTS_AFTER=$debian_13/go \
    tests/debian/fresh_root_test.sh trixie "$debian_13" build/reproducible/variations \
    >"$debian_13/stage.log" 2>&1 </dev/null &
  root_pid=$!
  echo "making the Debian 13 root beside the $1 (its log: $debian_13/stage.log)"
}
# A stage here that fails ends the run; the root's test and the reproducible
# build then clean up and end too. Ended by a signal, the run ends them as well.
end_background() {
  [ -z "$root_pid" ] || { kill "$root_pid" 2>/dev/null && wait "$root_pid"; } || true
  [ -z "${reproducible_pid:-}" ] || { kill -- "-$reproducible_pid" 2>/dev/null && wait "$reproducible_pid"; } || true
}
trap end_background EXIT
trap 'exit 143' TERM INT HUP
# The root needs mmdebstrap alone, so that is installed first. Where apt cannot
# install it yet (no package lists), the root waits for the installs below.
if [ -z "$root_skipped" ] && { command -v mmdebstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >&2; }; then
  start_root installs
fi
scripts/install-deps.sh --test
[ -n "$root_skipped" ] || [ -n "$root_pid" ] || start_root stages

# The release of the committed sources built once more under reprotest, in a
# build that varies all it can here, which must give the bytes of this run's
# own release (the release stage's, made from the trees that the stages built
# and tested), with no folder's path in them. The varied build runs on one
# core, so it runs beside other stages, and the reproducible stage waits for it
# and shows its log: in a full run beside those from gcc-stdio on, none of
# which runs anything under Wine; with --release-tools, which leaves most of
# those out, beside every stage from the first build on, and it waits for the
# release stage before it compares. In a session of its own, so that a run
# that ends early ends it and all it started.
reproducible_pid=""
release_ready=$PWD/build/release.ready
mkdir -p build
rm -f "$release_ready"
start_reproducible() {
  [ "$checkout" = yes ] || return 0
  setsid -w tests/package/reproducible_test.sh . build/reproducible "$release_ready" \
    >build/reproducible.log 2>&1 </dev/null &
  reproducible_pid=$!
  echo "building the release under reprotest beside the stages (its log: build/reproducible.log)"
}
if [ "$release_tools" = yes ]; then start_reproducible; fi

# second_try_under_wine NAME LOG: Wine now and then ends a Windows program
# early, before it has run any of its own code: status 1, nothing written (see
# docs/testing.md for how often). A stage whose only failures are rows run
# under Wine (wine<bits>-<compiler>.*) whose output shows that end, and
# nothing else, runs those once more, and the summary names them. Any other
# failure under Wine, or a second one, fails the run.
second_try_under_wine() {
  local failed
  failed=$(sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' "$2")
  if [ -z "$failed" ] || grep -qvE '^wine(32|64)-(gcc|clang)\.' <<<"$failed"; then
    return 1
  fi
  local row
  while IFS= read -r row; do
    if ! tests/windows/early_end.sh "$2" "$row"; then
      echo "failed under Wine, not as Wine's early end does: $row"
      return 1
    fi
  done <<<"$failed"
  echo "second try under Wine, after Wine's early end, for: ${failed//$'\n'/ }"
  ctest --test-dir "build/$1" --output-on-failure --rerun-failed || return 1
  mapfile -t -O "${#flaky_under_wine[@]}" flaky_under_wine <<<"$failed"
}
flaky_under_wine=()

# configure_build_test NAME [CMAKE OPTIONS...]
# With build_target set, only that target is built: the rest of the tree runs nothing.
# With configure_preset set, the tree starts from that configure preset's settings.
build_target=""
configure_preset=""
configure_build_test() {
  local name=$1
  shift
  stage "$name"
  local settings=(-G Ninja -DBUILD_TESTING=ON)
  [ -z "$configure_preset" ] || settings=(--preset "$configure_preset")
  # Of the configure step's report, only how 32-bit Windows programs run (or why they cannot).
  cmake -S . -B "build/$name" "${settings[@]}" "$@" | { grep '32-bit' || true; }
  cmake --build "build/$name" ${build_target:+--target "$build_target"}
  local log="build/$name/ctest.log"
  if ! ctest --test-dir "build/$name" --output-on-failure -j "$(nproc)" | tee "$log"; then
    second_try_under_wine "$name" "$log"
  fi
  local total stage_skipped
  total=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\)$/\1/p' "$log")
  stage_skipped=$(grep -c '(Skipped)$' "$log" || true)
  passed=$((passed + total - stage_skipped))
  skipped=$((skipped + stage_skipped))
}

# Windows, cross-built with MinGW-w64: 32-bit (the home platform) and 64-bit,
# each with its unit tests run under Wine (wine32., wine64.); where the kernel
# cannot run 32-bit programs, 32-bit Wine runs through qemu-i386.
wine_loader=""
for file in $(dpkg -L wine64); do
  if [[ $file == */wine64 && -f $file && -x $file ]]; then wine_loader=$file; fi
done
[ -n "$wine_loader" ] || { echo "the wine64 package has no wine64 loader" >&2; exit 1; }
# One Wine prefix for every stage's tests under Wine, made while the first
# stage builds; a test that needs it sooner waits on its lock.
wine_prefix=$PWD/build/wine-prefix
mkdir -p build
flock -o "$wine_prefix.lock" tests/windows/wine_prefix.sh create "$wine_loader" "$wine_prefix" \
  >/dev/null 2>&1 </dev/null &
# clang's with lld beside gcc's, through the same tables: a second reading of
# the program on its home platform. gcc's are the ones released.
windows_clang=()
for windows in mingw-i686 mingw-x86_64 mingw-clang-i686 mingw-clang-x86_64; do
  if [ "$release_tools" = yes ] && [[ $windows == mingw-clang-* ]]; then
    # The program alone, which the reproducible stage holds to the same bytes.
    left_out_here="its fault-injecting build and unit tests left out, as it ships nothing: the released executables are gcc's, and clang's are tested under Wine by every release's full run"
    stage "$windows"
    cmake --preset "$windows" -B "build/$windows" >/dev/null
    cmake --build "build/$windows"
  elif [ "$release_tools" = yes ]; then
    # The program and its fault-injecting build, which the gcc stage tests under Wine.
    left_out_here="its unit tests left out, as they ship nothing and test the sources' units, the same on every release"
    stage "$windows"
    cmake --preset "$windows" -B "build/$windows" -DKELBO12_FAULT_BUILD=ON >/dev/null
    cmake --build "build/$windows"
  else
    configure_build_test "$windows" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$windows.cmake" \
      -DKELBO12_SHARED_WINE_PREFIX="$wine_prefix"
  fi
done
if [ "$release_tools" = no ]; then
  windows_clang=(
    -DKELBO12_WIN32_CLANG_EXE="$PWD/build/mingw-clang-i686/kelbo12.exe"
    -DKELBO12_WIN64_CLANG_EXE="$PWD/build/mingw-clang-x86_64/kelbo12.exe"
    -DKELBO12_WIN32_CLANG_FAULT_EXE="$PWD/build/mingw-clang-i686/tests/fault/kelbo12_fault.exe"
    -DKELBO12_WIN64_CLANG_FAULT_EXE="$PWD/build/mingw-clang-x86_64/tests/fault/kelbo12_fault.exe"
  )
fi

# The Linux release: static on musl, with the fault-injecting build beside it,
# in the tree that the release stage packs (build/debian, the debian preset's).
# The gcc stage runs the process tests and the .deb check against both (musl.*).
stage musl
cmake --preset debian -DKELBO12_FAULT_BUILD=ON >/dev/null
cmake --build build/debian

# The Linux release for every other architecture of this Debian release
# (scripts/architectures.sh), cross-built on musl with its fault-injecting
# build and error writer. The gcc stage runs the
# process tables against each through QEMU's user-mode emulator, linux-<arch>.*,
# and checks the .rpm and tarball of the host's own (build/debian), whose
# musl.* tests run it natively. Each is built in the tree that the release
# stage packs, build/debian-<arch>. A missing cross compiler fails here.
host_arch=$(dpkg --print-architecture)
architectures=$(scripts/architectures.sh)
echo "Debian $(scripts/architectures.sh release)'s architectures: ${architectures//$'\n'/ }"
linux_builds="$PWD/build/debian"
for arch in $architectures; do
  [ "$arch" != "$host_arch" ] || continue
  stage "linux-$arch"
  cmake --preset debian -B "build/debian-$arch" -DKELBO12_ARCH="$arch" -DKELBO12_FAULT_BUILD=ON >/dev/null
  cmake --build "build/debian-$arch"
  linux_builds+=";$PWD/build/debian-$arch"
done

# The WebAssembly release for WASI and its page, kelbo12.html (the wasi
# preset), with the fault-injecting build and error writer beside them. The
# gcc stage runs the process tables against them through Node's node:wasi and
# opens the page in Chromium, Firefox ESR and WebKitGTK: wasm32-wasi.*.
stage wasi
cmake --preset wasi -DKELBO12_FAULT_BUILD=ON >/dev/null
cmake --build build/wasi

# The release, made as scripts/release.sh makes it, from the trees above: their
# programs are already built, so it packs them, and builds only the native
# tree that packs the Windows zip. The tests below run each program as it
# ships, taken out of the packages, the zip and the release's files
# (build/shipped), and the reproducible stage compares a varied build with it.
stage release
scripts/release.sh build/release >build/release.log 2>&1 || { cat build/release.log; exit 1; }
sed -n '/^the release, in /,$p' build/release.log
tests/package/unpack_release.sh build/release build/shipped
touch "$release_ready"

# The unit tests test the sources' units, the same on every release, and ship
# nothing. The analysers ship nothing either, but each release's find what
# another's do not, so they run with --release-tools too, in a stage of their own.
analysers=ON
unit_tests=ON
if [ "$release_tools" = yes ]; then
  analysers=OFF
  unit_tests=OFF
  left_out_here="the unit tests and the integer field at every value left out, as they ship nothing and test the sources' units, the same on every release; the analysers stage runs shellcheck and clang-tidy"
fi
# The contributor's loop, the dev preset, is this stage's first part: the
# stage starts from its settings and adds the other builds' programs, the
# package tests, the format check, the analysers and the integer field at
# every 32-bit value.
configure_preset=dev configure_build_test gcc \
  -DKELBO12_PACKAGE_TESTS=ON \
  -DKELBO12_EXHAUSTIVE_TESTS=$unit_tests \
  -DKELBO12_LINUX_BUILDS="$linux_builds" \
  -DKELBO12_SHIPPED="$PWD/build/shipped" \
  -DKELBO12_RELEASE="$PWD/build/release" \
  -DKELBO12_PAGE="$PWD/build/wasi/kelbo12.html" \
  -DKELBO12_WASI_BUILD="$PWD/build/wasi" \
  -DKELBO12_MUSL_EXE="$PWD/build/shipped/linux-$host_arch/kelbo12" \
  -DKELBO12_MUSL_BUILD="$PWD/build/debian" \
  -DKELBO12_MUSL_FAULT_EXE="$PWD/build/debian/tests/fault/kelbo12_fault" \
  -DKELBO12_MUSL_ERROR_WRITER_EXE="$PWD/build/debian/tests/error_writer/kelbo12_error_writer" \
  -DKELBO12_WIN32_EXE="$PWD/build/shipped/windows/x86/kelbo12.exe" \
  -DKELBO12_WIN64_EXE="$PWD/build/shipped/windows/x64/kelbo12.exe" \
  -DKELBO12_WIN32_FAULT_EXE="$PWD/build/mingw-i686/tests/fault/kelbo12_fault.exe" \
  -DKELBO12_WIN64_FAULT_EXE="$PWD/build/mingw-x86_64/tests/fault/kelbo12_fault.exe" \
  "${windows_clang[@]}" \
  -DKELBO12_WINE32=/usr/bin/wine \
  -DKELBO12_WINE="$wine_loader" \
  -DKELBO12_SHARED_WINE_PREFIX="$wine_prefix" \
  -DKELBO12_CHECK_FORMAT=ON \
  -DKELBO12_STATIC_ANALYSIS=$analysers \
  -DKELBO12_UNIT_TESTS=$unit_tests
tests/windows/wine_prefix.sh remove "$wine_loader" "$wine_prefix"

# With --release-tools, this release's shellcheck over every script and its
# clang-tidy over every C++ source, as the gcc stage runs them in a full run.
# The gcc stage here builds no unit tests, so its tree would not say how they
# are compiled: the analysers read them through a tree of their own,
# configured with every test, and only configured, as they build nothing.
if [ "$release_tools" = yes ]; then
  stage analysers
  cmake --preset dev -B build/analysers -DKELBO12_EXHAUSTIVE_TESTS=ON -DKELBO12_STATIC_ANALYSIS=ON >/dev/null
  ctest --test-dir build/analysers -R '^(shell_scripts_pass_shellcheck|cpp_sources_pass_clang_tidy)$' \
    --no-tests=error --output-on-failure | tee build/analysers/ctest.log
  # What each analyser said of all it read.
  grep -hE '^[0-9]+ (shell scripts|C\+\+ sources) pass ' build/analysers/Testing/Temporary/LastTest.log
  passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' build/analysers/ctest.log)))
fi

if [ "$release_tools" = no ]; then start_reproducible; fi

# The C library's streams, which Windows builds write through, under every
# process test here too. The unit tests, built with stand-ins for the
# streams, would be the gcc stage's own again.
if [ "$release_tools" = yes ]; then
  left_out gcc-stdio "it ships nothing: the Windows programs that write through these streams are built and tested here under Wine"
else
  configure_build_test gcc-stdio -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DKELBO12_STDIO_STREAMS=ON \
    -DKELBO12_UNIT_TESTS=OFF
fi

if [ "$release_tools" = yes ]; then
  left_out clang "it ships nothing: this release's clang builds the WebAssembly release, tested here under Node and in the browsers"
else
  configure_build_test clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
fi

# The unit tests built for every other architecture of the release, on glibc
# with the GoogleTest that Debian builds for that architecture, run under
# QEMU's emulator for its processor (linux-<arch>.*). Nothing else in these
# trees runs (the process tests run on the build's own processor), so they
# build the unit-test programs alone: that processor's program is the musl
# release of its linux-<arch> stage.
release=$(scripts/architectures.sh release)
for arch in $architectures; do
  [ "$arch" != "$host_arch" ] || continue
  if [ "$release_tools" = yes ] && [ "$(scripts/architectures.sh releases "$arch")" != "$release" ]; then
    left_out "glibc-$arch" "it ships nothing, and another release builds it too; this release's $arch program is tested here under QEMU (linux-$arch.*)"
    continue
  fi
  build_target=kelbo12_unit_tests configure_build_test "glibc-$arch" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-glibc.cmake \
    -DKELBO12_ARCH="$arch" -DCMAKE_CROSSCOMPILING_EMULATOR="qemu-$(scripts/architectures.sh qemu "$arch")"
done

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer, with
# leak detection on; the suppressions excuse the cells the program keeps by design.
if [ "$release_tools" = yes ]; then
  left_out sanitize "it ships nothing, and what it checks, the sources' behaviour, is the same on every release"
else
  ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 \
    configure_build_test sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DKELBO12_SANITIZE=ON
fi

# The native tree once more with gcc's coverage counts, every test that it
# registers run: what they reach of the program's own sources, and that every
# place they do not reach is listed with its reason (tests/coverage/). Conditions
# too (MC/DC) where gcc counts them, as Debian 13's does: the release's own
# compiler, so this stage runs with --release-tools as well.
stage coverage
tests/coverage/coverage_run.sh build/coverage >build/coverage.log 2>&1 || {
  cat build/coverage.log
  exit 1
}
sed -n '/^coverage of /,$p' build/coverage.log
coverage_total=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\)$/\1/p' build/coverage/ctest.log)
coverage_skipped=$(grep -c '(Skipped)$' build/coverage/ctest.log || true)
# The report's check of the list counts as one test more.
passed=$((passed + coverage_total - coverage_skipped + 1))
skipped=$((skipped + coverage_skipped))

# The README's one command for Debian users, in the tree of the musl stage,
# whose program it finds built.
stage "debian workflow"
cmake --workflow --preset debian >/dev/null
ls build/debian/kelbo12_*.deb
tests/package/musl_deb_test.sh cpack build/debian/CPackConfig.cmake tests/fixtures/transcript.txt

stage reproducible
if [ -n "$reproducible_pid" ]; then
  reproducible_status=0
  wait "$reproducible_pid" || reproducible_status=$?
  reproducible_pid=""
  cat build/reproducible.log
  [ "$reproducible_status" -eq 0 ] || { echo "the reproducible stage failed (status $reproducible_status)" >&2; exit 1; }
  passed=$((passed + 1))
else
  echo "skipped: not a git checkout, so there is no commit to clone"
  skipped=$((skipped + 1))
fi

stage debian-13
if [ -n "$root_skipped" ]; then
  echo "skipped: $root_skipped"
  skipped=$((skipped + 1))
else
  touch "$debian_13/go"
  tail -n +1 -f --pid="$root_pid" "$debian_13/stage.log"
  root_status=0
  wait "$root_pid" || root_status=$?
  root_pid=""
  [ "$root_status" -eq 0 ] || { echo "the debian-13 stage failed (status $root_status)" >&2; exit 1; }
  passed=$((passed + 1))
fi

stage ""
echo "time by stage: $(IFS=,; joined="${stage_times[*]}"; echo "${joined//,/, }")"
echo "whole run: $SECONDS s ($((SECONDS / 60)) min $((SECONDS % 60)) s)"
[ ${#flaky_under_wine[@]} -eq 0 ] || echo "passed under Wine on the second try: ${flaky_under_wine[*]}"
echo "total: $passed passed, 0 failed, $skipped skipped"
