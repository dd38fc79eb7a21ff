#!/usr/bin/env bash
# coverage_run.sh BUILD_DIR [CMAKE OPTIONS...]
# The coverage stage of scripts/test.sh, which runs alone as well: builds the
# native tree with gcc's coverage counts in BUILD_DIR (-DKELBO12_COVERAGE=ON),
# runs every test that it registers (the unit tests, the process tests, whose
# programs write their counts into the same tree, and the fault-injecting
# build's), and reports what they reached of the program's own sources, run/,
# console/ and demo/: lines and branches, and conditions (MC/DC) where the
# compiler counts them (gcc 14 and later). Every place that no test reaches
# must be named, with its reason, in tests/coverage/unreached.txt, and every
# place named there must be one that no test reaches. The report is printed,
# kept in BUILD_DIR/coverage.txt, and written as pages under BUILD_DIR/coverage.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1
shift

cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
  -DKELBO12_COVERAGE=ON -DKELBO12_PACKAGE_TESTS=OFF "$@" >/dev/null
cmake --build "$build"
# Only this run's counts: none of an earlier run, nor of the test programs
# that the build ran to list their cases.
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" | tee "$build/ctest.log"

# gcov reads the counts of its own gcc's version: g++-14's with gcov-14.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
version=$("$compiler" -dumpversion)
gcov=gcov
if command -v "gcov-${version%%.*}" >/dev/null; then gcov=gcov-${version%%.*}; fi
conditions=()
if grep -q '^KELBO12_CONDITION_COVERAGE:INTERNAL=1$' "$build/CMakeCache.txt"; then conditions=(--conditions); fi
rm -rf "$build/coverage"
tests/coverage/coverage_report.py "$build" . tests/coverage/unreached.txt --gcov "$gcov" "${conditions[@]}" \
  --html "$build/coverage" | tee "$build/coverage.txt"
