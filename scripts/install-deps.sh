#!/usr/bin/env bash
# Installs the Debian packages that building and testing kelbo12 need, skipping those already present.
# Every name here is one that Debian 12 and Debian 13 both have, but for
# wasmedge, which --test installs from Debian 13 on. What apt and
# dpkg print goes to standard error, so that a command that installs first and
# then runs the program writes the program's output alone to standard output.
set -euo pipefail
exec >&2
here=$(dirname "$0")
host_arch=$(dpkg --print-architecture)

# install-deps.sh [--dev | --test] [PACKAGE...]
# Alone: what scripts/run.sh builds the Linux release with, a static build on
# musl (musl-tools). With --dev, the contributor's loop (cmake --workflow
# --preset dev), whose packages scripts/dev-packages.txt names, and nothing
# else. With --test, those of the loop and what scripts/test.sh's other stages
# need as well. Any other names given are installed too.
packages=(cmake ninja-build g++ musl-tools)
dev_packages=()
while read -r package; do
  [[ -z $package || $package == \#* ]] || dev_packages+=("$package")
done <"$here/dev-packages.txt"
if [[ ${1:-} == --dev ]]; then
  shift
  packages=("${dev_packages[@]}")
elif [[ ${1:-} == --test ]]; then
  shift
  packages+=(
    "${dev_packages[@]}"
    # clang builds and the sanitizer run; llvm brings llvm-symbolizer, through which the leak suppressions match
    clang libclang-rt-dev llvm
    # the Windows builds, with the posix thread model that their toolchain files
    # name (without the win32 model's compilers beside them, some 450 MB),
    # GoogleTest's sources to build their tests (Debian builds it for no
    # Windows), and Wine to run both
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest wine wine64 wine32:i386
    # qemu-i386 runs 32-bit Wine where the kernel refuses 32-bit programs
    qemu-user
    # the packages: dpkg-shlibdeps for a dynamically linked .deb, unzip to look into the Windows zip
    dpkg-dev unzip
    # lintian to check the .deb, man-db (with groff-base) to render the manual page
    lintian man-db
    # the .rpm: rpmbuild (in rpm) makes it, rpmlint checks it, rpm2cpio and cpio
    # unpack it, and dnf and zypper install it as Fedora's and openSUSE's users do
    rpm rpmlint rpm2cpio cpio dnf zypper
    # the coverage stage's report, which reads gcov's counts (gcov comes with g++)
    python3
    # the layout check of the sources
    clang-format
    # the analysers: shellcheck reads every shell script, clang-tidy the C++
    shellcheck clang-tidy
    # diffoscope says where two builds that should be the same differ
    diffoscope-minimal
    # reprotest varies the release build, through disorderfs, faketime, sudo
    # (for another user) and locales-all (for a locale other than C)
    reprotest disorderfs faketime sudo locales-all
    # mmdebstrap makes the fresh Debian 13 root that both commands are run in
    mmdebstrap
    # WebAssembly: clang (above) with wasi-libc, wasm32's libc++ and compiler-rt,
    # and lld's wasm-ld make kelbo12.wasm; nodejs runs it through node:wasi and
    # builds the page; its test opens the page in chromium, in firefox-esr and
    # in WebKitGTK's MiniBrowser (libwebkit2gtk-4.1-0), driven through
    # WebKitWebDriver (webkit2gtk-driver) on a display of xvfb's; the page's
    # terminal is spaced for DejaVu Sans Mono (fonts-dejavu-core, which brings
    # it in both releases), the font its test reads the pixels of
    lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 nodejs chromium
    firefox-esr libwebkit2gtk-4.1-0 webkit2gtk-driver xvfb fonts-dejavu-core
    # the lesson's rows read the page's printed handout: pdftotext, and
    # pdftoppm for a picture of its first page
    poppler-utils
  )
  # WasmEdge, a second WASI runtime that the module's tests run it under
  # (tests/wasi/CMakeLists.txt), where the release ships it: Debian 13 does,
  # Debian 12 does not. A release newer than 13, or testing, counts as 13.
  release=$("$here/architectures.sh" release)
  if ((release >= 13)); then
    packages+=(wasmedge)
  fi
  # npm installs the page's packages: Debian's, unless the installed nodejs
  # brings its own (NodeSource's does, and conflicts with Debian's).
  command -v npm >/dev/null || packages+=(npm)
  # The Linux release for every architecture of this Debian release
  # (scripts/architectures.sh): Debian's cross compiler for each one the host
  # is not, with musl's headers, start files and library for it, and the
  # unit tests' GoogleTest and GoogleMock built for it (all Multi-Arch: same,
  # so each beside the others); qemu-user, above, runs them.
  for arch in $("$here/architectures.sh"); do
    if [[ $arch != "$host_arch" ]]; then
      gnu_type=$("$here/architectures.sh" gnu_type "$arch")
      packages+=("g++-${gnu_type//_/-}" "musl-dev:$arch" "libgtest-dev:$arch" "libgmock-dev:$arch")
    fi
  done
fi
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

((${#missing[@]})) || exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# A package for another architecture (name:arch) needs that architecture added
# first. Those added here are taken away again if the install fails, so that a
# failed run leaves dpkg as it found it.
added=()
take_back_architectures() {
  local arch
  for arch in "${added[@]}"; do
    $sudo dpkg --remove-architecture "$arch" || true
  done
  ((${#added[@]} == 0)) || $sudo apt-get update -qq || true
}
# shellcheck disable=SC2154 # status is set as the trap begins, which shellcheck does not follow
trap 'status=$?; [ -z "${apt_cache:-}" ] || $sudo rm -rf "$apt_cache"; ((status == 0)) || take_back_architectures; exit $status' EXIT
for package in "${missing[@]}"; do
  if [[ $package == *:* ]]; then
    arch=${package##*:}
    if [[ $arch != "$host_arch" ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch" &&
      [[ " ${added[*]} " != *" $arch "* ]]; then
      $sudo dpkg --add-architecture "$arch"
      added+=("$arch")
    fi
  fi
done
# Where apt keeps no binary cache of its package lists (as container images
# often set it), each call of apt reads every architecture's lists again, some
# seconds of the processor: the calls from here on share one, which the update
# makes, in a folder of their own that is removed at the end.
apt_cache=$(mktemp -d)
apt_options=(-o "Dir::Cache::pkgcache=$apt_cache/pkgcache.bin" -o "Dir::Cache::srcpkgcache=")
$sudo apt-get "${apt_options[@]}" update -qq

# Every package is looked up before any is installed, in one call. All that
# apt has no candidate for are named at once. apt-cache prints a package of
# this machine's own architecture without its ":arch".
known=$(apt-cache "${apt_options[@]}" policy "${missing[@]}" 2>/dev/null | awk '
  /^[^ ].*:$/ { name = substr($0, 1, length($0) - 1); next }
  /^ +Candidate: / { if (name != "" && $2 != "(none)") print name; name = "" }')
unknown=()
for package in "${missing[@]}"; do
  grep -qxF -e "${package%":$host_arch"}" <<<"$known" || unknown+=("$package")
done
if ((${#unknown[@]})); then
  echo "install-deps.sh: this machine's apt sources have no ${unknown[*]}" \
    "($(. /etc/os-release && echo "${PRETTY_NAME:-an unknown release}"))"
  exit 1
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
