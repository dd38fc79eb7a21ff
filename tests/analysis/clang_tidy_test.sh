#!/usr/bin/env bash
# Run as: clang_tidy_test.sh CLANG_TIDY SOURCE_DIR BUILD_DIR
# The program's C++ (run/, console/, demo/) and the tests' pass clang-tidy with
# the checks of .clang-tidy and tests/.clang-tidy, every finding an error,
# compiled as BUILD_DIR's compile_commands.json says, one clang-tidy per core.
# A source that the build does not compile (the other platform's stream) is
# read with the flags of its nearest neighbour there.
set -euo pipefail
clang_tidy=$1
source_dir=$(cd "$2" && pwd)
build_dir=$3
cd "$source_dir"
start=$SECONDS

[ -f "$build_dir/compile_commands.json" ] || {
  echo "$build_dir has no compile_commands.json: configure it with -DKELBO12_STATIC_ANALYSIS=ON" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Flags that only gcc knows, which clang would refuse: the stack layout's and
# the one of gcc's link-time optimization. Any other that clang refuses fails
# the test by name.
mkdir "$work/database"
sed -e 's/ -fno-tree-tail-merge\b//g' -e 's/ -fno-fat-lto-objects\b//g' \
  "$build_dir/compile_commands.json" >"$work/database/compile_commands.json"

list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- 'run/*.cpp' 'console/*.cpp' 'demo/*.cpp' 'tests/*.cpp'
  else
    find run console demo tests -type f -name '*.cpp' -print0
  fi
}
sources=()
while IFS= read -r -d '' file; do
  [ ! -f "$file" ] || sources+=("$file")
done < <(list_sources | sort -z)
((${#sources[@]})) || { echo "no C++ sources found under $source_dir" >&2; exit 1; }

# Only the project's own headers are reported, wherever the checkout lies.
header_filter="^$(printf '%s' "$source_dir" | sed 's/[][\.*^(){}+?|$]/\\&/g')/(run|console|demo|tests)/"
mkdir "$work/logs"
export clang_tidy header_filter work
# shellcheck disable=SC2016 # expanded by the shell that xargs starts
# GoogleTest's test bodies (*_test.cpp) are read for defects alone (bugprone-*,
# cert-*, performance-*, portability-*): the static analyser and the style
# families (readability-*, modernize-*, cppcoreguidelines-*) follow every
# assertion macro's expansion through GoogleTest's headers, which took three
# quarters of the time that clang-tidy spent on them, and found nothing
# there. The helpers that they call (the process runner, the screen, the
# support) and the program keep every check.
printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c '
  log="$work/logs/$(printf "%s" "$1" | tr / _).log"
  case $1 in
    *_test.cpp) set -- "$1" "--checks=-clang-analyzer-*,-readability-*,-modernize-*,-cppcoreguidelines-*" ;;
  esac
  "$clang_tidy" -p "$work/database" --quiet --header-filter="$header_filter" \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-ignored-optimization-argument \
    "$@" >"$log" 2>&1 || mv "$log" "$log.failed"' sh || true

version=$("$clang_tidy" --version | sed -n 's/.*LLVM version \([0-9.]*\).*/\1/p')
failed=("$work"/logs/*.failed)
if [ -e "${failed[0]}" ]; then
  # What clang-tidy says of each source it failed, less its counts of what it left out.
  grep -hvE '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=' "${failed[@]}" || true
  findings=$(grep -hoE '^[^ ]+:[0-9]+:[0-9]+: (warning|error): .*$' "${failed[@]}" | sort -u | wc -l)
  echo "clang-tidy $version: $findings findings; failed on ${#failed[@]} of ${#sources[@]} sources" >&2
  exit 1
fi
echo "${#sources[@]} C++ sources pass clang-tidy $version in $((SECONDS - start)) s"
