// The record of a WASI module's run as the page and its tests keep it: each
// write to standard output or standard error, whole, with whether it was
// refused, and each step report (the kelbo12_steps.report import), in the
// order the module made them. The page (web/page.js) and the tests under
// Node (tests/wasi/wasi_run.mjs) take their imports from here, each over its
// own WASI layer.
//
// The module runs synchronously, and a run that does not end (a walk round a
// cycle of cells) would hold the page for ever: after record_budget records
// the imports end the run by throwing a stop, which record_end notes as the
// record's last, { type: 'stopped', records }, where a run that ends has its
// { type: 'exit', status }.
const errno_io = 29;

// Every run that ends makes some hundred records (the normal run 121); a walk
// round a cycle makes 8 at each turn.
export const record_budget = 1000;

// What the imports throw once the budget is spent, for record_end alone to catch.
class budget_spent {
    constructor(records) {
        this.records = records;
    }
}

// memory() gives the module's memory once it is instantiated; other_write is
// the WASI layer's own fd_write, for any file but the standard streams;
// refused(fd) says whether to refuse a write, which then answers EIO as a device would.
export function recording_imports(record, { memory, other_write, refused }) {
    let records = 0;
    // Each record is counted as it is about to be made: the run stops with the budget's records whole.
    const count = () => {
        if (records === record_budget) {
            throw new budget_spent(records);
        }
        records += 1;
    };
    return {
        fd_write(fd, iovs, iovs_length, written) {
            if (fd !== 1 && fd !== 2) {
                return other_write(fd, iovs, iovs_length, written);
            }
            count();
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
            count();
            record.push({ type: 'report', text: String.fromCharCode(...new Uint8Array(memory().buffer, pointer, length)) });
        },
    };
}

// Runs START, the WASI layer's start of the instance, which gives its exit
// status, and adds how the run ended to RECORD: its exit, or its stop where the budget ran out.
export function record_end(record, start) {
    try {
        record.push({ type: 'exit', status: start() });
    } catch (error) {
        if (!(error instanceof budget_spent)) {
            throw error;
        }
        record.push({ type: 'stopped', records: error.records });
    }
}
