#!/bin/sh
# version_resource_test.sh STRINGS EXE NAME VERSION
# The executable's version resource names the product and its version, as
# Windows shows them in the file's properties.
set -eu
strings=$1
exe=$2
name=$3
version=$4

fail() {
  echo "$exe: $*" >&2
  exit 1
}

# The resource's texts are UTF-16; each value follows its key.
texts=$("$strings" -el "$exe")
value_of() {
  printf '%s\n' "$texts" | awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }'
}
for key_value in "ProductName=$name" "ProductVersion=$version" "FileVersion=$version" "OriginalFilename=$name.exe"; do
  key=${key_value%%=*}
  expected=${key_value#*=}
  actual=$(value_of "$key")
  [ "$actual" = "$expected" ] || fail "$key is '$actual', expected '$expected'"
done
echo "$exe: version resource of $name $version"
