// page_words_test.mjs STEP_MODULE SOURCE_DIR DOCUMENT [--write]
// docs/page-words.md holds what the step view says at every step of the
// normal run: the step's words and the drawing's, as a screen reader hears
// them. This row folds the module's own record as the page does and finds the
// document the same, so that it cannot go stale; --write writes it anew. The
// cells' addresses are where the heap put them, which another build of the
// module (another release's clang and wasi-libc) moves: they are compared by
// the order in which they first appear.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { drawing_said_of } from '../../web/drawing.js';
import { fold_record, words_of_step } from '../../web/steps.js';
import { run } from './wasi_run.mjs';

const [module, source_dir, document, write] = process.argv.slice(2);
if (document === undefined || (write !== undefined && write !== '--write')) {
    process.stderr.write('usage: page_words_test.mjs STEP_MODULE SOURCE_DIR DOCUMENT [--write]\n');
    process.exit(2);
}
const source_path = 'demo/kelbo12.cpp';
const lines = readFileSync(join(source_dir, source_path), 'utf8').split('\n');
const steps = fold_record(run(module).record, { path: source_path, lines });

const said = [
    '# What the page says, step by step',
    '',
    'The words of the step view at every step of the normal run, as the page',
    'shows them and a screen reader hears them, spaces and all: the step, then the drawing',
    '([page-steps.png](page-steps.png) shows the store on line 96). A test',
    'folds the page\'s own module\'s run and finds this file the same',
    '(`wasm32-wasi.page_says_the_words_of_docs_page_words_md`);',
    '`node tests/wasi/page_words_test.mjs build/wasi/kelbo12_steps.wasm . docs/page-words.md --write`',
    'writes it anew. The addresses are those of the module built on Debian 12;',
    "another release's build puts the cells elsewhere.",
    '',
    ...steps.flatMap((step) => [
        `## Step ${step.index + 1} of ${steps.length}`,
        '',
        '```text',
        words_of_step(step, source_path),
        `The drawing: ${drawing_said_of(step, source_path)}.`,
        '```',
        '',
    ]),
].join('\n');

if (write !== undefined) {
    writeFileSync(document, said);
    console.log(`${document}: the words of ${steps.length} steps written`);
} else {
    const kept = readFileSync(document, 'utf8');
    // Each address named by the order in which it first appears.
    const placed = (text) => {
        const seen = new Map();
        return text.replace(/0x[0-9a-f]+/g, (address) => {
            if (!seen.has(address)) {
                seen.set(address, `address ${seen.size + 1}`);
            }
            return seen.get(address);
        });
    };
    if (placed(kept) !== placed(said)) {
        const old_lines = placed(kept).split('\n');
        const first = placed(said).split('\n').findIndex((line, i) => line !== old_lines[i]);
        console.error(`${document} differs from what the page says, first at its line ${first + 1}:`);
        console.error(`  the file: ${old_lines[first]}`);
        console.error(`  the page: ${placed(said).split('\n')[first]}`);
        console.error('write it anew with --write, and read the change');
        process.exit(1);
    }
    console.log(`${document} holds the words of the ${steps.length} steps as the page says them`);
}
