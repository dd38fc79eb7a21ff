// steps_fold_test.mjs CASE MODULE ...
// The page's fold (web/steps.js) under Node, on records that the real modules
// make under node:wasi (wasi_run.mjs):
//   script STEP_MODULE SOURCE_DIR TRANSCRIPT
//     the normal run: every write in one step, the calls in progress, the
//     words on the script's lines, what each step changed, the roads' names;
//   roads STEP_MODULE
//     every road that the page offers, folded whole, the calls left at a raise;
//   forms FORMS_MODULE
//     the writer's forms that the script does not use, and the module's cut
//     record and its seventeenth cell, which stop the fold;
//   unreadable STEP_MODULE SOURCE_DIR
//     the normal run's record with one report made unreadable at a time.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { changed_said, fold_record, roads_of, said_of_frames, unreadable_report, words_of_step } from '../../web/steps.js';
import { run } from './wasi_run.mjs';

const [test_case, module, ...rest] = process.argv.slice(2);
const source_path = 'demo/kelbo12.cpp';

const record_of = (result) => result.record;

// Each write of the record is in exactly one step, in the record's order.
function check_writes(record, steps, what) {
    const writes = record.filter((e) => e.type === 'write').map((e) => `${e.fd}${e.refused ? ' refused' : ''} ${Buffer.from(e.bytes)}`);
    const stepped = steps.flatMap((s) => (s.pieces ?? []).map((p) => `${s.fd}${p.refused ? ' refused' : ''} ${Buffer.from(p.bytes)}`));
    assert.deepEqual(stepped, writes, `${what}: the steps do not hold the writes`);
    const delivered = record.filter((e) => e.type === 'write' && !e.refused).length;
    assert.equal(steps.at(-1).writes, delivered, `${what}: the last step does not count every delivered write`);
}

function script(source_dir, transcript) {
    const lines = readFileSync(join(source_dir, source_path), 'utf8').split('\n');
    const line_of = (text) => lines.findIndex((line) => line.includes(text)) + 1;
    const result = run(module);
    const record = record_of(result);
    const steps = fold_record(record, { path: source_path, lines });
    check_writes(record, steps, 'the normal run');
    assert.equal(Buffer.concat(steps.flatMap((s) => (s.fd === 1 ? [Buffer.from(s.bytes)] : []))).toString(), readFileSync(transcript, 'latin1'));
    // A call or a return is no step of its own.
    const reports = record.filter((e) => e.type === 'report' && !/^(call|return) /.test(e.text)).length;
    assert.equal(steps.length, reports + 1, 'a step for each report but the calls and returns, and the exit');

    const main = readFileSync(join(source_dir, 'run/main.cpp'), 'utf8').split('\n');
    const script_called = main.findIndex((text) => text.includes('steps::call("kelbo12")')) + 1;
    const words = (s) => words_of_step(s, source_path);
    const frames = (s) => said_of_frames(s.state, source_path);
    const cells = steps.filter((s) => s.kind === 'cell');
    const [first, second, third] = cells.map((s) => s.args[0]);
    assert.equal(cells.length, 3);
    // Each cell is made inside create_cell, said on the script's line that called it.
    assert.deepEqual(
        cells.map((s) => [s.line, s.state.frames.map((f) => `${f.name}${f.from ? `:${f.from.line}` : ''}`).join(' ')]),
        [52, 53, 90].map((line) => [23, `create_cell:${line} kelbo12:${script_called} run`]),
    );
    const making = lines[22].trim();
    assert.equal(
        words(cells[2]),
        `line 23, in create_cell, called from line 90: ${making} the heap gives the third cell, at ${third}; its value and its next are not set yet.`,
    );
    // A cell's fields are not set until the script stores into them: line 24's store is a change from not set to null.
    for (const [i, cell] of cells.entries()) {
        assert.deepEqual(cell.state.cells.at(-1), { address: cell.args[0], value: undefined, next: undefined }, `cell ${i + 1}`);
        const store = steps.find((s) => s.index > cell.index && s.kind === 'next' && s.args[0] === cell.args[0]);
        assert.equal(store.line, 24, `cell ${i + 1}'s first store`);
        assert.equal(store.before.cells.find((c) => c.address === cell.args[0]).next, undefined);
        assert.equal(store.state.cells.find((c) => c.address === cell.args[0]).next, null);
        assert.deepEqual(store.changed, { kind: 'next', cell: cell.args[0] });
        assert.match(words(store), /^line 24, in create_cell, called from line \d+: created->next = nullptr; the next of the cell at 0x[0-9a-f]+ now is null \(it was not set\)\.$/);
    }
    // A reference exists from its declaration to its frame's end.
    const declarations = steps.filter((s) => s.kind === 'ref' && s.changed.declared && s.changed.frame === 'kelbo12');
    assert.deepEqual(
        declarations.map((s) => [s.line, s.args[0], Object.keys(s.before.frames[0].locals)]),
        [[43, 'head', []], [44, 'new_cell', ['head']], [45, 'current', ['head', 'new_cell']]],
    );
    assert.deepEqual(steps[0].state.frames.map((f) => f.name), ['run'], 'before kelbo12 is called');
    assert.equal(words(declarations[0]), 'line 43: cell* head = nullptr; head is declared here, and set to null.');
    // Each condition is a step, said with what it compared and how it came out.
    const tests = steps.filter((s) => s.kind === 'test').map((s) => [s.line, s.args.at(-1), words(s).replace(/^line \d+: [^;]*\{ — /, '')]);
    const [walk_1, walk_2] = [line_of('while (access_check(current)->next'), lines.findLastIndex((l) => l.includes('while (access_check(current)->next')) + 1];
    assert.deepEqual(tests, [
        [61, 'true', 'the next of the cell of 14 is null, so the condition holds and its first branch runs.'],
        [walk_1, 'true', 'the next of the cell of 14 refers to the cell of 21, not null, so the walk goes on.'],
        [walk_1, 'false', 'the next of the cell of 21 is null, so the walk ends.'],
        [walk_2, 'true', 'the next of the cell of 14 refers to the cell of 35, not null, so the walk goes on.'],
        [walk_2, 'true', 'the next of the cell of 35 refers to the cell of 21, not null, so the walk goes on.'],
        [walk_2, 'false', 'the next of the cell of 21 is null, so the walk ends.'],
    ]);
    // The first check says what the check is; a field is quoted with its spaces.
    const checks = steps.filter((s) => s.kind === 'check');
    assert.match(words(checks[0]), /access_check\(current\) finds the cell of 14: it passes \(access_check is this program’s own check .*undefined behaviour\)\.$/);
    assert.ok(checks.slice(1).every((s) => !words(s).includes('undefined behaviour')), 'only the first check is explained');
    assert.ok(steps.some((s) => words(s).includes('takes “         35”')), 'a field quoted with its nine spaces');
    const created = steps.find((s) => s.kind === 'ref' && s.args[0] === 'created' && s.args[1] === third);
    assert.equal(
        frames(created),
        `in create_cell, called from line 90; created → the cell at ${third}; ` +
            `in kelbo12, called from run/main.cpp, line ${script_called}; head → the cell of 14; new_cell → the cell of 21; current → the cell of 21; ` +
            'in the run frame',
    );
    assert.equal(changed_said(created), 'created of create_cell');
    // Every value goes out inside put_value, whose c is the cell written.
    const values = steps.filter((s) => s.kind === 'write' && s.line === 30);
    assert.equal(values.length, 8);
    for (const s of values) {
        const [frame] = s.state.frames;
        const value = s.state.cells.find((c) => c.address === frame.locals.c)?.value;
        assert.equal(frame.name, 'put_value', words(s));
        assert.equal(Buffer.from(s.bytes).toString().trim(), String(value), words(s));
        assert.match(words(s), new RegExp(`^line 30, in put_value, called from line ${frame.from.line}: console::put\\(`), words(s));
    }
    // Each test of a condition is a step that changes nothing, with the outcome the module reported.
    const conditions = steps.filter((s) => s.kind === 'test');
    assert.deepEqual(conditions.map((s) => `${s.line} ${s.args.at(-1)}`), ['61 true', '81 true', '81 false', '103 true', '103 true', '103 false']);
    for (const s of conditions) {
        assert.deepEqual([s.changed, s.state], [undefined, s.before], words(s));
    }
    // What the insertion changed, on its two lines.
    const on = (line) => steps.filter((s) => s.kind === 'next' && s.line === line).map(changed_said);
    assert.deepEqual([on(96), on(97)], [['the next of the cell of 35'], ['the next of the cell of 14']]);
    assert.deepEqual(steps.find((s) => s.kind === 'next' && s.line === 96).changed, { kind: 'next', cell: third });
    assert.deepEqual(cells.map((s) => s.changed), [first, second, third].map((cell) => ({ kind: 'cell', cell })));
    // Once kelbo12 has returned, only the run frame is left: kelbo12's references are gone, its cells kept.
    const shutdown = steps.find((s) => s.kind === 'enter' && s.args[0] === 'shut_down');
    assert.deepEqual(shutdown.state.frames.map((f) => f.name), ['run']);
    assert.deepEqual(shutdown.state.ended, [{ name: 'kelbo12', from: { file: 'run/main.cpp', line: script_called }, how: 'returned' }]);
    assert.equal(
        frames(shutdown),
        'in the run frame; kelbo12 has returned: its references are gone with its frame; ' +
            'its 3 cells stay allocated until the process ends: the program never gives them back',
    );
    assert.match(words(shutdown), /^run\/shut_down\.cpp, line \d+, outside the script: shutdown begins\.$/);
    assert.match(words(steps.at(-1)), /^The run ends with exit status 0; its 3 cells stay allocated until the process ends/);
    const road_names = roads_of(record, steps).map((r) => r.name);
    for (const name of ['the heap refuses cell 1 of 3 (line 52)', 'the heap refuses cell 3 of 3 (line 90)', 'check 4 of 9, on line 96, finds null']) {
        assert.ok(road_names.includes(name), `no road is called ${name}`);
    }
    console.log(`${steps.length} steps of the normal run, ${values.length} of them inside put_value`);
}

function roads() {
    const normal = record_of(run(module));
    const count = normal.filter((e) => e.type === 'write' && e.fd === 1).length;
    const offered = roads_of(normal, fold_record(normal)).slice(1);
    for (const road of offered) {
        const refuse_stdout = [];
        for (let n = road.refuse_from; n !== undefined && n <= Math.min(road.refuse_through ?? n, count + 2); ++n) {
            refuse_stdout.push(n);
        }
        const env = road.fault === undefined ? {} : { KELBO12_FAULT: road.fault };
        for (const refuse_stderr of [false, true]) {
            const what = `${road.name}${refuse_stderr ? ', standard error refusing the report' : ''}`;
            const record = record_of(run(module, { env, refuse_stdout, refuse_stderr }));
            const steps = fold_record(record);
            check_writes(record, steps, what);
            assert.deepEqual([steps.at(-1).kind, steps.at(-1).status], ['exit', 1], what);
            const raised = steps.findIndex((s) => s.kind === 'raise');
            assert.ok(raised >= 0, `${what}: no raise`);
            assert.ok(steps[raised].state.frames.some((f) => f.name === 'kelbo12'), `${what}: the raise is outside the script`);
            for (const s of steps.slice(raised + 1)) {
                assert.deepEqual(s.state.frames.map((f) => f.name), ['run'], `${what}: a call of the script is left after the raise`);
                assert.ok(s.state.ended.some((f) => f.name === 'kelbo12' && f.how === 'raise'), `${what}: kelbo12 is not said left by the raise`);
            }
            // A check that the road makes find null says so, and what the reference really holds.
            if (road.fault?.startsWith('null:')) {
                const check = steps[raised - 1];
                const [name, held, seen] = check.args;
                assert.ok(check.kind === 'check' && held !== 'null' && seen === 'null', `${what}: the check before the raise reads ${check.args}`);
                assert.match(words_of_step(check, source_path), new RegExp(`this road makes access_check\\(${name}\\) fail on purpose: ${name} refers to the cell (of \\d+|at 0x[0-9a-f]+), but the check is made to find null`), what);
            }
        }
    }
    console.log(`${offered.length} roads, each with standard error taking and refusing the report, folded whole`);
}

function forms() {
    const record = record_of(run(module));
    const steps = fold_record(record);
    check_writes(record, steps, 'the forms');
    const said = steps.filter((s) => s.kind === 'write').map((s) => [s.name, s.count, s.pieces.map((p) => p.bytes.length)]);
    assert.deepEqual(said, [
        ['put', 0, []],
        ['put_line', 1, [513]],
        ['put_line', 2, [1, 513]],
        ['new_line', 3, [1, 1, 1]],
    ]);
    assert.equal(words_of_step(steps[0], source_path), 'tests/wasi/writer_forms.cpp, line 22, outside the script: put writes nothing: its text is empty.');
    assert.match(words_of_step(steps[3], source_path), /: standard output takes a line end, then a line end and a line end\.$/);
    for (const [form, reason] of [
        ['cut', /the module had to cut a record of kind call short/],
        ['cells', /the module had no more room to tell cells apart/],
    ]) {
        assert.throws(() => fold_record(record_of(run(module, { env: { KELBO12_FORMS: form } }))), reason, form);
    }
    console.log('an empty put, put_line of 512 and 513 characters and new_line(3) stepped; a cut record and a 17th cell stop the fold');
}

function unreadable(source_dir) {
    const lines = readFileSync(join(source_dir, source_path), 'utf8').split('\n');
    const fold = (record) => fold_record(record, { path: source_path, lines });
    const normal = record_of(run(module));
    const first = (kind) => normal.findIndex((e) => e.type === 'report' && e.text.startsWith(`${kind} `));
    const changes = [
        ['an unknown kind', first('value'), (t) => t.replace(/^value/, 'valeu'), /no kind of report is called valeu/],
        ['an unknown cell', first('value'), (t) => t.replace(/0x[0-9a-f]+/, '0x1'), /0x1 is no cell that the heap gave/],
        ['an unknown kind of run frame step', first('enter'), (t) => t.replace('enter start_up', 'enter toString'), /an enter report does not read so/],
        ['a reference set where none is declared', first('ref'), (t) => t.replace('ref head', 'ref tail'), /line 43 declares no reference called tail/],
        ['a write of no form', first('write'), (t) => t.replace('write put', 'write'), /a write report does not read so/],
        ['a return from another call', first('return'), (t) => t.replace('create_cell', 'put_value'), /put_value returns, but the innermost call is create_cell's/],
        ['a record without its place', first('cell'), (t) => t.split(' ').slice(0, -2).join(' '), /names no file and line/],
        ['a check without its place', first('check'), (t) => t.split(' ').slice(0, -2).join(' '), /names no file and line/],
        ['a check of a reference that holds another cell', first('check'), (t) => t.replace('check current', 'check new_cell'), /new_cell of kelbo12 does not hold/],
        ['a check that names no reference of kelbo12', first('check'), (t) => t.replace('check current', 'check tail'), /tail of kelbo12 does not hold/],
        ['a check that saw no cell of the heap', first('check'), (t) => t.replace(/ 0x[0-9a-f]+ demo/, ' 0x1 demo'), /0x1 is no cell that the heap gave/],
        ['a test of an address that is no cell', first('test'), (t) => t.replace(' null == ', ' 0x1 == '), /0x1 is no cell that the heap gave/],
        ['a test of a next that holds another address', first('test'), (t) => t.replace(/^test next (0x[0-9a-f]+) null/, 'test next $1 $1'), /next of 0x[0-9a-f]+ does not hold 0x/],
        ['a test of no comparison the module makes', first('test'), (t) => t.replace(' == ', ' < '), /a test report does not read so/],
        ['a write counted one too many', first('write'), (t) => t.replace('write put 1', 'write put 2'), /it made 1 of the 2 writes/],
        ['a write counted one too few', first('write'), (t) => t.replace('write put 1', 'write put 0'), /no report announced it, inside kelbo12/],
    ];
    for (const [what, index, change, reason] of changes) {
        assert.ok(index >= 0, what);
        const record = normal.map((e, i) => (i === index ? { ...e, text: change(e.text) } : e));
        assert.throws(() => fold(record), (error) => error instanceof unreadable_report && reason.test(error.message), what);
    }
    assert.doesNotThrow(() => fold(normal));
    console.log(`${changes.length} unreadable reports, each stopping the fold with its reason`);
}

const cases = {
    script: () => script(rest[0], rest[1]),
    roads,
    forms,
    unreadable: () => unreadable(rest[0]),
};
if (!(test_case in cases) || module === undefined) {
    process.stderr.write(`usage: steps_fold_test.mjs ${Object.keys(cases).join('|')} MODULE ...\n`);
    process.exit(2);
}
cases[test_case]();
