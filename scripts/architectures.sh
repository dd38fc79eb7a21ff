#!/bin/sh
# Reads packaging/architectures.txt, the one list of the architectures that
# kelbo12 is released for.
#
#   architectures.sh               this machine's release's architectures, one a line
#   architectures.sh release       the release whose architectures those are
#   architectures.sh all           every architecture of every release, one a line
#   architectures.sh FIELD ARCH    ARCH's gnu_type, qemu, releases, rpm or processor
#
# The release is VERSION_ID's major number in /etc/os-release (or in the file
# KELBO12_OS_RELEASE names). A release newer than any in the list, or one
# without a number (Debian testing and unstable), takes the newest release's
# architectures; one older than all of them is refused.
set -eu
table=$(dirname "$0")/../packaging/architectures.txt
os_release=${KELBO12_OS_RELEASE:-/etc/os-release}

rows() {
  grep -v -e '^#' -e '^[[:space:]]*$' "$table"
}

fail() {
  echo "architectures.sh: $*" >&2
  exit 1
}

# The releases the list names, oldest first.
releases() {
  rows | awk '{ print $4 }' | tr ',' '\n' | sort -n -u
}

release() {
  version=$(sed -n 's/^VERSION_ID=//p' "$os_release" | tr -d "\"'")
  major=${version%%.*}
  newest=$(releases | tail -n 1)
  case $major in
    '' | *[!0-9]*) echo "$newest" ;;
    *)
      if [ "$major" -gt "$newest" ]; then
        echo "$newest"
      elif releases | grep -qx "$major"; then
        echo "$major"
      else
        fail "release $version is older than those kelbo12 is built on: $(releases | tr '\n' ' ')"
      fi
      ;;
  esac
}

case $# in
  0)
    chosen=$(release)
    rows | awk -v release="$chosen" '{ n = split($4, r, ","); for (i = 1; i <= n; i++) if (r[i] == release) print $1 }'
    ;;
  1)
    case $1 in
      release) release ;;
      all) rows | awk '{ print $1 }' ;;
      *) fail "usage: architectures.sh [release | all | FIELD ARCH]" ;;
    esac
    ;;
  2)
    case $1 in
      gnu_type) column=2 ;;
      qemu) column=3 ;;
      releases) column=4 ;;
      rpm) column=5 ;;
      processor) column=6 ;;
      *) fail "no field $1: gnu_type, qemu, releases, rpm or processor" ;;
    esac
    value=$(rows | awk -v arch="$2" -v column="$column" '$1 == arch {
      if (column < 6) { print $column; exit }
      line = $0; for (i = 1; i < 6; i++) sub(/^[^[:space:]]+[[:space:]]+/, "", line); print line; exit }')
    [ -n "$value" ] || fail "no architecture $2 in $table"
    echo "$value"
    ;;
  *) fail "usage: architectures.sh [release | all | FIELD ARCH]" ;;
esac
