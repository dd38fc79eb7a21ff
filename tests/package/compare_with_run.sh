#!/usr/bin/env bash
# compare_with_run.sh [DIFFOSCOPE OPTIONS...] CONTROL VARIED
# Takes diffoscope's place for reprotest when the control build is the test
# run's own release (reprotest --control-build CONTROL): the varied build may
# end before the run has made its release, so this waits until the file
# KELBO12_RUN_RELEASE_READY exists, puts the files of KELBO12_ARTEFACTS (shell
# patterns, relative to the run's checkout KELBO12_RUN_TREE) under
# CONTROL/source-root as a control build would leave them, and compares through
# compare_builds.sh. It gives up after KELBO12_RUN_RELEASE_WAIT seconds (an
# hour by default).
set -euo pipefail
control=${*: -2:1}
ready=${KELBO12_RUN_RELEASE_READY:?the file made once the release of the run is made}
tree=${KELBO12_RUN_TREE:?the checkout of the run}
patterns=${KELBO12_ARTEFACTS:?the patterns of the artefacts}
limit=${KELBO12_RUN_RELEASE_WAIT:-3600}
here=$(cd "$(dirname "$0")" && pwd)

waited=0
if [ ! -e "$ready" ]; then
  echo "the varied build is done; waiting for the run's release ($ready)"
fi
while [ ! -e "$ready" ]; do
  if [ "$waited" -ge "$limit" ]; then
    echo "the run made no release in $limit s"
    exit 2
  fi
  sleep 2
  waited=$((waited + 2))
done
[ "$waited" -eq 0 ] || echo "the run's release came $waited s after the varied build"

rm -rf "$control"
mkdir -p "$control/source-root"
taken=0
cd "$tree"
# shellcheck disable=SC2086 # the patterns are expanded on purpose
for file in $patterns; do
  if [ ! -f "$file" ]; then
    echo "the run left no $file"
    exit 2
  fi
  mkdir -p "$control/source-root/$(dirname "$file")"
  cp -p "$file" "$control/source-root/$file"
  taken=$((taken + 1))
done
echo "the run's release and programs as the control build: $taken files from $tree"
exec "$here/compare_builds.sh" "$@"
