#!/usr/bin/env bash
# Run as: shellcheck_test.sh SHELLCHECK SOURCE_DIR
# Every shell script of the tree passes shellcheck, following what it sources
# (.shellcheckrc). The scripts are found, not listed: every file git tracks or
# would add (so a new script is checked before it is committed) that is named
# *.sh or starts with a shell's #! line.
set -euo pipefail
shellcheck=$1
source_dir=$2
cd "$source_dir"

# candidates: NUL-separated paths of the files to look at.
candidates() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    echo "not a git checkout: looking at every file outside build folders" >&2
    find . -type d \( -name .git -o -name 'build*' \) -prune -o -type f -print0 | sed -z 's|^\./||'
  fi
}

is_shell_script() {
  local first=""
  [[ $1 == *.sh ]] && return 0
  IFS= read -r first <"$1" 2>/dev/null || true
  [[ $first =~ ^#![[:space:]]*[^[:space:]]*/(env[[:space:]]+)?(sh|bash|dash|ksh)([[:space:]]|$) ]]
}

scripts=()
while IFS= read -r -d '' file; do
  # A tracked file deleted in the work tree is not there to check.
  if [[ -f $file ]] && is_shell_script "$file"; then
    scripts+=("$file")
  fi
done < <(candidates | sort -z)
((${#scripts[@]})) || { echo "no shell scripts found under $source_dir" >&2; exit 1; }

version=$("$shellcheck" --version | sed -n 's/^version: //p')
if ! findings=$("$shellcheck" -x -f gcc "${scripts[@]}"); then
  printf '%s\n' "$findings"
  echo "shellcheck $version: $(grep -c . <<<"$findings") findings in ${#scripts[@]} scripts" >&2
  exit 1
fi
echo "${#scripts[@]} shell scripts pass shellcheck $version"
