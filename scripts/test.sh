#!/usr/bin/env bash
# Builds kelbo12 and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# configure_build_test NAME [CMAKE OPTIONS...]
configure_build_test() {
  local name=$1
  shift
  echo "== $name"
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
  cmake --build "build/$name"
  ctest --test-dir "build/$name" --output-on-failure -j "$(nproc)"
}

configure_build_test gcc -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
