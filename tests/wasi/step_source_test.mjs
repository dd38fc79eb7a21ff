// step_source_test.mjs CASE SOURCE_DIR FILE
//   copy SOURCE_DIR FOLDER
//     the copy of demo/kelbo12.cpp that the page's module compiled (FOLDER,
//     the WASI build's web/, holds it and the copies of the versions) differs
//     from the file only by its three opening lines and, each on its own line,
//     the fields of struct cell, the cell* references, the two helpers'
//     frames, the conditions of its if and its whiles and the entry's name; no
//     line moves; and so does each version's copy from the version;
//   page SOURCE_DIR PAGE
//     the page shows demo/kelbo12.cpp byte for byte;
//   refusals SOURCE_DIR FOLDER
//     web/step_programs.mjs, run as the build runs it on the script with one
//     shape changed (the changed scripts are written in FOLDER), stops with a
//     message that names the changed line, for each shape that it does not
//     rewrite, and writes no copy;
//   conditions SOURCE_DIR -
//     every condition of the known shape, not only the script's, is handed to
//     steps::tested on its own line.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { step_source } from '../../web/step_source.mjs';
import { version_source } from '../../web/version_source.js';

const [test_case, source_dir, file] = process.argv.slice(2);
const source = readFileSync(join(source_dir, 'demo/kelbo12.cpp'), 'utf8');
const versions_file = join(source_dir, 'web/versions.json');
const { versions } = JSON.parse(readFileSync(versions_file, 'utf8'));

// A copy's own lines, after the lines that open it and its #line.
const copy_lines = (text) => {
    const lines = text.split('\n');
    return lines.slice(lines.findIndex((line) => line.startsWith('#line ')) + 1);
};

// Each change that the copy may make, undone: the line of the file that it was
// made from, or undefined where the pattern does not fit.
const undo = {
    field: (line) => {
        const m = /^(\s+)steps::field<([^,]+), "(\w+)"> (\w+);$/.exec(line);
        return m && m[3] === m[4] ? { name: m[3], line: `${m[1]}${m[2]} ${m[3]};` } : undefined;
    },
    local: (line) => {
        const m = /^(\s+)(const )?steps::local<cell\*, "(\w+)"> (\w+) = (.*)$/.exec(line);
        return m && m[3] === m[4] ? { name: m[3], line: `${m[1]}cell*${m[2] ? ' const' : ''} ${m[3]} = ${m[5]}` } : undefined;
    },
    signature: (line) => {
        const m = /^(.*\w+\()(.*?)(, )?const char\* steps_caller_file = __builtin_FILE\(\), int steps_caller_line = __builtin_LINE\(\)\)$/.exec(line);
        return m && (m[2] === '') === (m[3] === undefined) ? { name: /(\w+)\($/.exec(m[1])[1], line: `${m[1]}${m[2]})` } : undefined;
    },
    frame: (line, before) => {
        const m = /^\{ const steps::frame steps_frame\("(\w+)", steps_caller_file, steps_caller_line(, \{"(\w+)", &(\w+)\})?\);$/.exec(line);
        if (!m || !before.includes(`${m[1]}(`) || m[2] !== undefined !== before.includes(`const cell& ${m[3]},`) || m[3] !== m[4]) {
            return undefined;
        }
        return { name: m[1], line: '{' };
    },
    condition: (line) => {
        const m = /^(\s*)(if|while) \(steps::tested\((.*)\)\) \{$/.exec(line);
        return m ? { name: m[2], line: `${m[1]}${m[2]} (${m[3]}) {` } : undefined;
    },
    // The script's copy keeps the entry flattened; a version's is not.
    entry: (line) => {
        const m = /^(\[\[gnu::flatten\]\] )?void (steps_script|steps_version_\w+)\(\)$/.exec(line);
        return m && (m[1] !== undefined) === (m[2] === 'steps_script') ? { name: m[2], line: '[[gnu::flatten]] void kelbo12()' } : undefined;
    },
};

// One copy against the text it was made from, which its #line names as PATH, its entry renamed ENTRY.
function check_copy(copy_file, original_text, path, entry) {
    const lines = readFileSync(copy_file, 'utf8').split('\n');
    assert.deepEqual(lines.slice(0, 3), ['#include "run/steps.h"', `void ${entry}();`, `#line 1 "${path}"`], copy_file);
    const copied = lines.slice(3);
    const original = original_text.split('\n');
    assert.equal(copied.length, original.length, `${copy_file}: the copy has another number of lines`);
    const changed = { field: [], local: [], signature: [], frame: [], condition: [], entry: [] };
    copied.forEach((line, i) => {
        if (line === original[i]) {
            return;
        }
        const undone = Object.entries(undo)
            .map(([kind, f]) => [kind, f(line, copied[i - 1] ?? '')])
            .find(([, u]) => u !== undefined);
        assert.ok(undone, `${copy_file}, line ${i + 1}: ${JSON.stringify(line)} is no change that the copy may make`);
        const [kind, { name, line: was }] = undone;
        assert.equal(was, original[i], `${copy_file}, line ${i + 1}, ${kind} ${name}: not made from the file's line`);
        changed[kind].push(name);
    });
    assert.deepEqual(
        changed,
        {
            field: ['value', 'next'],
            local: ['created', 'head', 'new_cell', 'current'],
            signature: ['create_cell', 'put_value'],
            frame: ['create_cell', 'put_value'],
            condition: ['if', 'while', 'while'],
            entry: [entry],
        },
        copy_file,
    );
    return Object.values(changed).flat().length;
}

function copy() {
    const changed = check_copy(join(file, 'kelbo12_steps.cpp'), source, 'demo/kelbo12.cpp', 'steps_script');
    for (const version of versions) {
        const { path, text } = version_source(source, version);
        check_copy(join(file, `kelbo12_steps_${version.id}.cpp`), text, path, `steps_version_${version.id}`);
    }
    console.log(`the copy differs from demo/kelbo12.cpp on ${changed} lines, each as it may; so does each of the ${versions.length} versions' copies from its version`);
}

function page() {
    const html = readFileSync(file, 'utf8');
    const m = /<script id="kelbo12-source" type="text\/plain" data-path="demo\/kelbo12.cpp"[^>]*>([\s\S]*?)<\/script>/.exec(html);
    assert.ok(m, 'the page holds no source');
    assert.ok(m[1] === source, 'the source in the page is not demo/kelbo12.cpp byte for byte');
    console.log(`the page holds demo/kelbo12.cpp, ${Buffer.byteLength(source)} bytes, as it is`);
}

// The script with some of its lines replaced, each found by its text, the first such after
// the line replaced before it; and the number of the first line replaced.
function changed_script(edits, what) {
    const lines = source.split('\n');
    let first;
    let at = 0;
    for (const [was, becomes] of edits) {
        at = lines.indexOf(was, at);
        assert.ok(at >= 0, `${what}: demo/kelbo12.cpp has no line ${JSON.stringify(was)}`);
        lines[at] = becomes;
        first ??= at + 1;
    }
    return { text: lines.join('\n'), line: first };
}

const put_value = 'void put_value(const cell& c)';
const first_walk = '    while (access_check(current)->next != nullptr) {';
// Each shape that the generator does not rewrite, and the reason it gives.
const refused = [
    ['a cell* declared without a value', [['    cell* current = nullptr;', '    cell* current;']], /a cell\* that no rule makes report/],
    ['a cell* in a cast', [['    put_value(*head);', '    put_value(*static_cast<cell*>(head));']], /a cell\* that no rule makes report/],
    ['a for loop over the list', [[first_walk, '    for (cell* p = head; p != nullptr; p = p->next) {']], /a for loop, whose condition no rule reports/],
    ['a helper that opens its body on its line', [[put_value, `${put_value} {`], ['{', '']], /a function whose shape the rules do not know/],
    ['a helper returning a cell* that opens its body on its line', [['cell* create_cell()', 'cell* create_cell() {'], ['{', '']], /a function whose shape the rules do not know/],
    ['a helper with an attribute', [['cell* create_cell()', '[[nodiscard]] cell* create_cell()']], /a function whose shape the rules do not know/],
    ['the entry without [[gnu::flatten]]', [['[[gnu::flatten]] void kelbo12()', 'void kelbo12()']], /the entry, kelbo12, in a shape the rules do not know/],
    ['a condition on a value', [['    if (head->next == nullptr) {', '    if (head->value == 14) {']], /a condition other than a reference, or a next reached from one/],
    ['a condition without its comparison', [['    if (head->next == nullptr) {', '    if (head->next) {']], /a condition other than/],
    ['a condition on a checked reference itself', [[first_walk, '    while (access_check(current) != nullptr) {']], /a condition other than/],
    ['a condition on a name that is no reference', [[first_walk, '    while (tail != nullptr) {']], /a condition other than/],
    ['an if without braces', [['    if (head->next == nullptr) {', '    if (head->next == nullptr) put_line("The next cell is null."sv);']], /an if or a while whose shape/],
    ['a name of the copy\'s own', [['    cell* current = nullptr;', '    cell* steps_frame = nullptr;']], /a name that begins with steps_/],
];

function refusals() {
    const generator = fileURLToPath(new URL('../../web/step_programs.mjs', import.meta.url));
    const folder = join(file, 'step_source_refusals');
    rmSync(folder, { recursive: true, force: true });
    mkdirSync(folder, { recursive: true });
    refused.forEach(([what, edits, reason], i) => {
        const { text, line } = changed_script(edits, what);
        const fixture = join(folder, `script_${i + 1}.cpp`);
        const copies = join(folder, `copies_${i + 1}`);
        writeFileSync(fixture, text);
        mkdirSync(copies);
        const run = spawnSync(process.execPath, [generator, fixture, versions_file, copies], { encoding: 'utf8' });
        assert.equal(run.status, 1, `${what}: the generator ends with ${run.status}: ${run.stderr}`);
        assert.ok(run.stderr.startsWith(`step_programs.mjs: demo/kelbo12.cpp:${line}: `), `${what}: not refused on line ${line}: ${run.stderr}`);
        assert.match(run.stderr, reason, what);
        assert.deepEqual(readdirSync(copies), [], `${what}: a copy was written`);
    });
    console.log(`${refused.length} shapes refused, each on its line`);
}

// Conditions of the known shape that the script does not hold, each on the line it replaces.
const accepted = [
    ['a walk that tests the reference itself', first_walk, '    while (current != nullptr) {'],
    ['a reference tested equal to null', first_walk, '    while (current == nullptr) {'],
    ['a next two cells on', '    if (head->next == nullptr) {', '    if (head->next->next != nullptr) {'],
    ['a next of a checked next', first_walk, '    while (access_check(access_check(current)->next)->next != nullptr) {'],
    ['a reference in an else if', '    } else {', '    } else if (new_cell == nullptr) {'],
];

function conditions() {
    for (const [what, was, becomes] of accepted) {
        const { text, line } = changed_script([[was, becomes]], what);
        const copied = copy_lines(step_source(text, 'demo/kelbo12.cpp').text);
        const [, before, keyword, condition] = /^(\s*(?:\} else )?)(if|while) \((.*)\) \{$/.exec(becomes);
        assert.equal(copied[line - 1], `${before}${keyword} (steps::tested(${condition})) {`, what);
    }
    console.log(`${accepted.length} conditions beside the script's own, each handed to steps::tested`);
}

const cases = { copy, page, refusals, conditions };
if (!(test_case in cases) || file === undefined) {
    process.stderr.write(`usage: step_source_test.mjs ${Object.keys(cases).join('|')} SOURCE_DIR FILE\n`);
    process.exit(2);
}
cases[test_case]();
