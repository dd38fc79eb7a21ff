// versions_test.mjs CASE ...
// The faulty versions of the script (web/versions.json), each run for real by
// the page's module (KELBO12_PROGRAM=ID) under node:wasi, in a child process
// with a time limit of its own, and folded as the page folds it (web/steps.js):
//   runs STEP_MODULE SOURCE_DIR
//     each version's last state, its terminal byte for byte and its exit,
//     each written here from the version's source, and every report on the
//     version's own file and lines; the insertion in the wrong order goes round
//     its cycle until the record's budget stops it;
//   stops STEP_MODULE SOURCE_DIR
//     a stop at each record of a turn of that walk, and stops with no walk
//     and with no cycle, each folded into a last step that says why;
//   chooser STEP_MODULE
//     KELBO12_PROGRAM empty runs the script, as none does, and a name of no
//     program raises PROGRAM_ERROR;
//   refusals SOURCE_DIR FOLDER
//     web/step_programs.mjs, run as the build runs it, refuses a version whose
//     edit's lines no longer read as it expects, and versions that it cannot
//     name or apply, and writes nothing (the fixtures are written in FOLDER).
// (record STEP_MODULE PROGRAM is the child's: it writes the run's record as JSON.)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { fold_record, words_of_step } from '../../web/steps.js';
import { version_source } from '../../web/version_source.js';
import { record_budget } from '../../web/wasi_record.js';
import { line_fits } from './report_lines.mjs';
import { expected, first_turn, line_of, second_walk, terminal_of, turn } from './version_runs.mjs';
import { run } from './wasi_run.mjs';

const [test_case, ...rest] = process.argv.slice(2);
const self = fileURLToPath(import.meta.url);
// Long enough for a run on a busy machine; a run that the budget does not stop never ends.
const time_limit_ms = 20000;

function sources(source_dir) {
    const script = readFileSync(join(source_dir, 'demo/kelbo12.cpp'), 'utf8');
    const { versions } = JSON.parse(readFileSync(join(source_dir, 'web/versions.json'), 'utf8'));
    return { script, versions };
}

// The record of a run in a child process, which the time limit ends if the run does not.
function recorded(module, program) {
    const child = spawnSync(process.execPath, ['--max-old-space-size=256', self, 'record', module, program], {
        encoding: 'utf8',
        timeout: time_limit_ms,
        maxBuffer: 64 * 1024 * 1024,
    });
    if (child.error?.code === 'ETIMEDOUT') {
        assert.fail(`KELBO12_PROGRAM=${program}: the run had not ended after ${time_limit_ms / 1000} s, and nothing stopped it`);
    }
    assert.equal(child.status, 0, `KELBO12_PROGRAM=${program}: the child ended with ${child.status ?? child.signal}: ${child.stderr}`);
    return JSON.parse(child.stdout).map((e) => (e.type === 'write' ? { ...e, bytes: Uint8Array.from(e.bytes) } : e));
}

// Each report of the script's kind names the version's own file, on a line that holds what it reports.
function check_places(record, source) {
    for (const e of record.filter((e) => e.type === 'report')) {
        const fields = e.text.split(' ');
        const [file, line] = fields.slice(-2);
        if (file === source.path) {
            assert.ok(line_fits(fields, source.lines, Number(line)), `${e.text}: line ${line} reads ${JSON.stringify(source.lines[line - 1])}`);
        } else {
            assert.ok(['enter', 'raise'].includes(fields[0]) || fields[1] === 'kelbo12', `${e.text}: a step of the version outside its file`);
        }
    }
}

function runs(module, source_dir) {
    const { script, versions } = sources(source_dir);
    assert.deepEqual(versions.map((v) => v.id).sort(), Object.keys(expected).sort(), 'the versions that this row knows');
    for (const version of versions) {
        const source = version_source(script, version);
        const record = recorded(module, version.id);
        const what = `${version.id} (${source.path})`;
        const { end, check, terminal } = expected[version.id];
        try {
            assert.deepEqual(record.at(-1), end);
            assert.equal(terminal_of(record), terminal(record, source));
            check_places(record, source);
            check(fold_record(record, { path: source.path, lines: source.lines }), source);
        } catch (error) {
            error.message = `${what}: ${error.message}`;
            throw error;
        }
        console.log(`${what}: ${record.length - 1} records, ${JSON.stringify(record.at(-1))}`);
    }
}

function stops(module, source_dir) {
    const { script, versions } = sources(source_dir);
    const source = version_source(script, versions.find((v) => v.id === 'wrong_order'));
    const walk = line_of(source, second_walk, 2);
    const record = recorded(module, 'wrong_order');
    const stop = { type: 'stopped', records: record_budget };
    const fold = (events) => fold_record([...events, stop], { path: source.path, lines: source.lines });
    const said = (steps) => words_of_step(steps.at(-1), source.path);
    // A stop at each record of a turn, a write announced but not made among them.
    const first = first_turn(record, walk);
    for (let cut = first + 2 * turn.length; cut < first + 3 * turn.length; ++cut) {
        const steps = fold(record.slice(0, cut));
        assert.deepEqual([steps.at(-1).kind, steps.at(-1).stopped], ['stopped', { records: record_budget, walk }], `a stop after record ${cut}`);
        assert.match(said(steps), /would go on for ever, for the walk on line \d+ came back to the cell of 35, which refers to itself/, `a stop after record ${cut}`);
    }
    // Before the walk: the cycle is there, but no walk is known to go round it.
    const made = record.findIndex((e) => e.type === 'report' && /^next (0x[0-9a-f]+) \1 /.test(e.text));
    const before_walk = fold(record.slice(0, made + 1));
    assert.equal(before_walk.at(-1).stopped.walk, undefined);
    assert.match(said(before_walk), /: the program itself may go on, for the list from head comes back to the cell of 35, which refers to itself\.$/);
    // The script's own run, stopped halfway: no cycle tells why.
    const normal = run(module).record.slice(0, -1);
    const halfway = fold_record([...normal.slice(0, normal.length >> 1), stop]);
    assert.match(said(halfway), /: the program itself may go on, but its state shows no cycle from head that would tell why\.$/);
    console.log(`stops at each of the ${turn.length} records of a turn, before the walk and in the script's run, each said with its reason`);
}

// Addresses by their order of first appearance: the heap's move with the size of the environment.
function symbolic(record) {
    const names = new Map();
    return record.map((e) => (e.type === 'report' ? e.text.replace(/0x[0-9a-f]+/g, (a) => names.get(a) ?? names.set(a, `cell${names.size + 1}`).get(a)) : e));
}

function chooser(module) {
    const none = run(module);
    const empty = run(module, { env: { KELBO12_PROGRAM: '' } });
    assert.deepEqual(symbolic(empty.record), symbolic(none.record), 'KELBO12_PROGRAM empty runs other than the script');
    const unknown = run(module, { env: { KELBO12_PROGRAM: 'no_such_program' } });
    assert.equal(unknown.status, 1);
    assert.equal(unknown.stdout.length, 0);
    assert.match(unknown.stderr.toString(), /^\nraised PROGRAM_ERROR : kelbo12_programs:\d+ KELBO12_PROGRAM names no program\n$/);
    const raise = unknown.events.find((e) => e.report?.startsWith('raise '));
    assert.match(raise.report, /^raise PROGRAM_ERROR web\/kelbo12_programs\.cpp \d+$/);
    console.log('KELBO12_PROGRAM empty runs the script; a name of no program raises PROGRAM_ERROR');
}

// The script and the versions' file each changed, and how the generator must refuse them.
const walk_past_end_line = 81;
const refused = [
    [
        'the script changed on a line that a version edits',
        (script) => script.replace('    new_cell->next = access_check(head)->next;', '    new_cell->next = head->next;'),
        (versions) => versions,
        /^step_programs\.mjs: the version wrong_order: line 96 of demo\/kelbo12\.cpp reads "    new_cell->next = head->next;", where its edit expects "    new_cell->next = access_check\(head\)->next;"$/,
    ],
    [
        'the script with a line put in above the edits',
        (script) => script.replace('namespace {\n', 'namespace {\n\n'),
        (versions) => versions,
        /^step_programs\.mjs: the version wrong_order: line 96 of demo\/kelbo12\.cpp reads "    put_line\(\\"Inserting new cell between other two cells\.\\"sv\);"/,
    ],
    [
        "a version's edit on the wrong line",
        (script) => script,
        (versions) => versions.map((v) => (v.id === 'walk_past_end' ? { ...v, edit: [{ ...v.edit[0], line: walk_past_end_line + 1 }] } : v)),
        /^step_programs\.mjs: the version walk_past_end: line 82 of demo\/kelbo12\.cpp reads "        current = current->next;", where its edit expects/,
    ],
    [
        'a version whose edit runs past the end of the script',
        (script) => script,
        (versions) => [...versions, { ...versions[0], id: 'past_the_end', edit: [{ line: 109, was: ['}', '}'], becomes: [] }] }],
        /^step_programs\.mjs: the version past_the_end: line 110 of demo\/kelbo12\.cpp reads "", where its edit expects "}"$/,
    ],
    [
        "a version's parts out of order",
        (script) => script,
        (versions) => versions.map((v) => (v.id === 'wrong_order' ? { ...v, edit: [v.edit[0], { line: 81, was: [second_walk], becomes: [second_walk] }] } : v)),
        /^step_programs\.mjs: the version wrong_order: a part of its edit names no line after the part before it/,
    ],
    [
        'a version whose edit makes a shape that the rules do not know',
        (script) => script,
        (versions) => versions.map((v) => (v.id === 'walk_past_end' ? { ...v, edit: [{ ...v.edit[0], becomes: ['    for (; current != nullptr;) {'] }] } : v)),
        /^step_programs\.mjs: versions\/walk_past_end\/kelbo12\.cpp:81: a for loop, whose condition no rule reports/,
    ],
    [
        'two versions of one name',
        (script) => script,
        (versions) => [...versions, versions[0]],
        /^step_programs\.mjs: two versions are called wrong_order$/,
    ],
    [
        'a version whose name cannot name a file and a function',
        (script) => script,
        (versions) => [...versions, { ...versions[0], id: 'Wrong-Order' }],
        /^step_programs\.mjs: a version's id must be lower case letters, digits and _: "Wrong-Order"$/,
    ],
];

function refusals(source_dir, folder) {
    const generator = fileURLToPath(new URL('../../web/step_programs.mjs', import.meta.url));
    const { script, versions } = sources(source_dir);
    const fixtures = join(folder, 'version_refusals');
    rmSync(fixtures, { recursive: true, force: true });
    refused.forEach(([what, change_script, change_versions, reason], i) => {
        const here = join(fixtures, `case_${i + 1}`);
        const copies = join(here, 'copies');
        mkdirSync(copies, { recursive: true });
        writeFileSync(join(here, 'kelbo12.cpp'), change_script(script));
        writeFileSync(join(here, 'versions.json'), JSON.stringify({ script: 'demo/kelbo12.cpp', versions: change_versions(versions) }));
        const generated = spawnSync(process.execPath, [generator, join(here, 'kelbo12.cpp'), join(here, 'versions.json'), copies], { encoding: 'utf8' });
        assert.equal(generated.status, 1, `${what}: the generator ends with ${generated.status}: ${generated.stderr}`);
        assert.match(generated.stderr.trimEnd(), reason, what);
        assert.deepEqual(readdirSync(copies), [], `${what}: a copy was written`);
    });
    // The same generator on the files as they are writes every copy.
    const copies = join(fixtures, 'as_they_are');
    mkdirSync(copies, { recursive: true });
    const generated = spawnSync(process.execPath, [generator, join(source_dir, 'demo/kelbo12.cpp'), join(source_dir, 'web/versions.json'), copies], { encoding: 'utf8' });
    assert.equal(generated.status, 0, generated.stderr);
    assert.deepEqual(readdirSync(copies).sort(), ['kelbo12_programs.cpp', 'kelbo12_steps.cpp', ...versions.map((v) => `kelbo12_steps_${v.id}.cpp`)].sort());
    console.log(`${refused.length} scripts and versions refused, each with its reason, none written; the files as they are give ${versions.length + 2} sources`);
}

function record(module, program) {
    const events = run(module, { env: { KELBO12_PROGRAM: program } }).record;
    process.stdout.write(JSON.stringify(events.map((e) => (e.type === 'write' ? { ...e, bytes: [...e.bytes] } : e))));
}

const cases = {
    runs: () => runs(rest[0], rest[1]),
    stops: () => stops(rest[0], rest[1]),
    chooser: () => chooser(rest[0]),
    refusals: () => refusals(rest[0], rest[1]),
    record: () => record(rest[0], rest[1]),
};
if (!(test_case in cases) || rest[0] === undefined) {
    process.stderr.write(`usage: versions_test.mjs ${Object.keys(cases).join('|')} ...\n`);
    process.exit(2);
}
cases[test_case]();
