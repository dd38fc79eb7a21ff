// The build trees that the sampler works from, and the rows that it runs
// against a mutant. The dev tree (build/dev, configured with
// KELBO12_WASI_BUILD) lists the rows as CTest has them; its wasi tree holds the
// step module that the page carries, the page that the rows open and the npm
// packages. Of the rows that PATTERN names (the wasm32-wasi ones), one is run
// against a mutant where it opens the page, or where its scripts import the
// mutated file of web/ (the fold's rows, which import web/steps.js, and those
// that record a run through web/wasi_record.js).
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { import_closure } from './imports.mjs';

function cache_of(tree) {
    const path = join(tree, 'CMakeCache.txt');
    if (!existsSync(path)) {
        throw new Error(`${tree} is no CMake build tree (it has no CMakeCache.txt)`);
    }
    const cache = new Map();
    for (const line of readFileSync(path, 'utf8').split('\n')) {
        const found = /^([^#/][^:=]*)(?::[A-Z]+)?=(.*)$/.exec(line);
        if (found !== null) {
            cache.set(found[1], found[2]);
        }
    }
    return cache;
}

export function trees_of(root, dev_given) {
    const dev = resolve(dev_given);
    const cache = cache_of(dev);
    if (resolve(cache.get('CMAKE_HOME_DIRECTORY') ?? '') !== root) {
        throw new Error(`${dev} is the build tree of ${cache.get('CMAKE_HOME_DIRECTORY')}, not of ${root}`);
    }
    const wasi = cache.get('KELBO12_WASI_BUILD') ?? '';
    if (wasi === '') {
        throw new Error(`${dev} runs no page rows: configure it with -DKELBO12_WASI_BUILD=<the wasi tree>`);
    }
    if ((cache.get('KELBO12_SHIPPED') ?? '') !== '') {
        throw new Error(`${dev} runs its rows on the release's page (KELBO12_SHIPPED): a mutant of web/ is not in it`);
    }
    const wasi_cache = cache_of(wasi);
    const trees = {
        dev,
        wasi,
        node: cache.get('KELBO12_NODE') || process.execPath,
        page: join(wasi, 'kelbo12.html'),
        module: join(wasi, 'kelbo12_steps.wasm'),
        source: join(root, 'demo', 'kelbo12.cpp'),
        node_modules: wasi_cache.get('KELBO12_NODE_MODULES') || join(wasi, 'web', 'npm', 'node_modules'),
        version: wasi_cache.get('CMAKE_PROJECT_VERSION'),
    };
    for (const path of [trees.page, trees.module, join(trees.node_modules, 'esbuild', 'package.json')]) {
        if (!existsSync(path)) {
            throw new Error(`${path} is missing: build ${wasi} (cmake --build ${wasi})`);
        }
    }
    return trees;
}

function property(test, name) {
    return test.properties?.find((p) => p.name === name)?.value;
}

const is_file = (path) => existsSync(path) && statSync(path).isFile();

// The rows that see the page's code, each with what it needs to run on a mutant.
export function rows_of(root, trees, pattern = /^wasm32-wasi\./) {
    const listed = JSON.parse(
        execFileSync('ctest', ['--test-dir', trees.dev, '--show-only=json-v1'], { encoding: 'utf8', maxBuffer: 1 << 28 }),
    );
    const web = join(root, 'web');
    const rows = [];
    for (const test of listed.tests.filter((t) => pattern.test(t.name))) {
        const command = test.command ?? [];
        const scripts = command.filter((a) => /\.[cm]?js$/.test(a) && a.startsWith(`${root}/`) && is_file(a));
        const reached = new Set(scripts.flatMap((script) => [...import_closure(script)]));
        const web_files = new Set([...reached].filter((path) => dirname(path) === web).map((path) => relative(web, path)));
        const takes_page = command.includes(trees.page);
        if (!takes_page && web_files.size === 0) {
            continue;
        }
        const environment = [property(test, 'ENVIRONMENT') ?? []].flat();
        rows.push({
            name: test.name,
            command,
            working_directory: property(test, 'WORKING_DIRECTORY') ?? trees.dev,
            timeout: property(test, 'TIMEOUT') ?? 1500,
            environment: Object.fromEntries(environment.map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)])),
            takes_page,
            page_path: trees.page,
            web_files,
            // The folders of its scripts and of what they import, which a mutant copies beside its web/.
            folders: new Set([...reached].map((path) => relative(root, dirname(path))).filter((folder) => folder !== 'web')),
        });
    }
    return rows;
}

// Whether the row runs any of the mutant's code.
export const row_sees = (row, file) => row.takes_page || row.web_files.has(file);

// The row's command on the mutant in MUTANT_ROOT, whose page is PAGE: its own
// scripts the mutant's copies (so that their imports of web/ reach the
// mutant's), and SCRATCH where it would write into the build tree.
export function command_on(row, { root, mutant_root, page, scratch }) {
    return row.command.map((argument) => {
        if (argument === row.page_path) {
            return page;
        }
        if (argument === row.working_directory) {
            return scratch;
        }
        if (argument.startsWith(`${root}/`) && row.folders.has(relative(root, dirname(argument))) && is_file(argument)) {
            return join(mutant_root, relative(root, argument));
        }
        return argument;
    });
}
