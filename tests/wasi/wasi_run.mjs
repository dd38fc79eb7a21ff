// Runs a WASI module under Node's node:wasi with its standard output and
// standard error kept in memory, one write at a time, so that a test can
// refuse chosen writes as a device would (fd_write answers EIO) and see, in
// order, each write and each step report (the kelbo12_steps.report import,
// where the module has it) as the module made them, and how the run ended:
// its exit, or the stop that the record's budget makes (web/wasi_record.js).
import { readFileSync } from 'node:fs';

import { record_end, recording_imports } from '../../web/wasi_record.js';

// node:wasi announces itself as experimental; the tests' own output need not carry it.
const emit_warning = process.emitWarning;
process.emitWarning = function (warning, ...rest) {
    const type = typeof rest[0] === 'string' ? rest[0] : rest[0]?.type;
    if (type === 'ExperimentalWarning' && String(warning).startsWith('WASI ')) {
        return;
    }
    emit_warning.call(process, warning, ...rest);
};
// (Imported only now: it announces itself as it loads.)
const { WASI } = await import('node:wasi');

const compiled = new Map();

function module_of(path) {
    if (!compiled.has(path)) {
        compiled.set(path, new WebAssembly.Module(readFileSync(path)));
    }
    return compiled.get(path);
}

export function imports_of(path) {
    return WebAssembly.Module.imports(module_of(path)).map((entry) => `${entry.module}.${entry.name}`);
}

// run(path, { env, refuse_stdout: [N...] (the Nth writes to standard output,
// counted from 1), refuse_stderr: every write to standard error })
// gives { record, events, stdout, stderr, status, stopped }: the record as the
// page keeps it (web/wasi_record.js), with its exit or its stop, and its events
// in order, each { write: fd, bytes, refused } or { report: text }; the status
// is undefined, and stopped the record's stop, where the budget stopped the run.
export function run(path, { env = {}, refuse_stdout = [], refuse_stderr = false } = {}) {
    const wasi = new WASI({ version: 'preview1', args: ['kelbo12'], env, returnOnExit: true });
    const record = [];
    let instance;
    let stdout_writes = 0;
    const { fd_write, report } = recording_imports(record, {
        memory: () => instance.exports.memory,
        other_write: wasi.wasiImport.fd_write,
        refused: (fd) => (fd === 1 ? refuse_stdout.includes(++stdout_writes) : refuse_stderr),
    });
    instance = new WebAssembly.Instance(module_of(path), {
        wasi_snapshot_preview1: { ...wasi.wasiImport, fd_write },
        kelbo12_steps: { report },
    });
    record_end(record, () => wasi.start(instance));
    const end = record.at(-1);
    const events = record
        .slice(0, -1)
        .map((e) => (e.type === 'write' ? { write: e.fd, bytes: Buffer.from(e.bytes), refused: e.refused } : { report: e.text }));
    const taken = (fd) => Buffer.concat(events.filter((e) => e.write === fd && !e.refused).map((e) => e.bytes));
    const stopped = end.type === 'stopped' ? end : undefined;
    return { record, events, stdout: taken(1), stderr: taken(2), status: end.status, stopped };
}
