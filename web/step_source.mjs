// step_source.mjs SOURCE NAME OUTPUT
// Writes the copy of the script (SOURCE, which the reports call NAME) that the
// page's module compiles: the same lines, each where it was, with the fields of
// struct cell made steps::field, each reference of type cell* made
// steps::local, each helper function made a frame that reports its call, from
// the caller's line, and its return, and the condition of each if and while
// handed to steps::tested, which reports it (run/steps.h). A #line puts every
// report on the script's own lines. A script whose shape these rules do not
// know stops the build, so that nothing goes unreported without a word.
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const local_pattern = /^(\s+)cell\*( const)? (\w+) = (.*)$/;
const field_pattern = /^(\s+)([\w:]+\*?) (\w+);$/;

// What a rule may read of a line: its code, without its texts and its comment.
const code_of = (line) => line.replace(/"(?:[^"\\]|\\.)*"/g, '""').replace(/\/\/.*$/, '');

const caller_place = 'const char* caller_file = __builtin_FILE(), int caller_line = __builtin_LINE()';

function field_of(line) {
    const found = field_pattern.exec(line);
    if (found === null) {
        throw new Error(`a member of struct cell that is no plain field: ${JSON.stringify(line)}`);
    }
    const [, indent, type, name] = found;
    return `${indent}steps::field<${type}, "${name}"> ${name};`;
}

function local_of(line) {
    const found = local_pattern.exec(line);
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

// An operand that a condition may compare with null: one of the script's
// references, or a pointer field of struct cell reached from one, through
// access_check or other such fields.
function operand_known(text, script) {
    const pointer = (t) => {
        const checked = /^access_check\((.+)\)$/.exec(t);
        return script.references.has(t) || (checked !== null && pointer(checked[1])) || field(t);
    };
    const field = (t) => {
        const found = /^(.+)->(\w+)$/.exec(t);
        return found !== null && script.pointer_fields.has(found[2]) && pointer(found[1]);
    };
    return script.references.has(text) || field(text);
}

// An if's or a while's line with its condition handed to steps::tested; undefined on any other line.
function condition_of(line, script) {
    if (!/\b(if|while)\s*\(/.test(code_of(line))) {
        return undefined;
    }
    const found = /^(\s*(?:\} else )?)(if|while) \((.*)\) \{$/.exec(line);
    if (found === null) {
        throw new Error('an if or a while whose shape the rules do not know: "if (CONDITION) {" or "while (CONDITION) {"');
    }
    const [, before, keyword, condition] = found;
    const compared = /^(.+) [=!]= nullptr$/.exec(condition);
    if (compared === null || !operand_known(compared[1], script)) {
        throw new Error(`a condition other than a reference, or a ${[...script.pointer_fields].join(' or ')} reached from one, == or != nullptr`);
    }
    return `${before}${keyword} (steps::tested(${condition})) {`;
}

// What the rules need to know of the whole script before they read a line.
function script_of(lines) {
    const references = new Set(lines.flatMap((line) => local_pattern.exec(line)?.[3] ?? []));
    const start = lines.indexOf('struct cell {');
    const members = start < 0 ? [] : lines.slice(start + 1, lines.indexOf('};', start));
    const fields = members.map((line) => field_pattern.exec(line));
    const pointer_fields = new Set(fields.filter((found) => found?.[2] === 'cell*').map((found) => found[3]));
    return { references, pointer_fields };
}

// The copy's text, and how many lines each rule changed.
export function step_source(text, name) {
    const lines = text.split('\n');
    const script = script_of(lines);
    const counts = { fields: 0, locals: 0, helpers: 0, conditions: 0 };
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
            continue;
        }
        let condition;
        try {
            condition = condition_of(line, script);
        } catch (error) {
            throw new Error(`${name}:${i + 1}: ${error.message}: ${line.trim()}`);
        }
        if (condition !== undefined) {
            lines[i] = condition;
            counts.conditions += 1;
        }
    }
    for (const [rule, count] of Object.entries(counts)) {
        if (count === 0 && rule !== 'conditions') {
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
