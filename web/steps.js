// The record of one run (the step module's reports, the writes and the exit,
// in the order they happened) folded into the steps that the page shows, each
// with the state of the program's cells and references as that step leaves it.

export const reference_names = ['head', 'new_cell', 'current'];
const stream_names = { 1: 'standard output', 2: 'standard error' };

// A report is "KIND ARGUMENT... FILE LINE".
function parse(text) {
    const fields = text.split(' ');
    return {
        kind: fields[0],
        args: fields.slice(1, -2),
        file: fields[fields.length - 2],
        line: Number(fields[fields.length - 1]),
    };
}

const start_state = () => ({ cells: [], refs: { head: null, new_cell: null, current: null } });

// The state that one report leaves, made anew: no earlier step's state is changed.
function apply(state, report) {
    const [first, second] = report.args;
    const cells = state.cells.map((cell) => ({ ...cell }));
    const refs = { ...state.refs };
    const cell_at = (address) => cells.find((cell) => cell.address === address);
    const target = (text) => (text === 'null' ? null : text);
    switch (report.kind) {
        case 'cell':
            // Its storage is taken and its next set to null; its value is whatever the storage held.
            if (cell_at(first) === undefined) {
                cells.push({ address: first, value: null, next: null, held: false });
            }
            break;
        case 'value':
            if (cell_at(first) !== undefined) {
                cell_at(first).value = Number(second);
            }
            break;
        case 'next':
            if (cell_at(first) !== undefined) {
                cell_at(first).next = target(second);
            }
            break;
        case 'ref':
            if (reference_names.includes(first)) {
                refs[first] = target(second);
            }
            break;
        default:
            return state;
    }
    // A cell once referred to, and then by nothing, is drawn apart; a new one is not, before its reference is set.
    for (const cell of cells) {
        cell.held ||= Object.values(refs).includes(cell.address) || cells.some((other) => other.next === cell.address);
    }
    return { cells, refs };
}

// The writes that come one after another on a stream, with no report between
// (the failure report goes out a character at a time), are one step.
export function fold_record(record) {
    const steps = [];
    let state = start_state();
    let writes = 0;
    let status;
    // A write that no record announces (shutdown's line end, the report) is told within the run-frame step it comes in.
    let within;
    const entries = {};
    for (const event of record) {
        const last = steps[steps.length - 1];
        if (event.type === 'write') {
            if (!event.refused) {
                writes += 1;
            }
            // A write that the module announced ("write put FILE LINE") is that report's step.
            if (last?.kind === 'write' && last.bytes === undefined) {
                Object.assign(last, { fd: event.fd, refused: event.refused, bytes: [...event.bytes], writes });
                continue;
            }
            if (event.fd === 2 && last?.kind === 'write' && last.fd === event.fd && last.refused === event.refused) {
                last.bytes = [...last.bytes, ...event.bytes];
                last.writes = writes;
                continue;
            }
            // Only the last-chance handler writes to standard error.
            const place = event.fd === 2 ? (entries.last_chance_handler ?? within) : within;
            steps.push({ kind: 'write', fd: event.fd, refused: event.refused, bytes: [...event.bytes], within: place, state, writes });
            continue;
        }
        if (event.type === 'exit') {
            status = event.status;
            steps.push({ kind: 'exit', status, state, writes });
            continue;
        }
        const report = parse(event.text);
        if (report.kind === 'enter') {
            within = { name: report.args[0], file: report.file, line: report.line };
            entries[within.name] = within;
        }
        if (report.kind === 'write') {
            steps.push({ kind: 'write', name: report.args[0], file: report.file, line: report.line, state, writes });
            continue;
        }
        const before = state;
        state = apply(state, report);
        steps.push({ ...report, before, state, writes });
    }
    return steps;
}

// The failure roads that the page offers, counted from the normal run's record:
// each cell it asks for, each write of standard output, each check.
export function roads_of(record) {
    const steps = fold_record(record);
    const roads = [{ name: 'the normal run' }];
    const cells = steps.filter((step) => step.kind === 'cell');
    cells.forEach((step, i) =>
        roads.push({
            group: 'The heap refuses a cell: STORAGE_ERROR',
            name: `the heap refuses cell ${i + 1} of ${cells.length} (line ${step.line})`,
            fault: `heap:${i + 1}`,
        }),
    );
    const outputs = record.filter((event) => event.type === 'write' && event.fd === 1);
    let delivered = '';
    const begun = [];
    outputs.forEach((event, i) => {
        const text = new TextDecoder().decode(event.bytes);
        roads.push({
            group: 'Standard output refuses a write: DEVICE_ERROR',
            name: `standard output refuses write ${i + 1} of ${outputs.length} (${shown_text(text)})`,
            refuse_from: i + 1,
        });
        if (delivered !== '' && !delivered.endsWith('\n')) {
            begun.push(i + 1);
        }
        delivered += text;
    });
    for (const n of begun) {
        roads.push({
            group: "…and then the shutdown's line end: PROGRAM_ERROR",
            name: `standard output refuses write ${n} and the shutdown's line end`,
            refuse_from: n,
            refuse_through: Infinity,
        });
    }
    const checks = steps.filter((step) => step.kind === 'check');
    checks.forEach((step, i) =>
        roads.push({
            group: 'A null-reference check finds null: CONSTRAINT_ERROR',
            name: `check ${i + 1} of ${checks.length}, on line ${step.line}, finds null`,
            fault: `null:${i + 1}`,
        }),
    );
    return roads;
}

// A write's bytes in words: its texts quoted, each line end said.
function shown_text(text) {
    const parts = text.split('\n').map((piece) => (piece.length > 64 ? `“${piece.slice(0, 64)}…”` : piece === '' ? '' : `“${piece}”`));
    const said = [];
    parts.forEach((part, i) => {
        if (part !== '') {
            said.push(part);
        }
        if (i < parts.length - 1) {
            said.push('a line end');
        }
    });
    return said.join(', then ').replace(/, then a line end$/, ' and a line end');
}

function value_of(state, address) {
    return state.cells.find((cell) => cell.address === address)?.value ?? null;
}

// A cell as a reader knows it: by its value once it has one, else by its address.
function cell_named(state, address) {
    const value = value_of(state, address);
    return value === null ? `the cell at ${address}` : `the cell of ${value}`;
}

function owner_named(state, address) {
    return state.refs.head === address ? 'the head cell' : cell_named(state, address);
}

const entered = {
    start_up: 'start-up readies the standard files',
    kelbo12: 'the script kelbo12 begins',
    shut_down: 'shutdown begins',
    finalize: 'the writer closes its files, and ends a begun line',
    last_chance_handler: 'the failure reaches the last-chance handler, which shuts down and reports it',
};

function what_happened(step) {
    const [first, second] = step.args ?? [];
    switch (step.kind) {
        case 'cell':
            return `a cell is taken from the heap at ${first}; its value is not set yet`;
        case 'value':
            return `${owner_named(step.before, first)} now holds ${second}`;
        case 'next':
            return second === 'null'
                ? `${owner_named(step.before, first)} now refers to no cell: null`
                : `${owner_named(step.before, first)} now refers to ${cell_named(step.state, second)}`;
        case 'ref':
            return second === 'null' ? `${first} is null` : `${first} now refers to ${cell_named(step.state, second)}`;
        case 'check':
            return first === 'null'
                ? 'a null-reference check finds null: it fails'
                : `a null-reference check finds ${cell_named(step.state, first)}: it passes`;
        case 'enter':
            return entered[first] ?? `the run reaches ${first}`;
        case 'raise':
            return `${first} is raised, and leaves everything up to the last-chance handler at once`;
        case 'write': {
            if (step.bytes === undefined) {
                return `${step.name} writes nothing: the run ends before its write`;
            }
            const stream = stream_names[step.fd] ?? `file ${step.fd}`;
            const text = shown_text(new TextDecoder().decode(new Uint8Array(step.bytes)));
            if (step.refused) {
                return step.fd === 2 ? `${stream} refuses the report: ${text}` : `${stream} refuses ${text}`;
            }
            return step.fd === 2 ? `${stream} takes the report: ${text}` : `${stream} takes ${text}`;
        }
        case 'exit':
            return `the run ends with exit status ${step.status}`;
        default:
            return step.kind;
    }
}

// "line 74: head->next = new_cell; the head cell now refers to the cell of 21"
export function words_of_step(step, source_path, source_lines) {
    const what = what_happened(step);
    if (step.file === undefined && step.within !== undefined) {
        return `${step.within.file}, in ${step.within.name} from line ${step.within.line}: ${what}.`;
    }
    if (step.file === undefined) {
        return `${what[0].toUpperCase()}${what.slice(1)}.`;
    }
    if (step.file !== source_path) {
        return `${step.file}, line ${step.line}: ${what}.`;
    }
    const statement = (source_lines[step.line - 1] ?? '').trim();
    return `line ${step.line}: ${statement}${statement.endsWith(';') ? ' ' : ' — '}${what}.`;
}
