#!/usr/bin/env bash
# named_files_test.sh SOURCE_DIR DOCUMENT...
# Every file of the tree that the documents name by its path, in backticks, in
# a code block or in prose (tests/package/rpm_install_test.sh, scripts/test.sh,
# tests/unit/, tests/process/vterm_screen.*), exists: a folder where the path
# ends in /, at least one file where it holds a *. Only paths under the tree's
# own folders are read, and of files only those named with a source's ending,
# so that what a build makes (build/..., tests/fault/kelbo12_fault.exe) is not
# taken for a missing source.
set -euo pipefail
source_dir=$1
shift

folders='tests|scripts|cmake|packaging|bench|web|docs|console|run|demo|man'
endings='sh|mjs|cjs|js|cpp|c|h|cmake|txt|supp|json|md|clang-tidy'
missing=0
checked=0
for document in "$@"; do
  path="$source_dir/$document"
  [ -f "$path" ] || { echo "$document: no such document" >&2; missing=$((missing + 1)); continue; }
  # A path starts where no other path character stands before it, so that
  # build/gcc/tests/wasi is not read as tests/wasi; a full stop ends a sentence.
  names=$(grep -oP "(?<![\\w./<>-])(?:$folders)/[\\w./*+-]*" "$path" | sed 's/\.*$//' | sort -u)
  for name in $names; do
    case $name in
    */ | *\**) ;;
    *) [[ $name =~ \.($endings)$ ]] || continue ;;
    esac
    checked=$((checked + 1))
    if [[ $name == *\** ]]; then
      compgen -G "$source_dir/$name" >/dev/null && continue
    elif [ -e "$source_dir/$name" ]; then
      continue
    fi
    echo "$document names $name, which the tree does not have" >&2
    missing=$((missing + 1))
  done
done
[ "$missing" -eq 0 ] || exit 1
[ "$checked" -gt 0 ] || { echo "no path of the tree found in $*: the scan is broken" >&2; exit 1; }
echo "$checked paths named in $# documents, all in the tree"
