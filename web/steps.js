// The record of one run (the step module's reports, the writes and the exit,
// in the order they happened) folded into the steps that the page shows. Each
// step is resolved here once, and every reader of it (the step view, the
// drawing, the jump, Predict, the handout, the saved drawing) reads its fields
// and works none of them out again. The fold reads every report; one that it
// cannot read stops it with an error that names it.

/**
 * A place in the sources, as a report names it.
 * @typedef {object} place
 * @property {string} file  from the project's root: "demo/kelbo12.cpp"
 * @property {number} line
 */

/**
 * A cell, from the heap's giving on: no cell is given back.
 * @typedef {object} cell
 * @property {string} address
 * @property {number | undefined} value  undefined until the script stores into it: indeterminate
 * @property {string | null | undefined} next  a cell's address, null, or undefined until stored
 */

/**
 * A call in progress, with the references declared in it so far, in their order.
 * @typedef {object} frame
 * @property {string} name
 * @property {place | null} from  where it was called; null for the run frame
 * @property {Object<string, string | null>} locals  each reference's cell, or null
 */

/**
 * A call of the script that has ended: its references are gone with it.
 * @typedef {object} ended_frame
 * @property {string} name
 * @property {place} from
 * @property {'returned' | 'raise'} how  it returned, or a raise left it
 */

/**
 * What the program holds after a step.
 * @typedef {object} state
 * @property {cell[]} cells  every cell made, in the order the heap gave them
 * @property {frame[]} frames  the calls in progress, innermost first, the run frame last
 * @property {ended_frame[]} ended  the script's calls that ended and are still drawn as ended
 * @property {string[]} chain  the cells reached from head, in order, while head exists
 * @property {string[]} cycle  the cells of the chain that the last one's next leads back to, from the one it refers to; [] where the chain ends
 * @property {string[]} unreachable  cells that something refers to but head does not reach
 * @property {string[]} apart  cells that were referred to, and now are by nothing
 * @property {string[]} order  every cell in the order the drawing places them
 */

/**
 * What a step changed.
 * @typedef {object} change
 * @property {'cell' | 'value' | 'next' | 'ref'} kind
 * @property {string} [cell]  the cell made or stored into
 * @property {string} [frame]  the frame of the reference set
 * @property {string} [name]  the reference set
 * @property {boolean} [declared]  the reference begins here
 */

/**
 * One step of the run.
 * @typedef {object} step
 * @property {number} index
 * @property {string} kind  cell, value, next, ref, check, test, enter, raise, write, exit or stopped
 * @property {string[]} args  the report's own fields
 * @property {place | undefined} place  where its report stands; none for a write no report announced
 * @property {number | undefined} line  its own line of the script, where it stands in the script
 * @property {string} statement  that line's text, trimmed, or ''
 * @property {number | undefined} script_line  the entry function's line it belongs to: its own, or the line that called the helper it is in
 * @property {number | undefined} caller_line  inside a helper, the script's line that called it
 * @property {number} shown_line  the line the source marks: its own, or the one the run last left (0 before any)
 * @property {boolean} outside  the step is the run frame's, outside the script
 * @property {boolean} first_check  the run's first null-reference check, which the words explain
 * @property {{ name: string, place: place } | undefined} within  for a run frame's step, the run frame's function it is in
 * @property {state} before
 * @property {state} state  after the step
 * @property {change | undefined} changed
 * @property {number} writes  the writes delivered by the end of the step
 * @property {number} first_write  the first of them that is the step's own
 * @property {{ bytes: number[], refused: boolean }[]} pieces  the step's own writes, each as it came
 * @property {stop | undefined} stopped  on a stopped step, the last: why the page stopped the run
 */

/**
 * A run that the page stopped, as the recording imports do once the record's
 * budget is spent (web/wasi_record.js), since the module cannot be stopped
 * from outside. The words say why from the state: a walk round the state's cycle.
 * @typedef {object} stop
 * @property {number} records  the records the run had made: the budget
 * @property {number | undefined} walk  the line of the while whose condition was tested last, where that condition's next or reference refers to a cell of the cycle: the walk that never ends
 */

export const entry_name = 'kelbo12';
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
    enter: [(a) => Object.hasOwn(entered, a)],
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
    const report = { kind: fields[0], args: fields.slice(1, -2), place: { file: fields.at(-2), line: Number(fields.at(-1)) } };
    const form = report.kind === 'call' && report.args.length === 3 ? 'call_with' : report.kind;
    const patterns = Object.hasOwn(argument_patterns, form) ? argument_patterns[form] : undefined;
    if (patterns === undefined) {
        fail(`no kind of report is called ${report.kind}`);
    }
    const { file, line } = report.place;
    // A source file's path from the project's root, such as demo/kelbo12.cpp: an address is no file.
    if (fields.length < 3 || !/^([\w.-]+\/)*[\w-]+\.(cpp|h)$/.test(file) || !Number.isInteger(line) || line < 1) {
        fail('it names no file and line');
    }
    const fits = (pattern, arg) => (typeof pattern === 'function' ? pattern(arg) : pattern.test(arg));
    if (report.args.length !== patterns.length || !patterns.every((pattern, i) => fits(pattern, report.args[i]))) {
        fail(`${/^[aeiou]/.test(report.kind) ? 'an' : 'a'} ${report.kind} report does not read so`);
    }
    return report;
}

const run_frame = () => ({ name: 'run', from: null, locals: {} });
const target = (text) => (text === 'null' ? null : text);

function copied(state) {
    return {
        ...state,
        cells: state.cells.map((cell) => ({ ...cell })),
        frames: state.frames.map((frame) => ({ ...frame, locals: { ...frame.locals } })),
        ended: [...state.ended],
    };
}

// The entry function's frame while it runs.
export function script_frame(state) {
    return state.frames.find((frame) => frame.name === entry_name);
}

// The chain from head, the cells that head does not reach, those apart, and
// the order they are drawn in: the chain first; where head is not there (not
// yet declared, or gone with its frame), the order the drawing had.
function placed(state, earlier, held) {
    const by_address = new Map(state.cells.map((cell) => [cell.address, cell]));
    const head = script_frame(state)?.locals.head;
    const chain = [];
    let at = head;
    for (; typeof at === 'string' && by_address.has(at) && !chain.includes(at); at = by_address.get(at).next) {
        chain.push(at);
    }
    const cycle = chain.includes(at) ? chain.slice(chain.indexOf(at)) : [];
    const referred = new Set([
        ...state.frames.flatMap((frame) => Object.values(frame.locals)),
        ...state.cells.map((cell) => cell.next),
    ]);
    for (const address of referred) {
        held.add(address);
    }
    const others = state.cells.map((cell) => cell.address).filter((address) => !chain.includes(address));
    const apart = others.filter((address) => held.has(address) && !referred.has(address));
    const unreachable = others.filter((address) => !apart.includes(address));
    const fresh = [...chain, ...unreachable, ...apart];
    const order = head === undefined ? [...earlier.order, ...fresh.filter((address) => !earlier.order.includes(address))] : fresh;
    return { ...state, chain, cycle, unreachable, apart, order };
}

// The calls in progress as a call or a return leaves them: they change the
// frames of the step that follows, and are no step of their own.
function framed(state, report, text) {
    const next = copied(state);
    const [name, local, address] = report.args;
    if (report.kind === 'call') {
        const locals = local === undefined ? {} : { [local]: target(address) };
        next.frames.unshift({ name, from: report.place, locals });
        next.ended = next.ended.filter((frame) => frame.name !== name);
    } else if (next.frames[0].name !== name) {
        throw new unreadable_report(text, `${name} returns, but the innermost call is ${next.frames[0].name}'s`);
    } else {
        const [gone] = next.frames.splice(0, 1);
        if (gone.name === entry_name) {
            next.ended.push({ name: gone.name, from: gone.from, how: 'returned' });
        }
    }
    return next;
}

// A raise leaves every call of the script at once, for the last-chance handler.
function left_by_raise(state) {
    const next = copied(state);
    const left = next.frames.filter((frame) => frame.from !== null);
    next.ended.push(...left.map((frame) => ({ name: frame.name, from: frame.from, how: 'raise' })));
    next.frames = next.frames.filter((frame) => frame.from === null);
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
            // Its storage is taken: until the script stores into them, its fields hold whatever the storage held.
            if (cell_at(first) !== undefined) {
                throw new unreadable_report(text, `the heap gave ${first} twice`);
            }
            next.cells.push({ address: first, value: undefined, next: undefined });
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
            // A reference set is the innermost call's; the first set of a name is its declaration.
            const frame = next.frames[0];
            if (frame.from === null) {
                throw new unreadable_report(text, `${first} is set outside any call of the script`);
            }
            const declared = !Object.hasOwn(frame.locals, first);
            frame.locals[first] = target(second);
            changed = { kind: 'ref', frame: frame.name, name: first, declared };
            break;
        }
        case 'check': {
            // A reference by its name, holding what it held before the fault: a check of anything else names neither.
            const [, held, seen] = report.args;
            known(seen);
            if (first !== '-') {
                known(held);
                const frame = next.frames[0];
                if (!Object.hasOwn(frame.locals, first) || frame.locals[first] !== target(held)) {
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
            const holds = owner === '-' ? frame.locals : { next: cell_at(owner).next };
            if (!Object.hasOwn(holds, first) || holds[first] !== target(held)) {
                throw new unreadable_report(text, `${first} of ${owner === '-' ? frame.name : owner} does not hold ${held}`);
            }
            break;
        }
        default:
            break;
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
function raw_steps(record) {
    const steps = [];
    let state = { cells: [], frames: [run_frame()], ended: [], chain: [], cycle: [], unreachable: [], apart: [], order: [] };
    const held = new Set();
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
            const step = { kind: 'write', args: [], within: place, before: state, state, first_write: writes - (event.refused ? 0 : 1), pieces: [] };
            add_write(step, event, writes);
            steps.push(step);
            continue;
        }
        // Fewer writes than a form said it tries: only a raise, which ends the form, or the page's stop explains them.
        const ends_form = event.type === 'stopped' || event.text?.startsWith('raise ');
        if (announced !== undefined && announced.pieces.length < announced.count && !ends_form) {
            const text = `write ${announced.name} ${announced.count} ${announced.place.file} ${announced.place.line}`;
            throw new unreadable_report(text, `it made ${announced.pieces.length} of the ${announced.count} writes it said it tries`);
        }
        announced = undefined;
        if (event.type === 'exit') {
            steps.push({ kind: 'exit', args: [], status: event.status, before: state, state, writes, first_write: writes, pieces: [] });
            continue;
        }
        if (event.type === 'stopped') {
            steps.push({ kind: 'stopped', args: [], stopped: { records: event.records }, before: state, state, writes, first_write: writes, pieces: [] });
            continue;
        }
        const report = parse(event.text);
        if (report.kind === 'call' || report.kind === 'return') {
            state = placed(framed(state, report, event.text), state, held);
            continue;
        }
        if (report.kind === 'enter') {
            within = { name: report.args[0], place: report.place };
            entries[within.name] = within;
        }
        if (report.kind === 'write') {
            const count = Number(report.args[1]);
            announced = { ...report, name: report.args[0], count, before: state, state, writes, first_write: writes, pieces: [] };
            steps.push(announced);
            continue;
        }
        const before = state;
        const applied = apply(state, report, event.text);
        state = placed(applied.state, before, held);
        steps.push({ ...report, before, state, changed: applied.changed, writes, first_write: writes, pieces: [] });
        if (report.kind === 'raise') {
            state = placed(left_by_raise(state), state, held);
        }
    }
    return steps;
}

// Each step's lines: its own in the script, the entry function's line it
// belongs to, the calling line inside a helper, and the line the source marks.
function resolve_lines(steps, source) {
    let shown = 0;
    steps.forEach((step, index) => {
        step.index = index;
        const frames = step.state.frames;
        const in_script = step.place !== undefined && step.place.file === source.path;
        step.line = in_script ? step.place.line : undefined;
        step.statement = in_script ? (source.lines[step.line - 1] ?? '').trim() : '';
        const script = frames.findIndex((frame) => frame.name === entry_name);
        step.outside = script < 0;
        step.script_line = script < 0 ? undefined : script === 0 ? step.line : frames[script - 1].from.line;
        step.caller_line = script > 0 ? frames[0].from.line : undefined;
        if (in_script) {
            shown = step.line;
        }
        step.shown_line = shown;
        step.first_check = step.kind === 'check' && !steps.slice(0, index).some((s) => s.kind === 'check');
        // A reference begins where the script declares it, and nowhere else.
        const [name] = step.args;
        if (step.changed?.declared && in_script && source.lines.length > 0 && !new RegExp(`\\*\\s*(const\\s+)?${name}\\s*=`).test(step.statement)) {
            throw new unreadable_report(`ref ${step.args.join(' ')} ${step.place.file} ${step.line}`, `line ${step.line} declares no reference called ${name}`);
        }
    });
    const last = steps.at(-1);
    if (last?.kind === 'stopped') {
        last.stopped.walk = walk_of(steps);
    }
    return steps;
}

// The walk that a stopped run was in: the last condition tested, where it is a
// while's and what it compared refers to a cell of the cycle.
function walk_of(steps) {
    const stop = steps.at(-1);
    const test = steps.findLast((step) => step.kind === 'test');
    const held = test?.args[2];
    return test !== undefined && /^while\b/.test(test.statement) && stop.state.cycle.includes(held) ? test.line : undefined;
}

// The steps of a record, each resolved against the source: the script's, or a version's ({ path, lines }).
export function fold_record(record, source = { path: 'demo/kelbo12.cpp', lines: [] }) {
    return resolve_lines(raw_steps(record), source);
}

// The failure roads that the page offers, counted from the normal run's record:
// each cell it asks for, each write of standard output, each check.
export function roads_of(record, steps) {
    const roads = [{ name: 'the normal run' }];
    const cells = steps.filter((step) => step.kind === 'cell');
    cells.forEach((step, i) =>
        roads.push({
            group: 'The heap refuses a cell: STORAGE_ERROR',
            name: `the heap refuses cell ${i + 1} of ${cells.length} (line ${step.script_line})`,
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

// A cell as a reader knows it: by its value once it has one, else by its address.
export function cell_named(state, address) {
    if (address === null) {
        return 'null';
    }
    if (address === undefined) {
        return 'not set';
    }
    const value = state.cells.find((cell) => cell.address === address)?.value;
    return value === undefined ? `the cell at ${address}` : `the cell of ${value}`;
}

// A place as the words say it: "line 90" in the script, else its file too.
export function place_said(place, source_path) {
    return place.file === source_path ? `line ${place.line}` : `${place.file}, line ${place.line}`;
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

// What a reference or a next holds, said: "refers to the cell of 21", "is null".
function holding_said(state, address) {
    return address === null ? 'is null' : `refers to ${cell_named(state, address)}`;
}

// The first check of a run says what the check is; the rest only what it found.
const check_explained =
    'access_check is this program’s own check before a read through a reference: plain C++ makes none, and a read through null is undefined behaviour';

// A check that the road makes find null says so; on a hidden road, only what it found.
function check_said(step, first_check, hidden) {
    const [name, held, seen] = step.args;
    const what = name === '-' ? 'access_check' : `access_check(${name})`;
    const explained = first_check ? ` (${check_explained})` : '';
    if (seen === 'null' && held !== 'null' && hidden) {
        return `${what} finds null, though ${name} ${holding_said(step.state, held)}: it fails${explained}`;
    }
    if (seen === 'null' && held !== 'null') {
        return `this road makes ${what} fail on purpose: ${name} ${holding_said(step.state, held)}, but the check is made to find null, so it fails${explained}`;
    }
    return seen === 'null' ? `${what} finds null: it fails${explained}` : `${what} finds ${cell_named(step.state, seen)}: it passes${explained}`;
}

// A condition's test: what it compared, and how it came out.
function test_said(step) {
    const [subject, owner, held, , , outcome] = step.args;
    const operand = owner === '-' ? subject : `the next of ${cell_named(step.state, owner)}`;
    const holds = held === 'null' ? `${operand} is null` : `${operand} ${holding_said(step.state, held)}, not null`;
    const loop = /^while\b/.test(step.statement);
    if (outcome === 'true') {
        return `${holds}, so ${loop ? 'the walk goes on' : 'the condition holds and its first branch runs'}`;
    }
    return `${holds}, so ${loop ? 'the walk ends' : 'the condition fails and its other branch runs'}`;
}

function ref_said(step) {
    const [name, address] = step.args;
    const holds = address === 'null' ? 'set to null' : `set to refer to ${cell_named(step.state, address)}`;
    if (step.changed.declared) {
        return `${name} is declared here, and ${holds}`;
    }
    return address === 'null' ? `${name} is now null` : `${name} now refers to ${cell_named(step.state, address)}`;
}

function next_said(step) {
    const [owner, address] = step.args;
    const was = step.before.cells.find((cell) => cell.address === owner).next;
    const now = address === 'null' ? 'now is null' : `now refers to ${cell_named(step.state, address)}`;
    return `the next of ${cell_named(step.before, owner)} ${now}${was === undefined ? ' (it was not set)' : ''}`;
}

// Why the page stopped the run, from its state: the walk round the cycle, where it is in one.
function stopped_said(step) {
    const { records, walk } = step.stopped;
    const { state } = step;
    const stopped = `the page stopped the run after ${records.toLocaleString('en')} records`;
    const [first] = state.cycle;
    const back =
        state.cycle.length === 1
            ? `${cell_named(state, first)}, which refers to itself`
            : `${cell_named(state, first)}, to which the next of ${cell_named(state, state.cycle.at(-1))} refers back`;
    if (walk !== undefined) {
        return `${stopped}: the program itself would go on for ever, for the walk on line ${walk} came back to ${back}, and a walk round a cycle never finds null`;
    }
    if (state.cycle.length > 0) {
        return `${stopped}: the program itself may go on, for the list from head comes back to ${back}`;
    }
    return `${stopped}: the program itself may go on, but its state shows no cycle from head that would tell why`;
}

const cells_kept = (state) =>
    `${state.cells.length === 1 ? 'its one cell stays' : `its ${state.cells.length} cells stay`} allocated until the process ends: the program never gives them back`;

function what_happened(step, hidden) {
    const [first, second] = step.args;
    switch (step.kind) {
        case 'cell':
            return `the heap gives the ${ordinal_of(step.state, first)} cell, at ${first}; its value and its next are not set yet`;
        case 'value':
            return `${cell_named(step.before, first)} now holds ${second}`;
        case 'next':
            return next_said(step);
        case 'ref':
            return ref_said(step);
        case 'check':
            return check_said(step, step.first_check, hidden);
        case 'test':
            return test_said(step);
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
        case 'stopped':
            return stopped_said(step);
        case 'exit':
            return `the run ends with exit status ${step.status}${step.state.cells.length === 0 ? '' : `; ${cells_kept(step.state)}`}`;
        default:
            return step.kind;
    }
}

// "line 74: head->next = new_cell; the cell of 14 now refers to the cell of 21";
// inside a helper, "line 24, in create_cell, called from line 52: ..."; a step
// of the run frame names its file and line, outside the script. On a hidden
// road (HIDDEN), nothing says what the road made fail.
export function words_of_step(step, source_path, hidden = false) {
    const what = what_happened(step, hidden);
    if (step.line !== undefined) {
        const frame = step.state.frames[0];
        const where = step.caller_line === undefined ? `line ${step.line}` : `line ${step.line}, in ${frame.name}, called from line ${step.caller_line}`;
        return `${where}: ${step.statement}${step.statement.endsWith(';') ? ' ' : ' — '}${what}.`;
    }
    const place = step.place ?? step.within?.place;
    if (place === undefined) {
        return `${what[0].toUpperCase()}${what.slice(1)}.`;
    }
    if (!step.outside) {
        return `${place_said(place, source_path)}: ${what}.`;
    }
    const inside = step.within !== undefined && step.kind !== 'enter' ? `, in ${step.within.name}` : '';
    return `${place_said(place, source_path)}, outside the script${inside}: ${what}.`;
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
            return changed.frame === entry_name ? changed.name : `${changed.name} of ${changed.frame}`;
    }
}

// The calls in progress, innermost first, and those ended:
// "in create_cell, called from line 90; created → the cell at 0x117b0".
export function said_of_frames(state, source_path) {
    const running = state.frames.map((frame) => {
        if (frame.from === null) {
            return 'in the run frame';
        }
        const locals = Object.entries(frame.locals).map(([name, address]) => `${name} → ${cell_named(state, address)}`);
        const none = locals.length === 0 ? ['no reference declared yet'] : [];
        return [`in ${frame.name}, called from ${place_said(frame.from, source_path)}`, ...locals, ...none].join('; ');
    });
    const ended = state.ended.map(
        (frame) => `${frame.name} has ${frame.how === 'raise' ? 'been left by the raise' : 'returned'}: its references are gone with its frame`,
    );
    const kept = state.ended.length > 0 && state.cells.length > 0 ? [cells_kept(state)] : [];
    return [...running, ...ended, ...kept].join('; ');
}
