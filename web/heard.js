// What a listener hears at a step: its position, its line and what changed,
// in some twenty words, worked out from the step's fields as web/steps.js
// resolved them. The step's full words stay on the page, and what a term
// means is in the glossary. A cell is named by its value once it has one that
// no other cell has, else by the order the heap gave it; a reference once.
import { entered, ordinal_of, place_said } from './steps.js';

export function cell_heard(state, address) {
    if (address === null) {
        return 'null';
    }
    if (address === undefined) {
        return 'not set';
    }
    const value = state.cells.find((cell) => cell.address === address).value;
    if (value !== undefined && state.cells.filter((cell) => cell.value === value).length === 1) {
        return `the cell of ${value}`;
    }
    return `the ${ordinal_of(state, address)} cell`;
}

const now = (state, address) => (address === 'null' ? 'is now null' : `now refers to ${cell_heard(state, address)}`);

// A write: what its stream took is heard from the terminal's own region, so only a refusal is quoted.
function write_heard(step) {
    const refused = step.pieces.filter((piece) => piece.refused).flatMap((piece) => piece.bytes);
    const verb = refused.length > 0 ? 'refuses' : 'takes';
    if (step.pieces.length === 0) {
        return `${step.name} writes nothing`;
    }
    if (step.fd === 2) {
        return `standard error ${verb} the failure report`;
    }
    const text = new TextDecoder().decode(new Uint8Array(refused.length > 0 ? refused : step.pieces.flatMap((piece) => piece.bytes))).trim();
    return `standard output ${verb}${text === '' ? ' a line end' : refused.length > 0 ? ` “${text}”` : ':'}`;
}

// On a hidden road (HIDDEN), nothing says what the road made fail.
function check_heard(step, [name, held, seen], hidden) {
    const what = name === '-' ? 'access_check' : `access_check(${name})`;
    if (seen === 'null') {
        return held === 'null' || hidden ? `${what} finds null: it fails` : `this road makes ${what} fail`;
    }
    return `${what} finds ${cell_heard(step.state, seen)}: it passes`;
}

function test_heard(step, [subject, owner, held, , , outcome]) {
    const operand = owner === '-' ? subject : `the next of ${cell_heard(step.state, owner)}`;
    const loop = /^while\b/.test(step.statement);
    const then = outcome === 'true' ? (loop ? 'the walk goes on' : 'its first branch runs') : loop ? 'the walk ends' : 'its other branch runs';
    return `${operand} is ${held === 'null' ? '' : 'not '}null, so ${then}`;
}

const heard_of_kind = {
    cell: (step, [cell]) => `the heap gives ${cell_heard(step.state, cell)}, its fields not set`,
    value: (step, [cell, value]) => `${cell_heard(step.before, cell)} now holds ${value}`,
    next: (step, [cell, next]) => `the next of ${cell_heard(step.before, cell)} ${now(step.state, next)}`,
    ref: (step, [name, address]) =>
        step.changed.declared
            ? `${name} is declared, ${address === 'null' ? 'set to null' : `referring to ${cell_heard(step.state, address)}`}`
            : `${name} ${now(step.state, address)}`,
    check: check_heard,
    test: test_heard,
    enter: (step, [name]) => entered[name],
    raise: (step, [name]) => `${name} is raised${step.outside ? '' : ': the script stops'}`,
    write: write_heard,
    stopped: () => 'the page stopped the run',
    exit: (step) => `the run ends with exit status ${step.status}`,
};

// Where the step is: "line 96", "line 23, in create_cell", or the run frame's file and line.
function where_heard(step, source_path) {
    if (step.line !== undefined) {
        return step.caller_line === undefined ? `line ${step.line}` : `line ${step.line}, in ${step.state.frames[0].name}`;
    }
    const place = step.place ?? step.within?.place;
    return place === undefined ? undefined : place_said(place, source_path);
}

// "Step 49 of 66, line 96: the next of the cell of 35 now refers to the cell of 21."
// POSITION is the step view's own: "step 49 of 66", or "step 49" on a hidden road.
export function heard_of_step(step, position, source_path, hidden = false) {
    const where = where_heard(step, source_path);
    const said = `${position[0].toUpperCase()}${position.slice(1)}${where === undefined ? '' : `, ${where}`}: ${heard_of_kind[step.kind](step, step.args, hidden)}`;
    return said.endsWith(':') ? said : `${said}.`;
}
