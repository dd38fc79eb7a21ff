#!/bin/sh
# format_test.sh CLANG_FORMAT SOURCE_DIR
# The C and C++ sources are laid out as .clang-format says.
set -eu
clang_format=$1
source_dir=$2
cd "$source_dir"

files=$(find run console demo tests bench -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | sort)
[ -n "$files" ] || { echo "no sources found under $source_dir" >&2; exit 1; }
# shellcheck disable=SC2086
"$clang_format" --dry-run --Werror $files
echo "$(printf '%s\n' "$files" | wc -l) sources laid out as .clang-format says ($("$clang_format" --version))"
