#!/usr/bin/env bash
# compare_builds.sh [DIFFOSCOPE OPTIONS...] CONTROL VARIED
# Takes diffoscope's place for reprotest, which hands it its options and then
# the artefacts of the control build and of the varied build: the same files
# must be in both, byte for byte the same, and none may hold the path of a
# folder the release was built in (the ERE in KELBO12_BUILD_FOLDERS). It prints
# the SHA-256 of every file of both builds; on a difference, diffoscope's
# summary. Ends with status 0 when alike, 1 when not, as diffoscope does.
set -euo pipefail
control=${*: -2:1}/source-root
varied=${*: -1}/source-root
folders=${KELBO12_BUILD_FOLDERS:?the ERE of the build folders}

report_dir=$(mktemp -d)
trap 'rm -rf "$report_dir"' EXIT

mapfile -t files < <(cd "$control" && find . -type f | sed 's|^\./||' | sort)
mapfile -t varied_files < <(cd "$varied" && find . -type f | sed 's|^\./||' | sort)
[ "${#files[@]}" -gt 0 ] || { echo "the control build left no artefact"; exit 1; }
if [ "${files[*]}" != "${varied_files[*]}" ]; then
  echo "the builds made different files: control ${files[*]}; varied ${varied_files[*]}"
  exit 1
fi

echo "SHA-256 of the control build's and the varied build's files:"
for file in "${files[@]}"; do
  echo "  $(sha256sum <"$control/$file" | cut -d' ' -f1)  $(sha256sum <"$varied/$file" | cut -d' ' -f1)  $file"
done

differences=0
for file in "${files[@]}"; do
  if cmp -s "$control/$file" "$varied/$file"; then
    continue
  fi
  differences=$((differences + 1))
  echo "$file differs between the control build and the varied build"
  if command -v diffoscope >/dev/null; then
    report=$report_dir/diffoscope.txt
    diffoscope --text "$report" "$control/$file" "$varied/$file" >/dev/null 2>&1 || true
    # Its summary: the parts that differ, then the first lines that do.
    grep -E '^(│ )*├── ' "$report" | head -n 20 || true
    grep -E '^(│ )*[-+]' "$report" | grep -vE '^(---|\+\+\+) ' | head -n 20 || true
  fi
done

# leaked_path NAME FILE: names FILE when strings, 8-bit or UTF-16 as Windows
# keeps its resources, finds a build folder in it, with the first such string.
leaked_path() {
  local line
  line=$({ strings -a "$2"; strings -a -el "$2"; } | grep -E -m 1 -e "$folders" || true)
  [ -z "$line" ] || echo "$1: $line"
}

# The packages are looked into as well: their members are compressed.
leaks=$report_dir/leaks.txt
: >"$leaks"
for build in "$control" "$varied"; do
  for file in "${files[@]}"; do
    unpacked=$report_dir/unpacked
    rm -rf "$unpacked"
    mkdir "$unpacked"
    case $file in
      *.deb) dpkg-deb -R "$build/$file" "$unpacked" ;;
      *.zip) unzip -q "$build/$file" -d "$unpacked" ;;
      *.rpm)
        # rpm 4.20's rpm2cpio writes 10240-byte blocks, the last padded after
        # the archive's end, where cpio stops reading and exits: through a
        # pipe, rpm2cpio was now and then ended by SIGPIPE in that last write.
        rpm2cpio "$build/$file" >"$report_dir/payload.cpio"
        (cd "$unpacked" && cpio -idm --quiet <"$report_dir/payload.cpio")
        ;;
      *.tar.gz) tar -xzf "$build/$file" -C "$unpacked" ;;
    esac
    leaked_path "$file" "$build/$file" >>"$leaks"
    while IFS= read -r member; do
      leaked_path "$file: ${member#"$unpacked"/}" "$member" >>"$leaks"
    done < <(find "$unpacked" -type f)
  done
done
sort -u "$leaks"

if [ "$differences" -ne 0 ]; then
  echo "$differences of ${#files[@]} release files differ between the control build and the varied build"
  exit 1
fi
if [ -s "$leaks" ]; then
  echo "$(sort -u "$leaks" | wc -l) files hold the path of a folder they were built in"
  exit 1
fi
echo "the same ${#files[@]} files from the control build and the varied build, with no build folder's path inside"
