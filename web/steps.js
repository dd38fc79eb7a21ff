// The record of one run (the step module's reports, the writes and the exit,
// in the order they happened) folded into the steps that the page shows, each
// with the state of the program's cells, the calls in progress and their
// references as that step leaves it, and what the step changed. The fold reads
// every report; one that it cannot read stops it with an error that names it.

export const reference_names = ['head', 'new_cell', 'current'];
const stream_names = { 1: 'standard output', 2: 'standard error' };
const writer_forms = ['put', 'put_line', 'new_line'];
const address_pattern = /^(0x[0-9a-f]+|null)$/;

// The run frame's own steps, each said as what it does.
const entered = {
    start_up: 'start-up readies the standard files',
    shut_down: 'shutdown begins',
    finalize: 'the writer closes its files, and ends a begun line',
    last_chance_handler: 'the failure reaches the last-chance handler, which shuts down and reports it',
};

export class unreadable_report extends Error {
    constructor(text, why) {
        super(`the step view cannot read the module's report "${text}": ${why}`);
        this.name = 'unreadable_report';
    }
}

// The arguments that each kind of report has, each checked by its pattern.
const argument_patterns = {
    enter: [(a) => a in entered],
    call: [/^\w+$/],
    call_with: [/^\w+$/, /^\w+$/, address_pattern],
    return: [/^\w+$/],
    cell: [address_pattern],
    value: [address_pattern, /^-?[0-9]+$/],
    next: [address_pattern, address_pattern],
    ref: [/^\w+$/, address_pattern],
    check: [/^(\w+|-)$/, /^(0x[0-9a-f]+|null|-)$/, address_pattern],
    test: [/^\w+$/, /^(0x[0-9a-f]+|-)$/, address_pattern, /^[=!]=$/, /^null$/, /^(true|false)$/],
    raise: [/^[A-Z_.]+$/],
    write: [(a) => writer_forms.includes(a), /^[0-9]+$/],
};

// A report is "KIND ARGUMENT... FILE LINE".
function parse(text) {
    const fields = text.split(' ');
    const fail = (why) => {
        throw new unreadable_report(text, why);
    };
    if (fields[0] === 'cut') {
        fail(`the module had to cut a record of kind ${fields[1] ?? 'unknown'} short`);
    }
    if (fields[0] === 'no_room_for_cell') {
        fail('the module had no more room to tell cells apart');
    }
    const report = { kind: fields[0], args: fields.slice(1, -2), file: fields.at(-2), line: Number(fields.at(-1)) };
    const form = report.kind === 'call' && report.args.length === 3 ? 'call_with' : report.kind;
    const patterns = Object.hasOwn(argument_patterns, form) ? argument_patterns[form] : undefined;
    if (patterns === undefined) {
        fail(`no kind of report is called ${report.kind}`);
    }
    if (fields.length < 3 || !/^[\w/.-]+$/.test(report.file) || !Number.isInteger(report.line) || report.line < 1) {
        fail('it names no file and line');
    }
    const fits = (pattern, arg) => (typeof pattern === 'function' ? pattern(arg) : pattern.test(arg));
    if (report.args.length !== patterns.length || !patterns.every((pattern, i) => fits(pattern, report.args[i]))) {
        fail(`a ${report.kind} report does not read so`);
    }
    return report;
}

const run_frame = () => ({ name: 'run', from: null, locals: {} });
const start_state = () => ({ cells: [], refs: { head: null, new_cell: null, current: null }, frames: [run_frame()] });
const target = (text) => (text === 'null' ? null : text);

function copied(state) {
    return {
        cells: state.cells.map((cell) => ({ ...cell })),
        refs: { ...state.refs },
        frames: state.frames.map((frame) => ({ ...frame, locals: { ...frame.locals } })),
    };
}

// The calls in progress as a call or a return leaves them: they change the
// frames of the step that follows, and are no step of their own.
function framed(state, report, text) {
    const next = copied(state);
    const [name, local, address] = report.args;
    if (report.kind === 'call') {
        const locals = local === undefined ? {} : { [local]: target(address) };
        next.frames.unshift({ name, from: { file: report.file, line: report.line }, locals });
    } else if (next.frames[0].name !== name) {
        throw new unreadable_report(text, `${name} returns, but the innermost call is ${next.frames[0].name}'s`);
    } else {
        next.frames.shift();
    }
    return next;
}

// The state that one report leaves, made anew, and what it changed: no earlier step's state is changed.
function apply(state, report, text) {
    const [first, second] = report.args;
    const next = copied(state);
    const cell_at = (address) => next.cells.find((cell) => cell.address === address);
    const known = (address) => {
        if (address !== 'null' && cell_at(address) === undefined) {
            throw new unreadable_report(text, `${address} is no cell that the heap gave`);
        }
    };
    let changed;
    switch (report.kind) {
        case 'cell':
            // Its storage is taken; its value is whatever the storage held.
            if (cell_at(first) !== undefined) {
                throw new unreadable_report(text, `the heap gave ${first} twice`);
            }
            next.cells.push({ address: first, value: null, next: null, held: false });
            changed = { kind: 'cell', cell: first };
            break;
        case 'value':
            known(first);
            cell_at(first).value = Number(second);
            changed = { kind: 'value', cell: first };
            break;
        case 'next':
            known(first);
            known(second);
            cell_at(first).next = target(second);
            changed = { kind: 'next', cell: first };
            break;
        case 'ref': {
            known(second);
            // A reference set is the innermost call's: the script's own are kelbo12's.
            const frame = next.frames[0];
            if (frame.name === 'run') {
                throw new unreadable_report(text, `${first} is set outside any call of the script`);
            }
            if (frame.name === 'kelbo12') {
                if (!reference_names.includes(first)) {
                    throw new unreadable_report(text, `kelbo12 has no reference called ${first}`);
                }
                next.refs[first] = target(second);
            } else {
                frame.locals[first] = target(second);
            }
            changed = { kind: 'ref', frame: frame.name, name: first };
            break;
        }
        case 'check': {
            // A reference by its name, holding what it held before the fault: a check of anything else names neither.
            const [, held, seen] = report.args;
            known(seen);
            if (first !== '-') {
                known(held);
                const frame = next.frames[0];
                const holds = frame.name === 'kelbo12' ? next.refs : frame.locals;
                if (!Object.hasOwn(holds, first) || holds[first] !== target(held)) {
                    throw new unreadable_report(text, `${first} of ${frame.name} does not hold ${held}`);
                }
            } else if (held !== '-') {
                throw new unreadable_report(text, 'a check of no reference knows nothing that it held');
            }
            break;
        }
        case 'test': {
            // A condition changes nothing: the next of its cell, or its reference, holds what it compared.
            const [, owner, held] = report.args;
            known(held);
            const frame = next.frames[0];
            if (owner !== '-') {
                known(owner);
            }
            const holds = owner === '-' ? (frame.name === 'kelbo12' ? next.refs : frame.locals) : { next: cell_at(owner).next };
            if (!Object.hasOwn(holds, first) || holds[first] !== target(held)) {
                throw new unreadable_report(text, `${first} of ${owner === '-' ? frame.name : owner} does not hold ${held}`);
            }
            break;
        }
        default:
            break;
    }
    // A cell once referred to, and then by nothing, is drawn apart; a new one is not, before its reference is set.
    const referred = new Set([
        ...Object.values(next.refs),
        ...next.frames.flatMap((frame) => Object.values(frame.locals)),
        ...next.cells.map((cell) => cell.next),
    ]);
    for (const cell of next.cells) {
        cell.held ||= referred.has(cell.address);
    }
    return { state: next, changed };
}

// A write report's writes, as they come: each piece of the step, its bytes and whether it was refused.
function add_write(step, event, writes) {
    step.pieces.push({ bytes: [...event.bytes], refused: event.refused });
    step.fd = event.fd;
    step.refused ||= event.refused;
    (step.bytes ??= []).push(...event.bytes);
    step.writes = writes;
}

// The steps of a record. A write report says how many writes its form tries:
// that many writes that follow it are its step's, fewer where a raise ends it.
// The writes that no report announces (shutdown's line end, the failure
// report, which goes out a character at a time) are told within the run
// frame's step they come in; those of the report, one after another, are one step.
export function fold_record(record) {
    const steps = [];
    let state = start_state();
    let writes = 0;
    let announced;
    let within;
    const entries = {};
    for (const event of record) {
        const last = steps.at(-1);
        if (event.type === 'write') {
            if (!event.refused) {
                writes += 1;
            }
            if (announced !== undefined && announced.pieces.length < announced.count) {
                add_write(announced, event, writes);
                continue;
            }
            if (event.fd === 2 && last?.kind === 'write' && last.fd === event.fd && last.refused === event.refused) {
                add_write(last, event, writes);
                continue;
            }
            // Only the run frame makes writes that no report announces.
            if (state.frames.length > 1) {
                throw new unreadable_report(`a write of ${event.bytes.length} bytes`, `no report announced it, inside ${state.frames[0].name}`);
            }
            // Only the last-chance handler writes to standard error.
            const place = event.fd === 2 ? (entries.last_chance_handler ?? within) : within;
            const step = { kind: 'write', within: place, state, first_write: writes - (event.refused ? 0 : 1), pieces: [] };
            add_write(step, event, writes);
            steps.push(step);
            continue;
        }
        // Fewer writes than a form said it tries: only a raise, which ends the form, explains them.
        if (announced !== undefined && announced.pieces.length < announced.count && !event.text?.startsWith('raise ')) {
            const text = `write ${announced.name} ${announced.count} ${announced.file} ${announced.line}`;
            throw new unreadable_report(text, `it made ${announced.pieces.length} of the ${announced.count} writes it said it tries`);
        }
        announced = undefined;
        if (event.type === 'exit') {
            steps.push({ kind: 'exit', status: event.status, state, writes });
            continue;
        }
        const report = parse(event.text);
        if (report.kind === 'call' || report.kind === 'return') {
            state = framed(state, report, event.text);
            continue;
        }
        if (report.kind === 'enter') {
            within = { name: report.args[0], file: report.file, line: report.line };
            entries[within.name] = within;
        }
        if (report.kind === 'write') {
            const count = Number(report.args[1]);
            announced = { ...report, name: report.args[0], count, state, writes, first_write: writes, pieces: [] };
            steps.push(announced);
            continue;
        }
        const before = state;
        const applied = apply(state, report, event.text);
        state = applied.state;
        steps.push({ ...report, before, state, changed: applied.changed, writes });
        if (report.kind === 'raise') {
            // A raise leaves every call of the script at once, for the last-chance handler.
            state = { ...state, frames: [state.frames.at(-1)] };
        }
    }
    return steps;
}

// The line of the script that a step is on: its own where the script takes
// it, else the line of the script that called the helper it is taken in.
export function script_line(step, source_path) {
    const frames = step.state.frames;
    const script = frames.findIndex((frame) => frame.name === 'kelbo12');
    if (script < 0) {
        return undefined;
    }
    if (script === 0) {
        return step.file === source_path ? step.line : undefined;
    }
    return frames[script - 1].from.line;
}

// The failure roads that the page offers, counted from the normal run's record:
// each cell it asks for, each write of standard output, each check.
export function roads_of(record, source_path, steps = fold_record(record)) {
    const roads = [{ name: 'the normal run' }];
    const cells = steps.filter((step) => step.kind === 'cell');
    cells.forEach((step, i) =>
        roads.push({
            group: 'The heap refuses a cell: STORAGE_ERROR',
            name: `the heap refuses cell ${i + 1} of ${cells.length} (line ${script_line(step, source_path)})`,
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
export function cell_named(state, address) {
    if (address === null) {
        return 'null';
    }
    const value = value_of(state, address);
    return value === null ? `the cell at ${address}` : `the cell of ${value}`;
}

function owner_named(state, address) {
    return state.refs.head === address ? 'the head cell' : cell_named(state, address);
}

const ordinals = ['first', 'second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth'];

function ordinal_of(state, address) {
    const i = state.cells.findIndex((cell) => cell.address === address);
    return ordinals[i] ?? `${i + 1}th`;
}

// The writes of a step, those taken one after another said as one text, and those refused.
function pieces_said(step) {
    const stream = stream_names[step.fd] ?? `file ${step.fd}`;
    const runs = [];
    for (const piece of step.pieces) {
        if (runs.at(-1)?.refused === piece.refused) {
            runs.at(-1).bytes.push(...piece.bytes);
        } else {
            runs.push({ refused: piece.refused, bytes: [...piece.bytes] });
        }
    }
    return runs
        .map((run, i) => {
            const text = shown_text(new TextDecoder().decode(new Uint8Array(run.bytes)));
            const what = step.fd === 2 && i === 0 ? 'the report: ' : '';
            return `${i === 0 ? `${stream} ` : ''}${run.refused ? 'refuses' : 'takes'} ${what}${text}`;
        })
        .join(', then ');
}

function what_happened(step) {
    const [first, second] = step.args ?? [];
    switch (step.kind) {
        case 'cell':
            return `the heap gives the ${ordinal_of(step.state, first)} cell, at ${first}; its value is not set yet`;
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
            return entered[first];
        case 'raise':
            return `${first} is raised, and leaves everything up to the last-chance handler at once`;
        case 'write':
            if (step.count === 0) {
                return `${step.name} writes nothing: its text is empty`;
            }
            if (step.pieces.length === 0) {
                return `${step.name} writes nothing: the run ends before its write`;
            }
            return pieces_said(step);
        case 'exit':
            return `the run ends with exit status ${step.status}`;
        default:
            return step.kind;
    }
}

// "line 74: head->next = new_cell; the head cell now refers to the cell of 21";
// a step inside a helper is said on the script's line that called it.
export function words_of_step(step, source_path, source_lines) {
    const what = what_happened(step);
    if (step.file === undefined && step.within !== undefined) {
        return `${step.within.file}, in ${step.within.name} from line ${step.within.line}: ${what}.`;
    }
    if (step.file === undefined) {
        return `${what[0].toUpperCase()}${what.slice(1)}.`;
    }
    const line = script_line(step, source_path);
    if (line === undefined) {
        return `${step.file}, line ${step.line}: ${what}.`;
    }
    const statement = (source_lines[line - 1] ?? '').trim();
    return `line ${line}: ${statement}${statement.endsWith(';') ? ' ' : ' — '}${what}.`;
}

// What the step changed, in words: "the next of the cell of 35".
export function changed_said(step) {
    const changed = step.changed;
    if (changed === undefined) {
        return undefined;
    }
    switch (changed.kind) {
        case 'cell':
            return `a new cell, at ${changed.cell}`;
        case 'value':
            return `the value of ${cell_named(step.before, changed.cell)}`;
        case 'next':
            return `the next of ${cell_named(step.before, changed.cell)}`;
        default:
            return changed.frame === 'kelbo12' ? changed.name : `${changed.name} of ${changed.frame}`;
    }
}

// The calls in progress, innermost first:
// "in create_cell, called from line 90; created → the cell at 0x117b0".
export function said_of_frames(state, source_path) {
    return state.frames
        .map((frame) => {
            if (frame.from === null) {
                return 'in the run frame';
            }
            const from = frame.from.file === source_path ? `line ${frame.from.line}` : `${frame.from.file}, line ${frame.from.line}`;
            const locals = Object.entries(frame.name === 'kelbo12' ? state.refs : frame.locals).map(
                ([name, address]) => `${name} → ${cell_named(state, address)}`,
            );
            return [`in ${frame.name}, called from ${from}`, ...locals].join('; ');
        })
        .join('; ');
}
