#!/usr/bin/env bash
# wasmedge-wasi.sh MODULE [ARGUMENT...]
# Runs a WASI module (wasm32-wasi) under WasmEdge as a command runs, as
# scripts/node-wasi.cjs does under Node: WasmEdge hands the module this
# process's standard streams and the arguments (the module's path first), and
# ends with its exit status, but gives it only the environment named in its
# --env options. Each entry of the environment that this script was given is
# named there, byte for byte, in its order.
#
# WasmEdge is a native process that leaves SIGPIPE at its default: a write to
# a pipe whose reader has gone ends it by that signal, as it ends a native
# program; the module has no signals of its own to ignore it with.
set -euo pipefail

if (($# == 0)); then
  echo "usage: wasmedge-wasi.sh MODULE [ARGUMENT...]" >&2
  exit 2
fi
environment=()
while IFS= read -r -d '' entry; do
  environment+=(--env "$entry")
done <"/proc/$$/environ"
exec wasmedge "${environment[@]}" -- "$@"
