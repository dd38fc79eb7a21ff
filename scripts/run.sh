#!/usr/bin/env bash
# Builds the Linux release, kelbo12 linked statically against musl, and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --workflow --preset musl >/dev/null
exec build/musl/kelbo12
