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
    # the Windows builds, and Wine to run the 64-bit one
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64
    # the packages: dpkg-shlibdeps for a dynamically linked .deb, unzip to look into the Windows zip
    dpkg-dev unzip
    # lintian to check the .deb, man-db (with groff-base) to render the manual page
    lintian man-db
  )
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
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
