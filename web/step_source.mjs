// step_source.mjs SOURCE NAME OUTPUT
// Writes the copy of the script (SOURCE, which the reports call NAME) that the
// page's module compiles: the same lines, each where it was, with the fields of
// struct cell made steps::field, each reference of type cell* made
// steps::local, and each helper function made a frame that reports its call,
// from the caller's line, and its return (run/steps.h). A #line puts every
// report on the script's own lines. A script whose shape these rules do not
// know stops the build, so that no store goes unreported without a word.
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const caller_place = 'const char* caller_file = __builtin_FILE(), int caller_line = __builtin_LINE()';

function field_of(line) {
    const found = /^(\s+)([\w:]+\*?) (\w+);$/.exec(line);
    if (found === null) {
        throw new Error(`a member of struct cell that is no plain field: ${JSON.stringify(line)}`);
    }
    const [, indent, type, name] = found;
    return `${indent}steps::field<${type}, "${name}"> ${name};`;
}

function local_of(line) {
    const found = /^(\s+)cell\*( const)? (\w+) = (.*)$/.exec(line);
    if (found === null) {
        return undefined;
    }
    const [, indent, constant, name, rest] = found;
    return `${indent}${constant ? 'const ' : ''}steps::local<cell*, "${name}"> ${name} = ${rest}`;
}

// A definition "TYPE NAME(PARAMETERS)" at the left edge, its body opened on the next line.
function helper_of(line, next) {
    const found = /^([\w:]+\*?) (\w+)\(([^)]*)\)$/.exec(line);
    if (found === null || next !== '{') {
        return undefined;
    }
    const [, type, name, parameters] = found;
    let given = '';
    if (parameters !== '') {
        const reference = /^const cell& (\w+)$/.exec(parameters);
        if (reference === null) {
            throw new Error(`${name} takes ${parameters}: only one const cell& is known`);
        }
        given = `, {"${reference[1]}", &${reference[1]}}`;
    }
    return {
        signature: `${type} ${name}(${parameters === '' ? '' : `${parameters}, `}${caller_place})`,
        body: `{ const steps::frame frame("${name}", caller_file, caller_line${given});`,
    };
}

// The copy's text, and how many lines each rule changed.
export function step_source(text, name) {
    const lines = text.split('\n');
    const counts = { fields: 0, locals: 0, helpers: 0 };
    let in_cell = false;
    for (let i = 0; i < lines.length; ++i) {
        const line = lines[i];
        if (line === 'struct cell {') {
            in_cell = true;
            continue;
        }
        if (in_cell) {
            if (line === '};') {
                in_cell = false;
            } else {
                lines[i] = field_of(line);
                counts.fields += 1;
            }
            continue;
        }
        const local = local_of(line);
        if (local !== undefined) {
            lines[i] = local;
            counts.locals += 1;
            continue;
        }
        const helper = helper_of(line, lines[i + 1]);
        if (helper !== undefined) {
            lines[i] = helper.signature;
            lines[i + 1] = helper.body;
            counts.helpers += 1;
            i += 1;
        }
    }
    for (const [rule, count] of Object.entries(counts)) {
        if (count === 0) {
            throw new Error(`${name}: no line for the rule of ${rule}`);
        }
    }
    return { text: `#include "run/steps.h"\n#line 1 "${name}"\n${lines.join('\n')}`, counts };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [source, name, output] = process.argv.slice(2);
    if (output === undefined) {
        process.stderr.write('usage: step_source.mjs SOURCE NAME OUTPUT\n');
        process.exit(2);
    }
    writeFileSync(output, step_source(readFileSync(source, 'utf8'), name).text);
}
