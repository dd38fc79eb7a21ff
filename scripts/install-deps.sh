#!/usr/bin/env bash
# Installs the Debian packages that building and testing kelbo12 need, skipping those already present.
set -euo pipefail

# musl-tools: the Linux release is a static build on musl.
packages=(cmake ninja-build g++ musl-tools libgtest-dev libgmock-dev strace)
# With --test, what scripts/test.sh's other stages need as well.
if [[ ${1:-} == --test ]]; then
  shift
  packages+=(
    # clang builds and the sanitizer run; llvm brings llvm-symbolizer, through which the leak suppressions match
    clang libclang-rt-14-dev llvm
    # the Windows builds, GoogleTest's sources to build their tests, and Wine to run both
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest wine wine64 wine32:i386
    # qemu-i386 runs 32-bit Wine where the kernel refuses 32-bit programs
    qemu-user
    # the packages: dpkg-shlibdeps for a dynamically linked .deb, unzip to look into the Windows zip
    dpkg-dev unzip
    # lintian to check the .deb, man-db (with groff-base) to render the manual page
    lintian man-db
    # the layout check of the sources
    clang-format
    # libvterm, whose screen the process tests read to see what a terminal shows
    libvterm-dev
    # diffoscope says where two builds that should be the same differ
    diffoscope-minimal
    # reprotest varies the release build, through disorderfs, faketime, sudo
    # (for another user) and locales-all (for a locale other than C)
    reprotest disorderfs faketime sudo locales-all
  )
  # The Linux release for every Debian release architecture: Debian's cross
  # compiler for each one the host is not, with musl's headers, start files and
  # library for it (Multi-Arch: same, so each beside the others); qemu-user,
  # above, runs them.
  host_arch=$(dpkg --print-architecture)
  declare -A gnu_types=(
    [amd64]=x86_64-linux-gnu [arm64]=aarch64-linux-gnu [armel]=arm-linux-gnueabi
    [armhf]=arm-linux-gnueabihf [i386]=i686-linux-gnu [mips64el]=mips64el-linux-gnuabi64
    [mipsel]=mipsel-linux-gnu [ppc64el]=powerpc64le-linux-gnu [s390x]=s390x-linux-gnu)
  for arch in "${!gnu_types[@]}"; do
    if [[ $arch != "$host_arch" ]]; then
      packages+=("g++-${gnu_types[$arch]//_/-}" "musl-dev:$arch")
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

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  # A package for another architecture (name:arch) needs that architecture added first.
  for package in "${missing[@]}"; do
    if [[ $package == *:* ]]; then
      arch=${package##*:}
      if [[ $arch != "$(dpkg --print-architecture)" ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        $sudo dpkg --add-architecture "$arch"
      fi
    fi
  done
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
