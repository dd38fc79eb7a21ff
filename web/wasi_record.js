// The record of a WASI module's run as the page and its tests keep it: each
// write to standard output or standard error, whole, with whether it was
// refused, and each step report (the kelbo12_steps.report import), in the
// order the module made them. The page (web/page.js) and the tests under
// Node (tests/wasi/wasi_run.mjs) take their imports from here, each over its
// own WASI layer.
const errno_io = 29;

// memory() gives the module's memory once it is instantiated; other_write is
// the WASI layer's own fd_write, for any file but the standard streams;
// refused(fd) says whether to refuse a write, which then answers EIO as a device would.
export function recording_imports(record, { memory, other_write, refused }) {
    return {
        fd_write(fd, iovs, iovs_length, written) {
            if (fd !== 1 && fd !== 2) {
                return other_write(fd, iovs, iovs_length, written);
            }
            const { buffer } = memory();
            const view = new DataView(buffer);
            const pieces = [];
            let length = 0;
            for (let i = 0; i < iovs_length; ++i) {
                const base = view.getUint32(iovs + 8 * i, true);
                const size = view.getUint32(iovs + 8 * i + 4, true);
                pieces.push(new Uint8Array(buffer, base, size).slice());
                length += size;
            }
            const bytes = new Uint8Array(length);
            let at = 0;
            for (const piece of pieces) {
                bytes.set(piece, at);
                at += piece.length;
            }
            const refuse = refused(fd);
            record.push({ type: 'write', fd, bytes, refused: refuse });
            if (refuse) {
                return errno_io;
            }
            view.setUint32(written, length, true);
            return 0;
        },
        // A report is ASCII text.
        report(pointer, length) {
            record.push({ type: 'report', text: String.fromCharCode(...new Uint8Array(memory().buffer, pointer, length)) });
        },
    };
}
