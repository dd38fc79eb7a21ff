// predict_test.mjs STEP_MODULE SOURCE_DIR
// What Predict asks (web/predict.js, web/failure_question.js) under Node, on
// every road that the page offers, with standard error taking the report and
// refusing it, from records that the module makes under node:wasi
// (wasi_run.mjs): where a failure question comes, counted from the record
// itself (the road's refused write, its check, the heap's refusal, the
// report's refusal); that no question has one choice or asks a store of
// nullptr; that a hidden road asks no failure question; and that the hidden
// road's token gives back every road's index.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { failure_told } from '../../web/failure_question.js';
import { index_of, token_of } from '../../web/hidden_road.js';
import { question_of } from '../../web/predict.js';
import { fold_record, roads_of } from '../../web/steps.js';
import { run } from './wasi_run.mjs';

const [module, source_dir] = process.argv.slice(2);
const source_path = 'demo/kelbo12.cpp';
const lines = readFileSync(join(source_dir, source_path), 'utf8').split('\n');
const source = { path: source_path, lines };

// The steps that fail on ROAD, found in the record and its steps as the road names them.
function failing(road, steps, refuse_stderr) {
    const expected = [];
    if (road.fault?.startsWith('heap:')) {
        // No cell report for the refused cell: the heap's raise stands where it was asked for.
        expected.push([steps.findIndex((s) => s.kind === 'raise'), 'heap']);
    }
    if (road.fault?.startsWith('null:')) {
        const k = Number(road.fault.slice(5));
        expected.push([steps.filter((s) => s.kind === 'check')[k - 1].index, 'check']);
    }
    if (road.refuse_from !== undefined) {
        // The step that holds the first refused write of standard output: the line end of shutdown is the same kind, not asked again.
        let writes = 0;
        const index = steps.findIndex((s) => s.fd === 1 && s.pieces.some(() => ++writes === road.refuse_from));
        assert.ok(steps[index].pieces.some((p) => p.refused), `${road.name}: the step of write ${road.refuse_from} refuses nothing`);
        expected.push([index, 'write']);
    }
    const report = steps.findIndex((s) => s.fd === 2);
    if (refuse_stderr && report >= 0) {
        expected.push([report, 'report']);
    }
    return expected;
}

const normal = run(module).record;
const roads = roads_of(normal, fold_record(normal, source));
let asked = 0;
for (const road of roads) {
    const env = road.fault === undefined ? {} : { KELBO12_FAULT: road.fault };
    const refuse_stdout = [];
    for (let n = road.refuse_from; n !== undefined && n <= Math.min(road.refuse_through ?? n, 40); ++n) {
        refuse_stdout.push(n);
    }
    for (const refuse_stderr of [false, true]) {
        const what = `${road.name}${refuse_stderr ? ', standard error refusing the report' : ''}`;
        const steps = fold_record(run(module, { env, refuse_stdout, refuse_stderr }).record, source);
        const questions = steps.map((_, i) => question_of(steps, i, false));
        const failures = questions.flatMap((q, i) => (q?.kind === 'failure' ? [[i, q.failure]] : []));
        assert.deepEqual(failures, failing(road, steps, refuse_stderr), `${what}: the failure questions`);
        for (const [i, kind] of failures) {
            const told = failure_told(steps, i, kind);
            const report = new TextDecoder().decode(new Uint8Array(steps.find((s) => s.fd === 2).pieces.flatMap((p) => p.bytes))).trim();
            assert.ok(told.includes(kind === 'report' ? 'its report lost' : `“${report}”`) && told.includes('exit status 1'), `${what}: "${told}"`);
        }
        questions.forEach((q, i) => {
            if (q?.kind !== 'link') {
                return;
            }
            asked += 1;
            assert.ok(steps[i].before.order.length > 0, `${what}, step ${i + 1}: a question with null its one choice`);
            assert.doesNotMatch(steps[i].statement, /=\s*nullptr\s*;$/, `${what}, step ${i + 1}: a store of nullptr asked`);
        });
        // Hidden, the same road asks its links alone.
        const hidden = steps.map((_, i) => question_of(steps, i, true));
        assert.deepEqual(
            hidden.map((q) => q?.kind ?? null),
            questions.map((q) => (q?.kind === 'link' ? 'link' : null)),
            `${what}: hidden, its questions`,
        );
    }
}
// The normal run's stores of nullptr (lines 24, 43 to 45, 56 and 68) are links that are not asked.
const steps = fold_record(normal, source);
const link = (s) => s.kind === 'next' || (s.kind === 'ref' && s.changed.frame === 'kelbo12');
const unasked = steps.filter((s, i) => link(s) && question_of(steps, i, false) === null).map((s) => s.line);
assert.deepEqual([...new Set(unasked)], [43, 44, 45, 24, 56, 68]);

// Every index a road can have, each token with its own salt, comes back; what is no token gives none.
for (let index = 0; index < 256; ++index) {
    for (let k = 0; k < 8; ++k) {
        const token = token_of(index);
        assert.match(token, /^[0-9a-z]{1,7}$/);
        assert.equal(index_of(token), index, `the token ${token} of road ${index}`);
    }
}
for (const token of ['', 'Abc', 'a-b', '12345678']) {
    assert.equal(index_of(token), -1, `"${token}" is no token`);
}
console.log(`${roads.length} roads, each with its report taken and refused: failure questions before each failure, ${asked} links asked; 256 tokens`);
