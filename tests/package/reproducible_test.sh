#!/usr/bin/env bash
# reproducible_test.sh REPOSITORY WORK_DIR
# Builds the release twice, each time from a fresh clone of REPOSITORY's
# committed HEAD (changes not committed there are not part of it), in two
# folders of different lengths under WORK_DIR, at least a second apart, with
# SOURCE_DATE_EPOCH unset and the second build in another time zone. The .deb,
# the Windows zip and the four executables (the musl release, the glibc build
# and both .exe files) must come out byte for byte the same, and none of them
# may hold the path of either folder or of REPOSITORY. On a difference,
# diffoscope, where it is installed, says what differs.
set -euo pipefail
repository=$(cd "$1" && pwd)
work=$2

fail() {
  echo "$*" >&2
  exit 1
}

commit=$(git -C "$repository" rev-parse HEAD)
if [ -n "$(git -C "$repository" status --porcelain --untracked-files=no)" ]; then
  echo "$repository has changes that are not committed: they are not built"
fi
echo "building commit $commit twice"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
first=$work/one
second=$work/the-second-clone

executables=(build/debian/kelbo12 build/glibc/kelbo12 build/mingw-i686/kelbo12.exe build/mingw-x86_64/kelbo12.exe)

# build_release FOLDER: the release as a user makes it, in a fresh clone.
build_release() {
  local folder=$1 log=$1.log
  git clone -q --no-checkout "$repository" "$folder"
  git -C "$folder" checkout -q --detach "$commit"
  (
    cd "$folder"
    unset SOURCE_DATE_EPOCH
    cmake --workflow --preset debian
    cmake --workflow --preset mingw-i686
    cmake --workflow --preset mingw-x86_64
    # The glibc build packs the Windows zip, as the gcc stage's does.
    cmake -S . -B build/glibc -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=g++ \
      -DKELBO12_WIN32_EXE="$folder/build/mingw-i686/kelbo12.exe" \
      -DKELBO12_WIN64_EXE="$folder/build/mingw-x86_64/kelbo12.exe"
    cmake --build build/glibc
    cpack --config build/glibc/CPackConfig.cmake -G ZIP -B build/glibc
  ) >"$log" 2>&1 || { tail -n 30 "$log" >&2; fail "the release build in $folder failed (log: $log)"; }
}

# artefacts FOLDER: the six files, relative to FOLDER.
artefacts() {
  local deb zip
  deb=$(cd "$1" && echo build/debian/kelbo12_*.deb)
  zip=$(cd "$1" && echo build/glibc/kelbo12-*-windows.zip)
  [ -f "$1/$deb" ] && [ -f "$1/$zip" ] || fail "no .deb or no Windows zip in $1: $deb, $zip"
  printf '%s\n' "$deb" "$zip" "${executables[@]}"
}

started=$(date +%s)
build_release "$first"
# Times that a build writes differ from one second to the next.
while [ "$(date +%s)" -le $((started + 1)) ]; do sleep 0.2; done
TZ=KLB-13 build_release "$second"

mapfile -t files < <(artefacts "$first")
differences=0
for file in "${files[@]}"; do
  if cmp -s "$first/$file" "$second/$file"; then
    continue
  fi
  differences=$((differences + 1))
  echo "$file differs between the two builds"
  if command -v diffoscope >/dev/null; then
    report=$work/diffoscope-$(echo "$file" | tr / _).txt
    diffoscope --text "$report" "$first/$file" "$second/$file" >/dev/null 2>&1 || true
    # Its summary: the parts that differ, then the first lines that do.
    grep -E '^(│ )*├── ' "$report" | head -n 20 || true
    grep -E '^(│ )*[-+]' "$report" | grep -vE '^(---|\+\+\+) ' | head -n 20 || true
    echo "(diffoscope's whole report: $report)"
  fi
done

# leaked_path NAME FILE: names FILE when strings, 8-bit or UTF-16 as Windows
# keeps its resources, finds one of the folders in it, with the first such string.
leaked_path() {
  local line
  line=$({ strings -a "$2"; strings -a -el "$2"; } | grep -F -m 1 -e "$first" -e "$second" -e "$repository" || true)
  [ -z "$line" ] || echo "$1: $line"
}

# The packages are looked into as well: their members are compressed.
leaks=$work/leaks.txt
: >"$leaks"
for folder in "$first" "$second"; do
  for file in "${files[@]}"; do
    unpacked=$work/unpacked
    rm -rf "$unpacked"
    mkdir "$unpacked"
    case $file in
      *.deb) dpkg-deb -R "$folder/$file" "$unpacked" ;;
      *.zip) unzip -q "$folder/$file" -d "$unpacked" ;;
    esac
    leaked_path "$folder/$file" "$folder/$file" >>"$leaks"
    while IFS= read -r member; do
      leaked_path "$folder/$file: ${member#"$unpacked"/}" "$member" >>"$leaks"
    done < <(find "$unpacked" -type f)
  done
done
rm -rf "$work/unpacked"
cat "$leaks"

[ "$differences" -eq 0 ] || fail "$differences of ${#files[@]} release files differ between $first and $second"
[ ! -s "$leaks" ] || fail "$(wc -l <"$leaks") files hold the path of a folder they were built in"
(cd "$first" && sha256sum "${files[@]}")
echo "the same ${#files[@]} files from $first and $second, with neither folder's path inside"
