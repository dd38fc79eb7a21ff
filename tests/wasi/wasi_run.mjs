// Runs a WASI module under Node's node:wasi with its standard output and
// standard error kept in memory, one write at a time, so that a test can
// refuse chosen writes as a device would (fd_write answers EIO) and see, in
// order, each write and each step report (the kelbo12_steps.report import,
// where the module has it) as the module made them.
import { readFileSync } from 'node:fs';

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

const eio = 29;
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
// gives { events, stdout, stderr, status }: events in order, each
// { write: fd, bytes, refused } or { report: text }.
export function run(path, { env = {}, refuse_stdout = [], refuse_stderr = false } = {}) {
    const wasi = new WASI({ version: 'preview1', args: ['kelbo12'], env, returnOnExit: true });
    const events = [];
    let instance;
    let stdout_writes = 0;
    const fd_write = (fd, iovs, iovs_length, written) => {
        if (fd !== 1 && fd !== 2) {
            return wasi.wasiImport.fd_write(fd, iovs, iovs_length, written);
        }
        const memory = new DataView(instance.exports.memory.buffer);
        const pieces = [];
        for (let i = 0; i < iovs_length; ++i) {
            const base = memory.getUint32(iovs + 8 * i, true);
            const length = memory.getUint32(iovs + 8 * i + 4, true);
            pieces.push(new Uint8Array(instance.exports.memory.buffer, base, length).slice());
        }
        const bytes = Buffer.concat(pieces);
        const refused = fd === 1 ? refuse_stdout.includes(++stdout_writes) : refuse_stderr;
        events.push({ write: fd, bytes, refused });
        if (refused) {
            return eio;
        }
        memory.setUint32(written, bytes.length, true);
        return 0;
    };
    const report = (pointer, length) => {
        const text = Buffer.from(instance.exports.memory.buffer, pointer, length).toString('latin1');
        events.push({ report: text });
    };
    instance = new WebAssembly.Instance(module_of(path), {
        wasi_snapshot_preview1: { ...wasi.wasiImport, fd_write },
        kelbo12_steps: { report },
    });
    const status = wasi.start(instance);
    const taken = (fd) => Buffer.concat(events.filter((e) => e.write === fd && !e.refused).map((e) => e.bytes));
    return { events, stdout: taken(1), stderr: taken(2), status };
}
