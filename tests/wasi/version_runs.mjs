// What each faulty version of the script (web/versions.json) does, worked out
// from its source: its last state with kelbo12 running, its terminal byte for
// byte and how its run ends, for the rows under Node (versions_test.mjs) and
// in the browsers (find_the_bug_checks.mjs).
import assert from 'node:assert/strict';

import { words_of_step } from '../../web/steps.js';
import { record_budget } from '../../web/wasi_record.js';

export const terminal_of = (record) =>
    Buffer.concat(record.filter((e) => e.type === 'write' && !e.refused).map((e) => Buffer.from(e.bytes))).toString('latin1');

// What the writer writes for a value: right-aligned in its default width of 11.
export const field = (value) => String(value).padStart(11);
export const lines_of = (...lines) => lines.map((line) => `${line}\n`).join('');
export const opening = lines_of(
    'This program will create nodes in a linked list and explain when they are being connected and when they are being put in a different order.',
    `The 'head' cell has value: ${field(14)}`,
    'The next cell is null.',
    `The new cell has value: ${field(21)}`,
    'Attaching the new cell to head.',
    'The list now looks like this:',
);
export const inserting = lines_of(`Creating a new cell with value: ${field(35)}`, 'Inserting new cell between other two cells.', 'The list now looks like this:');
export const ended = 'Program ended normally.\n';

// The line of the version's source that holds TEXT, its Nth such (from 1), as a learner finds it.
export function line_of(source, text, nth = 1) {
    let at = -1;
    for (let n = 0; n < nth; ++n) {
        at = source.lines.indexOf(text, at + 1);
        assert.ok(at >= 0, `${source.path} has no line ${JSON.stringify(text)} (the ${nth}th)`);
    }
    return at + 1;
}

export const second_walk = '    while (access_check(current)->next != nullptr) {';
export const rewind = '    current = head;';

// The last state with kelbo12 running: once it returns, head and its list go with its frame.
const script_state = (steps) => steps.findLast((s) => s.state.frames.some((f) => f.name === 'kelbo12')).state;
const value_of = (state, address) => state.cells.find((c) => c.address === address)?.value;
const cell_of = (state, value) => state.cells.find((c) => c.value === value);
const values = (state, addresses) => addresses.map((address) => value_of(state, address));
// The step from which nothing refers to the cell of VALUE.
const lost_at = (steps, value) => steps.find((s) => s.state.apart.includes(cell_of(s.state, value)?.address));

// What each version does, worked out from its source.
export const expected = {
    wrong_order: {
        // Line 97 reads head->next after line 96 made it the new cell: the cell of 35 refers to itself.
        check(steps, source) {
            const last = steps.at(-1);
            const state = script_state(steps);
            const [cell_35, cell_21] = [cell_of(state, 35), cell_of(state, 21)];
            assert.equal(last.kind, 'stopped');
            assert.deepEqual(last.stopped, { records: record_budget, walk: line_of(source, second_walk, 2) });
            assert.deepEqual(values(state, state.chain), [14, 35]);
            assert.equal(cell_35.next, cell_35.address, 'the cell of 35 refers to itself');
            assert.deepEqual(state.cycle, [cell_35.address]);
            assert.deepEqual(state.apart, [cell_21.address], 'the cell of 21 is lost');
            assert.equal(lost_at(steps, 21).line, line_of(source, rewind, 2), 'the cell of 21 is lost where current leaves it');
            assert.equal(
                words_of_step(last, source.path),
                `The page stopped the run after ${record_budget.toLocaleString('en')} records: the program itself would go on for ever, ` +
                    `for the walk on line ${line_of(source, second_walk, 2)} came back to the cell of 35, which refers to itself, and a walk round a cycle never finds null.`,
            );
        },
        // The second walk writes 14, then 35 at each turn, as many turns as the budget holds.
        terminal: (record, source) => `${opening}${field(14)}${field(21)}\n${inserting}${field(14)}${field(35).repeat(turns_written(record, source))}`,
        end: { type: 'stopped', records: record_budget },
    },
    rest_not_saved: {
        // The new cell keeps the null of create_cell; the cell of 14 takes it: 14 → 35.
        check(steps, source) {
            const state = script_state(steps);
            assert.deepEqual(values(state, state.chain), [14, 35]);
            assert.equal(cell_of(state, 35).next, null);
            assert.deepEqual(state.apart, [cell_of(state, 21).address], 'the cell of 21 is lost');
            assert.equal(lost_at(steps, 21).line, line_of(source, rewind, 2), 'the cell of 21 is lost where current leaves it');
        },
        terminal: () => `${opening}${field(14)}${field(21)}\n${inserting}${field(14)}${field(35)}${ended}`,
        end: { type: 'exit', status: 0 },
    },
    never_linked: {
        // The cell of 35 refers to the cell of 21, and only new_cell refers to it.
        check(steps) {
            const state = script_state(steps);
            const cell_35 = cell_of(state, 35);
            assert.deepEqual(values(state, state.chain), [14, 21]);
            assert.deepEqual(state.unreachable, [cell_35.address], 'the cell of 35 is not reached from head');
            assert.equal(cell_35.next, cell_of(state, 21).address);
            assert.equal(state.frames.find((f) => f.name === 'kelbo12').locals.new_cell, cell_35.address);
        },
        terminal: () => `${opening}${field(14)}${field(21)}\n${inserting}${field(14)}${field(21)}${ended}`,
        end: { type: 'exit', status: 0 },
    },
    walk_moves_head: {
        // head ends the first walk at the cell of 21; the insertion puts 35 after it.
        check(steps, source) {
            const state = script_state(steps);
            assert.deepEqual(values(state, state.chain), [21, 35]);
            assert.deepEqual(state.apart, [cell_of(state, 14).address], 'the cell of 14 is lost');
            assert.equal(lost_at(steps, 14).line, line_of(source, rewind, 2), 'the cell of 14 is lost where current leaves it');
        },
        terminal: () => `${opening}${field(14)}${field(21)}\n${inserting}${field(21)}${field(35)}${ended}`,
        end: { type: 'exit', status: 0 },
    },
    walk_past_end: {
        // current passes the cell of 21 to its null next, and line 83's check finds it.
        check(steps, source) {
            const read = line_of(source, '        put_value(*access_check(current));');
            const raised = steps.findIndex((s) => s.kind === 'raise');
            assert.deepEqual([steps[raised].args[0], steps[raised].line], ['CONSTRAINT_ERROR', read]);
            assert.deepEqual([steps[raised - 1].kind, steps[raised - 1].args], ['check', ['current', 'null', 'null']]);
            assert.deepEqual(values(steps[raised].state, steps[raised].state.chain), [14, 21]);
            assert.deepEqual([steps.at(-1).kind, steps.at(-1).status], ['exit', 1]);
        },
        // Shutdown ends the begun line before the report.
        terminal: () => `${opening}${field(14)}${field(21)}\n\nraised CONSTRAINT_ERROR : kelbo12:83 access check failed\n`,
        end: { type: 'exit', status: 1 },
    },
};

// The endless walk's turns whose value reached the terminal: each turn makes
// its check and test on its while's line, current moved on the next, and
// put_value's call, write report, write and return; from the second on, at
// the cell of 35 each time, the same records.
export const turn = ['check', 'test', 'ref', 'check', 'call', 'write', 'the write', 'return'];
export const first_turn = (record, walk) => record.findIndex((e) => e.type === 'report' && e.text.startsWith('check ') && e.text.endsWith(` ${walk}`));
export function turns_written(record, source) {
    const first = first_turn(record, line_of(source, second_walk, 2));
    const made = record.slice(first, record_budget);
    const kinds = made.slice(0, turn.length).map((e) => (e.type === 'write' ? 'the write' : e.text.split(' ')[0]));
    assert.deepEqual(kinds, turn, 'a turn of the walk');
    const as_text = (e) => (e.type === 'write' ? Buffer.from(e.bytes).toString('latin1') : e.text);
    const again = made.slice(turn.length);
    again.forEach((e, i) => assert.equal(as_text(e), as_text(again[i % turn.length]), `record ${first + turn.length + i + 1}: not a turn of the walk again`));
    return Math.ceil((made.length - turn.indexOf('the write')) / turn.length);
}
