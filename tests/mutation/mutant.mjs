// One mutant's folder: a copy of web/ with the one edit, copies of the rows'
// script folders beside it (so that tests/wasi/*.mjs, importing ../../web/,
// reach the mutant's code), the page that the copy's own build_page.mjs makes
// with the arguments of the page's CMake command, and a scratch folder for
// what the rows would write into the build tree.
import { execFile } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { promisify } from 'node:util';
import { mutated } from './sites.mjs';

const run_file = promisify(execFile);
const build_seconds = 120;

export function make_folder(root, folder, test_folders, edit) {
    const copy = (from) =>
        cpSync(join(root, from), join(folder, from), { recursive: true, filter: (path) => basename(path) !== 'node_modules' });
    copy('web');
    for (const test_folder of test_folders) {
        copy(test_folder);
    }
    if (edit !== undefined) {
        const path = join(folder, 'web', edit.file);
        writeFileSync(path, mutated(readFileSync(path, 'utf8'), edit.site));
    }
    const made = { root: folder, page: join(folder, 'page', 'kelbo12.html'), scratch: join(folder, 'scratch') };
    made.temporary = join(made.scratch, 'tmp');
    mkdirSync(join(folder, 'page'));
    mkdirSync(made.temporary, { recursive: true });
    return made;
}

// Resolves to undefined once the page is made, or to why it was not.
export async function build_page(trees, made) {
    try {
        await run_file(
            trees.node,
            [join(made.root, 'web', 'build_page.mjs'), trees.module, trees.source, trees.node_modules, made.page, trees.version],
            { timeout: build_seconds * 1000, killSignal: 'SIGKILL', maxBuffer: 1 << 24 },
        );
        return undefined;
    } catch (error) {
        if (error.killed) {
            return `build_page.mjs took over ${build_seconds} s`;
        }
        const said = `${error.stderr || error.message}`.split('\n');
        return (said.find((line) => /error/i.test(line)) ?? said[0]).trim().slice(0, 200);
    }
}

export const same_bytes = (a, b) => readFileSync(a).equals(readFileSync(b));

// Makes the mutant's page; resolves to undefined where it is a page of its
// own to run, or to { reason, detail } where it does not build or is
// UNMUTATED's byte for byte.
export async function made_page(trees, made, unmutated) {
    const failure = await build_page(trees, made);
    if (failure !== undefined) {
        return { reason: 'does not build', detail: failure };
    }
    return same_bytes(made.page, unmutated) ? { reason: 'same page', detail: '' } : undefined;
}
