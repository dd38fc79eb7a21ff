#!/bin/sh
# zip_test.sh CPACK CPACK_CONFIG WIN32_EXE WIN64_EXE SOURCE_DIR [PAGE]
# Builds the Windows zip and checks that it holds exactly the two executables
# and, beside them, the README written for it (packaging/windows's), the
# licence and, where the tree was handed PAGE, the page as kelbo12.html, all
# unchanged.
set -eu
cpack=$1
config=$2
win32_exe=$3
win64_exe=$4
source_dir=$5
page=${6:-}

. "$(dirname "$0")/package_test_lib.sh"

make_package "$cpack" "$config" ZIP "*-windows.zip"
zip=$package
top=$(basename "$zip" .zip)

files=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$top/LICENSE" "$top/README.md" "$top/x64/kelbo12.exe" "$top/x86/kelbo12.exe" \
  ${page:+"$top/kelbo12.html"} | sort)
[ "$files" = "$expected" ] || fail "unexpected contents: $files"

unzip -q "$zip" -d "$work/unpacked"
cmp "$work/unpacked/$top/x86/kelbo12.exe" "$win32_exe" || fail "x86/kelbo12.exe is not the 32-bit build"
cmp "$work/unpacked/$top/x64/kelbo12.exe" "$win64_exe" || fail "x64/kelbo12.exe is not the 64-bit build"
cmp "$work/unpacked/$top/README.md" "$source_dir/packaging/windows/README.md" || fail "README.md is not packaging/windows/README.md"
cmp "$work/unpacked/$top/LICENSE" "$source_dir/LICENSE" || fail "LICENSE is not the project's"
[ -z "$page" ] || cmp "$work/unpacked/$top/kelbo12.html" "$page" || fail "kelbo12.html is not $page"
echo "$(basename "$zip"): x86/kelbo12.exe and x64/kelbo12.exe, as built, with README.md, LICENSE${page:+ and kelbo12.html}"
