#!/usr/bin/env bash
# links_test.sh SOURCE_DIR DOCUMENT...
# Every relative link in the documents leads to a file or folder of the tree,
# and every link to a heading (#name) to a heading that the target has.
set -euo pipefail
source_dir=$1
shift

# GitHub's anchor for a heading: lower case, punctuation but - and _ dropped, spaces as -.
anchors_of() {
  sed -n 's/^#\{1,6\} \{1,\}//p' "$1" | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

dead=0
checked=0
for document in "$@"; do
  path="$source_dir/$document"
  [ -f "$path" ] || { echo "$document: no such document" >&2; dead=$((dead + 1)); continue; }
  folder=$(dirname "$path")
  # Inline links [text](target) and reference definitions [name]: target, outside code blocks.
  targets=$(awk '/^```/ { code = !code; next } !code' "$path" |
    { grep -o '\](\([^)]*\))' || true; } | sed 's/^](\(.*\))$/\1/'
    awk '/^```/ { code = !code; next } !code' "$path" | sed -n 's/^ \{0,3\}\[[^]]*\]: *\([^ ]*\).*/\1/p')
  for target in $targets; do
    case $target in
    http://* | https://* | mailto:*) continue ;;
    esac
    checked=$((checked + 1))
    file=${target%%#*}
    anchor=
    [[ $target == *#* ]] && anchor=${target#*#}
    resolved=$path
    if [ -n "$file" ]; then
      resolved="$folder/$file"
      if [ ! -e "$resolved" ]; then
        echo "$document: dead link to $target" >&2
        dead=$((dead + 1))
        continue
      fi
    fi
    if [ -n "$anchor" ] && ! anchors_of "$resolved" | grep -qxF "$anchor"; then
      echo "$document: $target names no heading there" >&2
      dead=$((dead + 1))
    fi
  done
done
[ "$dead" -eq 0 ] || exit 1
[ "$checked" -gt 0 ] || { echo "no relative link found in $*: the scan is broken" >&2; exit 1; }
echo "$checked relative links in $# documents, all leading somewhere"
