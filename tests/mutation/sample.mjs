// sample.mjs [--seed S] [--count N] [-j JOBS] [--dev TREE] [--rows REGEX] [--out PATH] [--only ID,...] [--list] [--keep]
// Draws a seeded sample of mutants of the page's own code, web/*.js (the
// build's tools, web/build_page.mjs and web/step_source.mjs, are no part of
// the page), makes each one's page with web/build_page.mjs as the build does,
// and runs against it the rows that see the page's code (of those that REGEX
// names, by default the wasm32-wasi ones), fastest first, until one fails. A
// mutant that no row fails is a change to the page that nothing holds: what a
// learner sees or hears that no row checks, or an edit that changes nothing
// they could tell, which only reading it can say. A drawn mutant that does not
// build, or whose page is byte for byte the page, is set aside and replaced by
// the next draw of its file. The unmutated page must first pass every row.
// The results go to PATH.md and PATH.json (by default
// build/dev/mutation/seed_S); --list prints the draw and runs nothing; --only
// runs the mutants named, as a results file names them; --keep keeps each
// mutant's folder (its web/ and its page) for a look.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { draws_of } from './draw.mjs';
import { build_page, made_page, make_folder, same_bytes } from './mutant.mjs';
import { edit_said, markdown_of, totals_of } from './results.mjs';
import { end_all_rows, run_row } from './row_run.mjs';
import { command_on, row_sees, rows_of, trees_of } from './rows.mjs';
import { page_files } from './page_sites.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
// A row's limit on a mutant: this many times its time on the unmutated page, at least the floor.
const limit_factor = 4;
const limit_floor = 60;

function options_of(argv) {
    const options = { seed: '1', count: 40, jobs: 4, dev: join(root, 'build', 'dev'), rows: /^wasm32-wasi\./, list: false, keep: false };
    const usage = () => {
        process.stderr.write(
            'usage: sample.mjs [--seed S] [--count N] [-j JOBS] [--dev TREE] [--rows REGEX] [--out PATH] [--only ID,...] [--list] [--keep]\n',
        );
        process.exit(2);
    };
    for (let i = 0; i < argv.length; ++i) {
        const value = () => argv[++i] ?? usage();
        const number = () => {
            const n = Number(value());
            return Number.isInteger(n) && n > 0 ? n : usage();
        };
        const word = argv[i];
        if (word === '--seed') {
            options.seed = value();
        } else if (word === '--count') {
            options.count = number();
        } else if (word === '-j' || word === '--jobs') {
            options.jobs = number();
        } else if (word === '--dev') {
            options.dev = value();
        } else if (word === '--rows') {
            options.rows = new RegExp(value());
        } else if (word === '--out') {
            options.out = value();
        } else if (word === '--only') {
            options.only = value().split(',');
        } else if (word === '--list') {
            options.list = true;
        } else if (word === '--keep') {
            options.keep = true;
        } else {
            usage();
        }
    }
    options.out ??= join(options.dev, 'mutation', `seed_${options.seed}`);
    return options;
}

// Runs WORK on each item, JOBS at a time; resolves to the results in the items' order.
async function in_pool(items, jobs, work) {
    const results = new Array(items.length);
    let next = 0;
    const worker = async () => {
        while (next < items.length) {
            const i = next++;
            results[i] = await work(items[i], i);
        }
    };
    await Promise.all(Array.from({ length: Math.min(jobs, items.length) }, worker));
    return results;
}

// Set by a signal, after which what fails as the rows are ended is no failure of the run.
let interrupted = false;

const say = (line) => process.stderr.write(`${line}\n`);

function row_environment(row, made) {
    return { ...process.env, ...row.environment, TMPDIR: made.temporary };
}

async function run_on(row, made, limit) {
    return run_row({
        command: command_on(row, { root, mutant_root: made.root, page: made.page, scratch: made.scratch }),
        cwd: made.scratch,
        environment: row_environment(row, made),
        timeout_seconds: limit,
    });
}

// The unmutated page, made by web/ as it is and run through every row: the
// wasi tree's page must be that page, and each row must pass on it.
async function baseline(trees, rows, work, jobs, folders) {
    const made = make_folder(root, join(work, 'unmutated'), folders);
    const failure = await build_page(trees, made);
    if (failure !== undefined) {
        throw new Error(`web/ as it is does not build: ${failure}`);
    }
    if (!same_bytes(made.page, trees.page)) {
        throw new Error(`${trees.page} is not the page that web/ makes now: cmake --build ${trees.wasi}`);
    }
    const started = Date.now();
    const runs = await in_pool(rows, jobs, (row) => run_on(row, made, row.timeout));
    for (const [i, run] of runs.entries()) {
        if (run.outcome !== 'passed') {
            const said = run.outcome === 'timeout' ? `took over ${rows[i].timeout} s` : 'failed';
            throw new Error(`${rows[i].name} ${said} on the unmutated page, so no mutant is run:\n${run.output.slice(-3000)}`);
        }
    }
    const timed = rows.map((row, i) => ({
        ...row,
        seconds: runs[i].seconds,
        limit: Math.min(row.timeout, Math.max(limit_floor, limit_factor * runs[i].seconds)),
    }));
    return { made, seconds: (Date.now() - started) / 1000, rows: timed.sort((a, b) => a.seconds - b.seconds) };
}

const edit_of = (site) => ({
    id: site.id,
    file: site.file,
    line: site.line,
    operator: site.operator,
    before: site.before,
    after: site.after,
    shown: site.shown,
});

// The mutants to run: each slot of a file's quota takes that file's next draw
// until one builds to a page of its own, so that the sample is the same however
// the builds interleave.
export async function chosen_mutants(trees, draws, work, jobs, folders, unmutated_page) {
    const rejected = [];
    const slots = draws.flatMap((draw) => Array.from({ length: draw.quota }, () => draw));
    const taken = new Map(draws.map((draw) => [draw.name, 0]));
    const chosen = await in_pool(slots, jobs, async (draw) => {
        while (taken.get(draw.name) < draw.order.length) {
            const site = draw.order[taken.get(draw.name)];
            taken.set(draw.name, taken.get(draw.name) + 1);
            const made = make_folder(root, join(work, site.id), folders, { file: site.file, site });
            const set_aside = await made_page(trees, made, unmutated_page);
            if (set_aside === undefined) {
                return { ...edit_of(site), made };
            }
            rejected.push({ ...edit_of(site), ...set_aside });
            rmSync(made.root, { recursive: true, force: true });
        }
        return undefined;
    });
    const order = (a, b) => a.file.localeCompare(b.file) || a.line - b.line || a.id.localeCompare(b.id, 'en', { numeric: true });
    return { chosen: chosen.filter((m) => m !== undefined).sort(order), rejected: rejected.sort(order) };
}

async function run_mutant(mutant, rows, keep) {
    const started = Date.now();
    let rows_run = 0;
    let outcome = 'survived';
    let row;
    let output = '';
    for (const candidate of rows.filter((r) => row_sees(r, mutant.file))) {
        rows_run += 1;
        const run = await run_on(candidate, mutant.made, candidate.limit);
        if (run.outcome !== 'passed') {
            outcome = run.outcome === 'timeout' ? 'timeout' : 'killed';
            row = candidate.name;
            output = run.output.slice(-4000);
            break;
        }
    }
    if (!keep) {
        rmSync(mutant.made.root, { recursive: true, force: true });
    }
    const { made, ...edit } = mutant;
    return { ...edit, outcome, row, rows_run, seconds: (Date.now() - started) / 1000, output, folder: keep ? made.root : undefined };
}

function git_state() {
    const git = (...args) => execFileSync('git', ['-C', root, ...args], { encoding: 'utf8' }).trim();
    return { commit: git('rev-parse', '--short', 'HEAD'), web_changed: git('status', '--porcelain', '--', 'web') !== '' };
}

async function main() {
    const options = options_of(process.argv.slice(2));
    const files = page_files(join(root, 'web'));
    let draws = draws_of(files, options.seed, options.count);
    if (options.only !== undefined) {
        const sites = files.flatMap((file) => file.sites);
        const unknown = options.only.filter((id) => !sites.some((site) => site.id === id));
        if (unknown.length > 0) {
            throw new Error(`no site is called ${unknown.join(', ')}`);
        }
        draws = options.only.map((id) => {
            const site = sites.find((s) => s.id === id);
            return { name: site.file, quota: 1, order: [site] };
        });
    }
    if (options.list) {
        for (const draw of draws) {
            for (const site of draw.order.slice(0, draw.quota)) {
                process.stdout.write(`${site.id}\tweb/${site.file}:${site.line}\t${site.operator}\t${edit_said(site)}\n`);
            }
        }
        return;
    }
    const trees = trees_of(root, options.dev);
    const listed = rows_of(root, trees, options.rows);
    if (listed.length === 0) {
        throw new Error(`${trees.dev} has no row that opens the page or imports web/`);
    }
    const folders = new Set(listed.flatMap((row) => [...row.folders]));
    const work = mkdtempSync(join(tmpdir(), 'kelbo12-mutants-'));
    const stop = async (signal) => {
        if (interrupted) {
            return;
        }
        interrupted = true;
        say(`${signal}: ending the rows that run`);
        await end_all_rows();
        if (!options.keep) {
            rmSync(work, { recursive: true, force: true, maxRetries: 5 });
        }
        process.exit(130);
    };
    process.on('SIGINT', () => stop('SIGINT'));
    process.on('SIGTERM', () => stop('SIGTERM'));
    try {
        const started = Date.now();
        say(`the unmutated page through ${listed.length} rows, ${options.jobs} at a time`);
        const base = await baseline(trees, listed, work, options.jobs, folders);
        say(`the unmutated page passed every row in ${base.seconds.toFixed(0)} s`);
        const { chosen, rejected } = await chosen_mutants(trees, draws, work, options.jobs, folders, base.made.page);
        say(`${chosen.length} mutants to run; ${rejected.length} drawn made none`);
        let done = 0;
        const mutants = await in_pool(chosen, options.jobs, async (mutant) => {
            const result = await run_mutant(mutant, base.rows, options.keep);
            done += 1;
            const said = result.outcome === 'survived' ? `survived ${result.rows_run} rows` : `${result.outcome} by ${result.row}`;
            const where = `${result.id} web/${result.file}:${result.line} ${result.operator}`;
            say(`[${done}/${chosen.length}] ${where}: ${said} (${result.seconds.toFixed(1)} s)`);
            return result;
        });
        const run = {
            command: ['node', 'tests/mutation/sample.mjs', ...process.argv.slice(2)].join(' '),
            seed: options.seed,
            count: options.count,
            jobs: options.jobs,
            ...git_state(),
            date: new Date().toISOString().replace(/\.\d+Z$/, 'Z'),
            baseline_seconds: base.seconds,
            wall_seconds: (Date.now() - started) / 1000,
            rows: base.rows.map(({ name, seconds, limit }) => ({ name, seconds, limit })),
            mutants,
            rejected,
        };
        run.totals = totals_of(run);
        mkdirSync(dirname(resolve(options.out)), { recursive: true });
        const markdown = markdown_of(run);
        writeFileSync(`${options.out}.md`, markdown);
        writeFileSync(`${options.out}.json`, `${JSON.stringify(run, null, 2)}\n`);
        process.stdout.write(markdown);
        say(`results: ${options.out}.md, ${options.out}.json`);
    } finally {
        await end_all_rows();
        if (!options.keep) {
            rmSync(work, { recursive: true, force: true, maxRetries: 5 });
        } else {
            say(`the mutants' folders: ${work}`);
        }
    }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    try {
        await main();
    } catch (error) {
        if (!interrupted) {
            throw error;
        }
    }
}
