// step_module_test.mjs CASE STEP_MODULE ...
// The page's module, kelbo12_steps.wasm, under Node's node:wasi (wasi_run.mjs):
//   writes STEP_MODULE SHIPPED_MODULE
//     the same writes, refusals and status as the shipped module, on the
//     normal road and on every road of refused writes that both can take;
//   script STEP_MODULE SOURCE_DIR TRANSCRIPT
//     the reports of the normal road, replayed into the chain they describe,
//     with each test of a condition and its outcome;
//   failures STEP_MODULE SOURCE_DIR FAULT_MODULE
//     the reports of the heap's, the null checks' and the writes' failure roads,
//     a check that finds null naming the cell that its reference held;
//   imports STEP_MODULE SHIPPED_MODULE
//     what each module imports.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { line_fits } from './report_lines.mjs';
import { imports_of, run } from './wasi_run.mjs';

const [test_case, step_module, ...rest] = process.argv.slice(2);

const reports = (result) => result.events.filter((e) => e.report !== undefined).map((e) => e.report.split(' '));
// Addresses named by their order of first appearance: the heap's addresses
// move with the size of the environment, the cells' order does not.
function symbolic(records) {
    const names = new Map();
    return records.map((fields) =>
        fields.map((f) => (f.startsWith('0x') ? (names.get(f) ?? names.set(f, `cell${names.size + 1}`).get(f)) : f)),
    );
}
const stdout_writes = (result) => result.events.filter((e) => e.write === 1).length;

// What a comparison looks at: each write in order, with its refusal, and the status.
function writes_of(result) {
    return {
        writes: result.events
            .filter((e) => e.write !== undefined)
            .map((e) => `${e.write}${e.refused ? ' refused' : ''} ${JSON.stringify(e.bytes.toString('latin1'))}`),
        status: result.status,
    };
}

function road_name(road) {
    const parts = [];
    if (road.refuse_stdout?.length) {
        parts.push(`standard output refuses its write ${road.refuse_stdout.join(' and ')}`);
    }
    if (road.refuse_stderr) {
        parts.push('standard error refuses the report');
    }
    if (road.env?.KELBO12_FAULT) {
        parts.push(`KELBO12_FAULT=${road.env.KELBO12_FAULT}`);
    }
    return parts.length ? parts.join(', ') : 'the normal road';
}

function same_writes(shipped_module) {
    const count = stdout_writes(run(shipped_module));
    assert.ok(count > 1, `the shipped module's normal road writes ${count} times to standard output`);
    const roads = [{}, { refuse_stderr: true }];
    for (let n = 1; n <= count; ++n) {
        // The write after a refused one is shutdown's line end where a line had begun.
        for (const refuse_stdout of [[n], [n, n + 1]]) {
            roads.push({ refuse_stdout }, { refuse_stdout, refuse_stderr: true });
        }
    }
    const seen = new Set();
    for (const road of roads) {
        const steps = run(step_module, road);
        const shipped = run(shipped_module, road);
        assert.deepEqual(writes_of(steps), writes_of(shipped), `on ${road_name(road)}`);
        assert.ok(reports(steps).length > 0, `the step module reported nothing on ${road_name(road)}`);
        assert.equal(reports(shipped).length, 0, `the shipped module reported steps on ${road_name(road)}`);
        seen.add(/raised (\S+)/.exec(shipped.stderr.toString())?.[1] ?? (shipped.status === 0 ? 'normal' : 'lost'));
    }
    // The table must have taken every kind of road, or a comparison would prove little.
    assert.deepEqual([...seen].sort(), ['PROGRAM_ERROR', 'QOR.IO_EXCEPTIONS.DEVICE_ERROR', 'lost', 'normal']);
    console.log(`${roads.length} roads, ${count} writes to standard output on the normal road: the same writes and status`);
}

// The line of the source that a record names, for the records of the script's file.
function source_lines(source_dir) {
    return readFileSync(join(source_dir, 'demo/kelbo12.cpp'), 'utf8').split('\n');
}

function check_places(records, source_dir) {
    const lines = source_lines(source_dir);
    for (const fields of records) {
        const [file, line] = fields.slice(-2);
        assert.ok(!file.startsWith('/') && !file.startsWith('.'), `${fields.join(' ')}: the path is not the project's`);
        if (file === 'demo/kelbo12.cpp') {
            const text = lines[Number(line) - 1] ?? '';
            assert.ok(line_fits(fields, lines, Number(line)), `${fields.join(' ')}: line ${line} reads ${JSON.stringify(text)}`);
        } else {
            assert.ok(
                ['enter', 'raise'].includes(fields[0]) || fields[1] === 'kelbo12',
                `${fields.join(' ')}: a step of the script outside its file`,
            );
        }
    }
}

// Replays the records into the cells, the calls in progress and their
// references, and gives each state of the chain read from head, as it changes.
// A reference set belongs to the innermost call; the script's are kelbo12's.
function replay(records) {
    const cells = new Map();
    const frames = [];
    const references = () => frames.find((f) => f.name === 'kelbo12')?.locals ?? {};
    const known = (address, what) =>
        assert.ok(address === 'null' || cells.has(address), `${what}: ${address} is no cell that the heap gave`);
    const states = [];
    const calls = [];
    const tests = [];
    for (const fields of records) {
        const [kind, a, b] = fields;
        const what = fields.join(' ');
        if (kind === 'call') {
            frames.unshift({ name: a, locals: {} });
            calls.push(`${a} from ${fields.at(-1)}${fields.length === 6 ? ` with ${b} ${fields[3]}` : ''}`);
            if (fields.length === 6) {
                known(fields[3], what);
            }
        } else if (kind === 'return') {
            assert.equal(frames[0]?.name, a, `${what}: not the innermost call`);
            frames.shift();
        } else if (kind === 'cell') {
            assert.ok(!cells.has(a), `${what}: a second cell at one address`);
            cells.set(a, { value: '?', next: 'unset' });
        } else if (kind === 'value') {
            known(a, what);
            cells.get(a).value = Number(b);
        } else if (kind === 'next') {
            known(a, what);
            known(b, what);
            cells.get(a).next = b;
        } else if (kind === 'ref') {
            assert.ok(frames.length > 0, `${what}: a reference outside any call`);
            known(b, what);
            frames[0].locals[a] = b;
        } else if (kind === 'check') {
            // On the normal road a check sees what its reference holds.
            const [, , , seen] = fields;
            assert.equal(frames[0]?.locals[a], b, `${what}: ${a} does not hold what was checked`);
            assert.equal(seen, b, `${what}: the check saw another address than its reference held`);
        } else if (kind === 'test') {
            const [, , , held, op, other, outcome] = fields;
            const holder = b === '-' ? frames[0]?.locals[a] : (known(b, what), cells.get(b)[a]);
            assert.equal(holder, held, `${what}: the ${a} tested does not hold ${held}`);
            assert.equal(other, 'null', what);
            assert.equal(outcome, String((held === 'null') === (op === '==')), `${what}: not the outcome of ${held} ${op} null`);
            tests.push(`${fields.at(-1)} ${outcome}`);
        } else if (kind === 'write') {
            assert.match(b ?? '', /^[0-9]+$/, `${what}: no count of writes`);
            assert.ok(['put', 'put_line', 'new_line'].includes(a), `${what}: no form of the writer`);
        }
        if (!frames.some((f) => f.name === 'kelbo12')) {
            continue;
        }
        const chain = [];
        const { head = 'null' } = references();
        for (let at = head; at !== 'null' && at !== 'unset' && chain.length <= cells.size; ) {
            chain.push(cells.get(at).value);
            at = cells.get(at).next;
        }
        const state = chain.join(' → ');
        if (states.at(-1) !== state) {
            states.push(state);
        }
    }
    return { states, cells, calls, tests, open: frames.map((f) => f.name) };
}

function script(source_dir, transcript) {
    const result = run(step_module);
    const records = reports(result);
    check_places(records, source_dir);

    // The script's own order: head alone, with its value not yet set, then 14;
    // 21 attached behind it; 35 inserted between them.
    const { states, cells, calls, tests, open } = replay(records);
    assert.deepEqual(states, ['', '?', '14', '14 → 21', '14 → 35 → 21']);
    // Each condition, each time the script tests it: the if once; the first walk
    // goes on to 21, the second to 35 and 21, each then finding null.
    assert.deepEqual(tests, ['61 true', '81 true', '81 false', '103 true', '103 true', '103 false']);
    // A walk's condition reads through a check: the check comes first, on the same line.
    records.forEach((fields, i) => {
        if (fields[0] === 'test' && /access_check\(/.test(source_lines(source_dir)[Number(fields.at(-1)) - 1])) {
            const before = records[i - 1];
            assert.deepEqual([before[0], before.at(-1)], ['check', fields.at(-1)], `${fields.join(' ')}: no check of its line before it`);
        }
    });
    assert.equal(cells.size, 3, 'three cells');
    // Each call from the script's line that makes it, each returned from; put_value given the cell it writes.
    const addresses = [...cells.keys()];
    const given = (n) => `with c ${addresses[n]}`;
    const main = readFileSync(join(source_dir, 'run/main.cpp'), 'utf8').split('\n');
    const script_called = main.findIndex((text) => text.includes('steps::call("kelbo12")')) + 1;
    assert.deepEqual(calls, [
        `kelbo12 from ${script_called}`,
        'create_cell from 52',
        'create_cell from 53',
        `put_value from 58 ${given(0)}`,
        `put_value from 70 ${given(1)}`,
        `put_value from 80 ${given(0)}`,
        `put_value from 83 ${given(1)}`,
        'create_cell from 90',
        `put_value from 92 ${given(2)}`,
        `put_value from 102 ${given(0)}`,
        `put_value from 105 ${given(2)}`,
        `put_value from 105 ${given(1)}`,
    ]);
    assert.deepEqual(open, [], 'calls left without their return');
    assert.deepEqual(records.filter((f) => f[0] === 'raise'), []);
    assert.equal(result.status, 0);
    assert.equal(result.stdout.toString('latin1'), readFileSync(transcript, 'latin1'));
    assert.equal(result.stderr.length, 0);

    // Each write of the script follows the report that names its line and
    // counts it, and a text that the line spells is the text written.
    const lines = source_lines(source_dir);
    result.events.forEach((event, i) => {
        if (event.report?.startsWith('write ')) {
            const following = result.events.slice(i + 1);
            const next_report = following.findIndex((e) => e.report !== undefined);
            const writes = following.slice(0, next_report < 0 ? following.length : next_report).length;
            assert.equal(Number(event.report.split(' ')[2]), writes, `${event.report}: the writes that follow it`);
        }
        if (event.write !== 1) {
            return;
        }
        const before = result.events[i - 1]?.report?.split(' ') ?? [];
        assert.equal(before[0], 'write', `write ${JSON.stringify(event.bytes.toString())} has no report before it`);
        const literal = /"((?:[^"\\]|\\.)*)"sv/.exec(lines[Number(before.at(-1)) - 1]);
        if (literal) {
            const text = event.bytes.toString('latin1');
            assert.equal(before[1] === 'put_line' ? text.slice(0, -1) : text, literal[1], before.join(' '));
        }
    });
    // The run frame's steps around the script.
    const entered = records.filter((f) => f[0] === 'enter').map((f) => f[1]);
    assert.deepEqual(entered, ['start_up', 'shut_down', 'finalize']);
    assert.deepEqual(records.slice(0, 2).map((f) => f[1]), ['start_up', 'kelbo12']);
    console.log(`${records.length} reports; the chain: ${states.slice(1).join(' | ')}`);
}

// After the first raise, the failure road only: the handler, shutdown and its
// closing, another raise where shutdown's line end was refused, and no step of the script.
function check_failure_road(records, what) {
    const first = records.findIndex((f) => f[0] === 'raise');
    assert.ok(first >= 0, `${what}: no raise`);
    const after = records.slice(first + 1);
    assert.deepEqual(
        after.slice(0, 3).map((f) => f.slice(0, 2).join(' ')),
        ['enter last_chance_handler', 'enter shut_down', 'enter finalize'],
        what,
    );
    for (const fields of after) {
        assert.ok(['enter', 'raise'].includes(fields[0]), `${what}: ${fields.join(' ')} after the raise`);
    }
    return first;
}

function failures(source_dir, fault_module) {
    const normal = symbolic(reports(run(step_module)));
    const checks = normal.filter((f) => f[0] === 'check');
    const cells = normal.filter((f) => f[0] === 'cell').length;
    const roads = [];
    for (let n = 1; n <= cells; ++n) {
        roads.push({ fault: `heap:${n}`, kind: 'STORAGE_ERROR', report: '\nraised STORAGE_ERROR : heap exhausted\n' });
    }
    const sites = new Set();
    checks.forEach((check, i) => {
        const line = check.at(-1);
        sites.add(line);
        roads.push({
            fault: `null:${i + 1}`,
            kind: 'CONSTRAINT_ERROR',
            line,
            report: `\nraised CONSTRAINT_ERROR : kelbo12:${line} access check failed\n`,
        });
    });
    assert.equal(sites.size, 5, `the checks stand on five lines: ${[...sites].join(' ')}`);

    for (const road of roads) {
        const env = { KELBO12_FAULT: road.fault };
        const result = run(step_module, { env });
        const what = `KELBO12_FAULT=${road.fault}`;
        assert.equal(result.stderr.toString('latin1'), road.report, what);
        assert.equal(result.status, 1, what);
        // The fault-injecting build, which writes through the C library's
        // streams, writes the same on the same road.
        const fault_build = run(fault_module, { env });
        assert.deepEqual(
            [result.stdout.toString('latin1'), result.stderr.toString('latin1'), result.status],
            [fault_build.stdout.toString('latin1'), fault_build.stderr.toString('latin1'), fault_build.status],
            `${what}: the fault-injecting build wrote otherwise`,
        );
        const records = symbolic(reports(result));
        check_places(records, source_dir);
        const raise = check_failure_road(records, what);
        const raised = records[raise];
        assert.equal(raised[1], road.kind, what);
        // Up to the fault, the normal road's records; then the raise, at the line that failed.
        if (road.kind === 'STORAGE_ERROR') {
            assert.deepEqual(records.slice(0, raise), normal.slice(0, raise), what);
            assert.equal(raised.slice(-2).join(' '), `demo/kelbo12.cpp ${normal.find((f) => f[0] === 'cell').at(-1)}`);
            assert.equal(records.filter((f) => f[0] === 'cell').length, Number(road.fault.slice(5)) - 1, what);
        } else {
            assert.deepEqual(records.slice(0, raise - 1), normal.slice(0, raise - 1), what);
            // The check names the reference and the cell that it really holds, as the
            // normal road's check does, and saw null in its place.
            const [, name, held] = checks[Number(road.fault.slice(5)) - 1];
            assert.match(held, /^cell[0-9]+$/, `${what}: the normal road's check held no cell`);
            assert.deepEqual(records[raise - 1], ['check', name, held, 'null', 'demo/kelbo12.cpp', road.line], what);
            assert.equal(raised.slice(-2).join(' '), `demo/kelbo12.cpp ${road.line}`, what);
        }
    }

    // A refused write: the writer's raise, at the line that raises it; where
    // shutdown's line end is refused too, its raise and shutdown's own.
    const begun = [...Array(stdout_writes(run(step_module))).keys()]
        .map((i) => i + 1)
        .find((n) => run(step_module, { refuse_stdout: [n, n + 1] }).stderr.includes('PROGRAM_ERROR'));
    assert.ok(begun, 'no refused write leaves a begun line');
    const result = run(step_module, { refuse_stdout: [begun, begun + 1] });
    const records = reports(result);
    check_places(records, source_dir);
    const raise = check_failure_road(records, `write ${begun} and ${begun + 1} refused`);
    const writer = readFileSync(join(source_dir, 'console/writer.cpp'), 'utf8').split('\n');
    const raises = records.slice(raise).filter((f) => f[0] === 'raise');
    assert.deepEqual(
        raises.map((f) => f[1]),
        ['QOR.IO_EXCEPTIONS.DEVICE_ERROR', 'QOR.IO_EXCEPTIONS.DEVICE_ERROR', 'PROGRAM_ERROR'],
    );
    for (const fields of raises.slice(0, 2)) {
        assert.equal(fields.at(-2), 'console/writer.cpp');
        assert.match(writer[Number(fields.at(-1)) - 1], /raise_here\(failure_kind::device_error\)/, fields.join(' '));
    }
    assert.equal(result.stderr.toString(), `\nraised PROGRAM_ERROR : writer:${raises[1].at(-1)}\n`);
    console.log(`${roads.length} heap and null roads, and write ${begun} refused with shutdown's line end`);
}

function imports(shipped_module) {
    const steps = imports_of(step_module);
    assert.deepEqual(
        [...new Set(steps.map((name) => name.split('.')[0]))].sort(),
        ['kelbo12_steps', 'wasi_snapshot_preview1'],
        steps.join(' '),
    );
    assert.deepEqual(
        steps.filter((name) => !name.startsWith('wasi_snapshot_preview1.')),
        ['kelbo12_steps.report'],
    );
    const shipped = imports_of(shipped_module);
    assert.ok(shipped.length > 0);
    assert.deepEqual(
        shipped.filter((name) => !name.startsWith('wasi_snapshot_preview1.')),
        [],
        `the shipped module imports ${shipped.join(' ')}`,
    );
    console.log(`the step module imports ${steps.length} functions, the shipped module ${shipped.length}`);
}

const cases = {
    writes: () => same_writes(rest[0]),
    script: () => script(rest[0], rest[1]),
    failures: () => failures(rest[0], rest[1]),
    imports: () => imports(rest[0]),
};
if (!(test_case in cases) || step_module === undefined) {
    process.stderr.write(`usage: step_module_test.mjs ${Object.keys(cases).join('|')} STEP_MODULE ...\n`);
    process.exit(2);
}
cases[test_case]();
