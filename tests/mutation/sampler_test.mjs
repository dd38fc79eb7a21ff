// sampler_test.mjs CASE ...
// The mutation sampler (sample.mjs) under Node:
//   draws
//     the same seed draws the same sample, another seed another; each file's
//     order holds each of its sites once; the quotas follow the files' sizes;
//     a draw picks an operator before a site;
//   edits NODE_MODULES
//     each operator's edits of fixture texts, and no edit where the text only
//     looks like one; every site of web/*.js gives a module that esbuild reads;
//     the tokens leave nothing between them but spaces and comments;
//   builds STEP_MODULE NODE_MODULES VERSION PAGE
//     the unmutated copy builds to PAGE byte for byte; a mutant builds to a
//     page of its own, one that does not build and one that makes the same page
//     are set aside, each replaced by the next draw of its file;
//   rows
//     a row's command on a mutant, and a row run under its limit: passed,
//     failed and timed out, and nothing that it started left running.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { draws_of, drawn_order, quotas } from './draw.mjs';
import { build_page, make_folder, same_bytes } from './mutant.mjs';
import { page_files } from './page_sites.mjs';
import { run_row } from './row_run.mjs';
import { command_on, row_sees } from './rows.mjs';
import { chosen_mutants } from './sample.mjs';
import { mutated, sites_of } from './sites.mjs';
import { tokenize } from './tokens.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const [test_case, ...rest] = process.argv.slice(2);

const listed = (seed, count) =>
    execFileSync(process.execPath, [join(here, 'sample.mjs'), '--list', '--seed', seed, '--count', String(count)], { encoding: 'utf8' })
        .trim()
        .split('\n')
        .map((line) => line.split('\t')[0]);

function draws() {
    // Through the command line, as a person asks for a sample.
    const first = listed('7', 40);
    assert.equal(first.length, 40, 'a sample of 40');
    assert.equal(new Set(first).size, 40, 'no mutant drawn twice');
    assert.deepEqual(listed('7', 40), first, 'the same seed draws the same sample');
    assert.notDeepEqual(listed('8', 40), first, 'another seed draws another sample');

    const files = page_files(join(root, 'web'));
    for (const file of files) {
        const order = drawn_order(file.sites, '7', file.name);
        assert.deepEqual(order.map((s) => s.id).sort(), file.sites.map((s) => s.id).sort(), `${file.name}: each site drawn once`);
    }
    const drawn = draws_of(files, '7', 40);
    assert.equal(drawn.reduce((sum, d) => sum + d.quota, 0), 40);
    const biggest = files.reduce((a, b) => (b.size > a.size ? b : a));
    const smallest = files.reduce((a, b) => (b.size < a.size ? b : a));
    const quota_of = (file) => drawn.find((d) => d.name === file.name).quota;
    assert.ok(quota_of(biggest) > quota_of(smallest), `${biggest.name} has more of the sample than ${smallest.name}`);

    // [files as name:size:capacity, count, the quotas]
    const cases = [
        ['a:300:100 b:100:100', 8, 'a:6 b:2'],
        // Equal remainders go to the name that sorts first.
        ['a:10:100 b:10:100 c:10:100', 4, 'a:2 b:1 c:1'],
        // What a file cannot take goes to the others.
        ['a:300:2 b:100:100', 8, 'a:2 b:6'],
        ['a:5:0 b:5:10', 3, 'a:0 b:3'],
        ['a:5:1 b:5:2', 10, 'a:1 b:2'],
    ];
    for (const [given, count, expected] of cases) {
        const as_files = given.split(' ').map((word) => {
            const [name, size, capacity] = word.split(':');
            return { name, size: Number(size), capacity: Number(capacity) };
        });
        const got = [...quotas(as_files, count)].map(([name, n]) => `${name}:${n}`).join(' ');
        assert.equal(got, expected, `quotas of ${count} among ${given}`);
    }

    // One boolean site among 49 numbers comes early: each draw picks an operator first.
    const sites = Array.from({ length: 50 }, (_, i) => ({ id: `f.${i}`, operator: i === 17 ? 'boolean' : 'number' }));
    const seeds = Array.from({ length: 20 }, (_, i) => String(i + 1));
    const mean = seeds.reduce((sum, seed) => sum + drawn_order(sites, seed, 'f').findIndex((s) => s.id === 'f.17'), 0) / seeds.length;
    assert.ok(mean < 5, `the one boolean site is drawn at ${mean} on average, not among the first`);
    console.log(`the same seed's sample twice, another seed's another; ${cases.length} shares of a sample among files; operators drawn first`);
}

// [operator, text, each of its mutants]
const edit_cases = [
    ['comparison', 'if (a < b) f();', ['if (a <= b) f();']],
    ['comparison', 'x = a <= b && c > d || e >= f;', ['x = a < b && c > d || e >= f;', 'x = a <= b && c >= d || e >= f;', 'x = a <= b && c > d || e > f;']],
    // An arrow, a shift, a comment, a string, a template's text and a regular expression hold no comparison.
    ['comparison', "const g = (a) => a >> 1; // a < b\nx = '<' + `a > ${b}` + /<[^>]+>/.source;", []],
    ['equality', 'x = a === b || c != d;', ['x = a !== b || c != d;', 'x = a === b || c == d;']],
    ['logical', 'x = a && b || c;', ['x = a || b || c;', 'x = a && b && c;']],
    ['logical', 'x ??= a ?? b; y &&= c;', []],
    ['negation', 'if (ready) go(); while (i < n) i += 1;', ['if (!(ready)) go(); while (i < n) i += 1;', 'if (ready) go(); while (!(i < n)) i += 1;']],
    // Words that name properties are no statements.
    ['negation', 'const o = { if: 1, while: 2 }; o.if(x);', []],
    [
        'plus_minus_one',
        'x = i + 1; y = j - 1; k += 1; m -= 1; n = -1; p = q + 2;',
        [
            'x = i - 1; y = j - 1; k += 1; m -= 1; n = -1; p = q + 2;',
            'x = i + 1; y = j + 1; k += 1; m -= 1; n = -1; p = q + 2;',
            'x = i + 1; y = j - 1; k -= 1; m -= 1; n = -1; p = q + 2;',
            'x = i + 1; y = j - 1; k += 1; m += 1; n = -1; p = q + 2;',
        ],
    ],
    ['number', 'x = a[0] + 2.5;', ['x = a[1] + 2.5;', 'x = a[(-1)] + 2.5;', 'x = a[0] + 3.5;', 'x = a[0] + 1.5;']],
    ['number', 'x = 0x10 + 1e3 + 10n;', []],
    ['string', "x = 'a' + \"b\" + '' + `c` + `d${e}f`;", ["x = '' + \"b\" + '' + `c` + `d${e}f`;", "x = 'a' + \"\" + '' + `c` + `d${e}f`;", "x = 'a' + \"b\" + '' + `` + `d${e}f`;", "x = 'a' + \"b\" + '' + `c` + ``;"]],
    // A substitution's own code has sites.
    ['string', 'x = `a ${b ? `c` : d} e`;', ['x = ``;', 'x = `a ${b ? `` : d} e`;']],
    // An import's source is no site: its mutant would not build.
    ['string', "import { a } from './a.js';\nexport { b } from './b.js';\nconst c = await import('./c.js');", []],
    [
        'call',
        'f(); a.b(c).d(); x = g(); if (y) h(); else k(); (async () => {})(); new C(); await m(); o?.p();',
        [
            '; a.b(c).d(); x = g(); if (y) h(); else k(); (async () => {})(); new C(); await m(); o?.p();',
            'f(); ; x = g(); if (y) h(); else k(); (async () => {})(); new C(); await m(); o?.p();',
            'f(); a.b(c).d(); x = g(); if (y) ; else k(); (async () => {})(); new C(); await m(); o?.p();',
            'f(); a.b(c).d(); x = g(); if (y) h(); else ; (async () => {})(); new C(); await m(); o?.p();',
            'f(); a.b(c).d(); x = g(); if (y) h(); else k(); (async () => {})(); new C(); ; o?.p();',
            'f(); a.b(c).d(); x = g(); if (y) h(); else k(); (async () => {})(); new C(); await m(); ;',
        ],
    ],
    ['call', 'switch (x) { case 1: f(); break; default: g(); }', ['switch (x) { case 1: ; break; default: g(); }', 'switch (x) { case 1: f(); break; default: ; }']],
    // An object's properties and a method's name are no statements; the method's body has one.
    ['call', 'const o = { a: f(), b() { g(); } };', ['const o = { a: f(), b() { ; } };']],
    ['return_value', 'function f() { return a + b; }\nfunction g() { return; }\nconst h = () => { return { x: 1 } };', ['function f() { return; }\nfunction g() { return; }\nconst h = () => { return { x: 1 } };', 'function f() { return a + b; }\nfunction g() { return; }\nconst h = () => { return };']],
    ['return_value', 'const table = { return: [1] };', []],
    ['boolean', 'x = true; y = !false; o.true = 1;', ['x = false; y = !false; o.true = 1;', 'x = true; y = !true; o.true = 1;']],
    ['boolean', 'x = a ? true : false;', ['x = a ? false : false;', 'x = a ? true : true;']],
    ["class_added", "el.classList.add('on'); el.classList.remove('off'); a?.classList.add('b');", ["; el.classList.remove('off'); a?.classList.add('b');", "el.classList.add('on'); el.classList.remove('off'); ;"]],
];

async function edits(node_modules) {
    const esbuild = createRequire(join(resolve(node_modules), 'noop.js'))('esbuild');
    const reads = (text) => esbuild.transform(text, { loader: 'js', format: 'esm' }).then(() => undefined, (error) => error.message);
    for (const [operator, text, expected] of edit_cases) {
        const got = sites_of(text).filter((site) => site.operator === operator).map((site) => mutated(text, site));
        assert.deepEqual(got, expected, `${operator} in ${JSON.stringify(text)}`);
        for (const mutant of got) {
            assert.equal(await reads(mutant), undefined, `${JSON.stringify(mutant)} reads as JavaScript`);
        }
    }
    const site = sites_of('x = a < b;')[0];
    assert.throws(() => mutated('x = a > b;', site), /is not "<"/, 'an edit of a text that has changed since its sites were found');

    // The page's own code: its tokens cover it but for spaces and comments, and every site's mutant reads.
    const web = join(root, 'web');
    const between = /^(\s|\/\/[^\n]*|\/\*[\s\S]*?\*\/)*$/;
    let count = 0;
    for (const name of readdirSync(web).filter((n) => n.endsWith('.js'))) {
        const text = readFileSync(join(web, name), 'utf8');
        const tokens = tokenize(text);
        tokens.forEach((token, i) => {
            const gap = text.slice(i === 0 ? 0 : tokens[i - 1].end, token.start);
            assert.match(gap, between, `${name}:${token.line}: text between two tokens that is no space or comment`);
        });
        assert.match(text.slice(tokens.at(-1).end), between, `${name}: text after the last token`);
        const sites = sites_of(text);
        assert.ok(sites.length > 0, `${name} has sites`);
        const failures = (await Promise.all(sites.map((s) => reads(mutated(text, s))))).map((failure, i) => [failure, sites[i]]);
        for (const [failure, s] of failures) {
            assert.equal(failure, undefined, `${name}:${s.line}: ${s.operator} ${JSON.stringify(s.before)} → ${JSON.stringify(s.after)}`);
        }
        count += sites.length;
    }
    console.log(`${edit_cases.length} fixtures edited as their operators say; ${count} sites of web/*.js, each mutant read by esbuild`);
}

// A site of web/page.js made by hand, where the sampler's own sites would not do.
function by_hand(text, { id, at, before, after }) {
    const start = text.indexOf(at) + at.indexOf(before);
    const site = { id, file: 'page.js', operator: 'by_hand', start, end: start + before.length, line: text.slice(0, start).split('\n').length, before, after };
    return { ...site, shown: { before, after } };
}

async function builds(module, node_modules, version, page) {
    const trees = { node: process.execPath, module, source: join(root, 'demo', 'kelbo12.cpp'), node_modules: resolve(node_modules), version };
    const work = mkdtempSync(join(tmpdir(), 'kelbo12-sampler-test-'));
    try {
        const unmutated = make_folder(root, join(work, 'unmutated'), ['tests/wasi']);
        assert.equal(await build_page(trees, unmutated), undefined, 'web/ as it is builds');
        assert.ok(same_bytes(unmutated.page, page), `the copy of web/ builds ${page} byte for byte, as the build's command does`);

        const text = readFileSync(join(root, 'web', 'page.js'), 'utf8');
        const frame = page_files(join(root, 'web'))
            .find((file) => file.name === 'page.js')
            .sites.find((site) => site.operator === 'string' && site.before === "'terminal-frame'");
        const broken = by_hand(text, { id: 'page.broken', at: 'const least_rows = 13;', before: ';', after: '(' });
        const spaced = by_hand(text, { id: 'page.spaced', at: 'const least_rows = 13;', before: ' ', after: '   ' });
        const never = by_hand(text, { id: 'page.never', at: 'const least_rows = 13;', before: '13', after: '14' });
        const draws = [{ name: 'page.js', quota: 1, order: [broken, spaced, frame, never] }];
        const { chosen, rejected } = await chosen_mutants(trees, draws, work, 2, new Set(['tests/wasi']), unmutated.page);
        assert.deepEqual(
            rejected.map((r) => `${r.id} ${r.reason}`),
            ['page.broken does not build', 'page.spaced same page'],
            'the mutant that does not build and the one that makes the same page are set aside',
        );
        assert.match(rejected[0].detail, /error/i, 'why it did not build');
        assert.deepEqual(chosen.map((m) => m.id), [frame.id], 'the next draw takes their place, and no draw after it is made');
        const [mutant] = chosen;
        assert.ok(!same_bytes(mutant.made.page, unmutated.page), 'the mutant makes a page of its own');
        for (const name of readdirSync(join(root, 'web'))) {
            const copy = readFileSync(join(mutant.made.root, 'web', name), 'utf8');
            const expected = name === 'page.js' ? mutated(text, frame) : readFileSync(join(root, 'web', name), 'utf8');
            assert.equal(copy, expected, `the mutant's web/${name}`);
        }
        assert.ok(same_bytes(join(mutant.made.root, 'tests', 'wasi', 'steps_fold_test.mjs'), join(root, 'tests', 'wasi', 'steps_fold_test.mjs')));
        console.log('the page made from a copy of web/ as the build makes it; a mutant that does not build and one of the same page replaced by the next draw');
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
}

// Whether PID runs (a process that has ended but is not yet reaped does not).
function runs(pid) {
    try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        return !['Z', 'X'].includes(stat.slice(stat.lastIndexOf(')') + 2)[0]);
    } catch {
        return false;
    }
}

async function rows() {
    const row = {
        command: ['/usr/bin/node', `${root}/tests/wasi/browser_test.mjs`, 'chromium', 'http', '/w/kelbo12.html', `${root}/tests/fixtures/transcript.txt`, '/n', '/d/tests/wasi', '/usr/bin/chromium'],
        working_directory: '/d/tests/wasi',
        page_path: '/w/kelbo12.html',
        folders: new Set(['tests/wasi']),
        takes_page: true,
        web_files: new Set(),
    };
    assert.deepEqual(command_on(row, { root, mutant_root: '/m', page: '/m/page/kelbo12.html', scratch: '/m/scratch' }), [
        '/usr/bin/node', '/m/tests/wasi/browser_test.mjs', 'chromium', 'http', '/m/page/kelbo12.html', `${root}/tests/fixtures/transcript.txt`, '/n', '/m/scratch', '/usr/bin/chromium',
    ]);
    const fold = { ...row, takes_page: false, web_files: new Set(['steps.js', 'wasi_record.js']) };
    const seen = [[row, 'drawing.js', true], [fold, 'steps.js', true], [fold, 'wasi_record.js', true], [fold, 'drawing.js', false]];
    for (const [r, file, expected] of seen) {
        assert.equal(row_sees(r, file), expected, `a row ${r.takes_page ? 'that opens the page' : 'of the fold'} and web/${file}`);
    }

    const work = mkdtempSync(join(tmpdir(), 'kelbo12-sampler-test-'));
    // What the rows started, ended here too where the runner left it running.
    const all_started = [];
    try {
        const pids = join(work, 'pids');
        const run = (script, timeout_seconds = 30) => run_row({ command: ['sh', '-c', script], cwd: work, environment: process.env, timeout_seconds });
        // [what, script, outcome, output]
        const runs_cases = [
            ['a row that passes', 'exit 0', 'passed', ''],
            ['a row that fails', 'echo said >&2; exit 1', 'failed', 'said\n'],
            ['a row that fails, leaving what it started', `sleep 300 & echo $! > ${pids}; sleep 1; exit 1`, 'failed', ''],
            ['a row that hangs', `sleep 300 & echo $! > ${pids}; echo $$ >> ${pids}; wait`, 'timeout', ''],
        ];
        for (const [what, script, outcome, output] of runs_cases) {
            writeFileSync(pids, '');
            const result = await run(script, outcome === 'timeout' ? 1 : 30);
            assert.equal(result.outcome, outcome, what);
            assert.equal(result.output, output, what);
            assert.ok(result.seconds < 20, `${what}: ended in ${result.seconds} s`);
            const started = readFileSync(pids, 'utf8').split('\n').filter(Boolean);
            all_started.push(...started);
            assert.deepEqual(started.filter(runs), [], `${what}: nothing it started still runs`);
        }
        console.log(`a row's command on a mutant; ${seen.length} rows seeing a file or not; ${runs_cases.length} rows run, none leaving anything running`);
    } finally {
        for (const pid of all_started.filter(runs)) {
            process.kill(Number(pid), 'SIGKILL');
        }
        rmSync(work, { recursive: true, force: true });
    }
}

const cases = {
    draws,
    edits: () => edits(rest[0]),
    builds: () => builds(...rest),
    rows,
};
if (!(test_case in cases)) {
    process.stderr.write(`usage: sampler_test.mjs ${Object.keys(cases).join('|')} ...\n`);
    process.exit(2);
}
await cases[test_case]();
