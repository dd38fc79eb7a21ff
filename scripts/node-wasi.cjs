#!/usr/bin/env node
// node-wasi.cjs MODULE [ARGUMENT...]
// Runs a WASI module (wasm32-wasi) under Node's node:wasi, as a command runs:
// the module gets this process's standard input, output and error, the
// arguments (the module's path first) and the environment, and its exit
// status becomes this process's. Works with Node 18.20 and 20.
'use strict';

const fs = require('node:fs');

// node:wasi announces itself as experimental on standard error, which belongs
// to the module alone; every other warning still shows.
const emit_warning = process.emitWarning;
process.emitWarning = function (warning, ...rest) {
    const type = typeof rest[0] === 'string' ? rest[0] : rest[0]?.type;
    if (type === 'ExperimentalWarning' && String(warning).startsWith('WASI ')) {
        return;
    }
    emit_warning.call(process, warning, ...rest);
};
const { WASI } = require('node:wasi');

const [module_path, ...module_arguments] = process.argv.slice(2);
if (module_path === undefined) {
    fs.writeSync(2, 'usage: node-wasi.cjs MODULE [ARGUMENT...]\n');
    process.exit(2);
}

const wasi = new WASI({
    version: 'preview1',
    args: [module_path, ...module_arguments],
    env: process.env,
    stdin: 0,
    stdout: 1,
    stderr: 2,
    returnOnExit: true,
});
const compiled = new WebAssembly.Module(fs.readFileSync(module_path));
// (Node 18 has no getImportObject: its imports are named by hand.)
const instance = new WebAssembly.Instance(compiled, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
