// The copy of the script (or of one of its versions) that the page's module
// compiles: the same lines, each where it was, with the fields of struct cell
// made steps::field, each reference of type cell* made steps::local, each
// helper function made a frame that reports its call, from the caller's line,
// and its return, the condition of each if and while handed to steps::tested,
// which reports it (run/steps.h), and the entry renamed, for the module's own
// kelbo12 to choose (web/step_programs.mjs). A #line puts every report on the
// source's own lines. A source whose shape these rules do not know is refused,
// with the line that they do not know, so that nothing goes unreported without a word.

// The function that run/main.cpp calls, which reports its own call and return.
const entry = 'kelbo12';
// Every name that the copy adds begins so, and the script may use none such.
const own_prefix = 'steps_';
const caller_place = `const char* ${own_prefix}caller_file = __builtin_FILE(), int ${own_prefix}caller_line = __builtin_LINE()`;
const local_pattern = /^(\s+)cell\*( const)? (\w+) = (.*)$/;
const field_pattern = /^(\s+)([\w:]+\*?) (\w+);$/;

class refusal extends Error {}

// What a rule may read of a line: its code, without its texts and its comment.
const code_of = (line) => line.replace(/"(?:[^"\\]|\\.)*"/g, '""').replace(/\/\/.*$/, '');

function field_of(line) {
    const found = field_pattern.exec(line);
    if (found === null) {
        throw new refusal('a member of struct cell that is no plain field');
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
    return { line: `${indent}${constant ? 'const ' : ''}steps::local<cell*, "${name}"> ${name} = ${rest}`, rest };
}

// A definition "TYPE NAME(PARAMETERS)" at the left edge, its body opened on the next line.
function helper_of(line, next) {
    const found = /^([\w:]+\*?) (\w+)\(([^)]*)\)$/.exec(line);
    if (found === null || next !== '{') {
        throw new refusal("a function whose shape the rules do not know: a helper's signature stands alone, and its { opens the next line");
    }
    const [, type, name, parameters] = found;
    let given = '';
    if (parameters !== '') {
        const reference = /^const cell& (\w+)$/.exec(parameters);
        if (reference === null) {
            throw new refusal(`${name} takes ${parameters}: only one const cell& is known`);
        }
        given = `, {"${reference[1]}", &${reference[1]}}`;
    }
    return {
        signature: `${type} ${name}(${parameters === '' ? '' : `${parameters}, `}${caller_place})`,
        body: `{ const steps::frame ${own_prefix}frame("${name}", ${own_prefix}caller_file, ${own_prefix}caller_line${given});`,
    };
}

// The name of the function that a line at the left edge begins, if it begins one.
function function_named(line) {
    if (!/^[\w[]/.test(line) || !code_of(line).includes('(')) {
        return undefined;
    }
    return /(\w+)\(/.exec(line)?.[1] ?? '';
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
        throw new refusal('an if or a while whose shape the rules do not know: "if (CONDITION) {" or "while (CONDITION) {"');
    }
    const [, before, keyword, condition] = found;
    const compared = /^(.+) [=!]= nullptr$/.exec(condition);
    if (compared === null || !operand_known(compared[1], script)) {
        throw new refusal(`a condition other than a reference, or a ${[...script.pointer_fields].join(' or ')} reached from one, == or != nullptr`);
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

// The entry's own line, renamed: it is no helper, and its call is reported by
// run/main.cpp, as the call of the module's kelbo12 that chooses it.
function entry_of(line, next, renamed) {
    const flatten = '[[gnu::flatten]] ';
    if (line !== `${flatten}void ${entry}()` || next !== '{') {
        throw new refusal(`the entry, ${entry}, in a shape the rules do not know: "${flatten}void ${entry}()", its { opening the next line`);
    }
    return `${renamed.flatten ? flatten : ''}void ${renamed.name}()`;
}

// The copy's text, and how many lines each rule changed. The entry becomes
// RENAMED.name, flattened as the script's is where RENAMED.flatten.
export function step_source(text, name, renamed = { name: `${own_prefix}script`, flatten: true }) {
    if (!new RegExp(`^${own_prefix}\\w+$`).test(renamed.name)) {
        throw new Error(`${name}: the entry's new name, ${renamed.name}, does not begin with ${own_prefix}`);
    }
    const original = text.split('\n');
    const lines = [...original];
    const script = script_of(original);
    const counts = { fields: 0, locals: 0, helpers: 0, conditions: 0, entry: 0 };
    // What of each line the rules have not made report, which must then hold no cell*.
    const unruled = original.map(code_of);
    let in_cell = false;
    const rules = (i) => {
        const line = original[i];
        if (in_cell || line === 'struct cell {') {
            in_cell = line !== '};';
            if (in_cell && line !== 'struct cell {') {
                lines[i] = field_of(line);
                unruled[i] = '';
                counts.fields += 1;
            }
            return;
        }
        const local = local_of(line);
        if (local !== undefined) {
            lines[i] = local.line;
            unruled[i] = code_of(local.rest);
            counts.locals += 1;
            return;
        }
        const function_name = function_named(line);
        if (function_name === entry) {
            lines[i] = entry_of(line, original[i + 1], renamed);
            counts.entry += 1;
            return;
        }
        if (function_name !== undefined) {
            const helper = helper_of(line, original[i + 1]);
            lines[i] = helper.signature;
            lines[i + 1] = helper.body;
            unruled[i] = '';
            counts.helpers += 1;
            return;
        }
        if (/\bfor\s*\(/.test(code_of(line))) {
            throw new refusal('a for loop, whose condition no rule reports: write it as a while');
        }
        const condition = condition_of(line, script);
        if (condition !== undefined) {
            lines[i] = condition;
            counts.conditions += 1;
        }
    };
    // What no rule took: a cell* left is a reference whose stores would go unreported.
    const leftovers = (i) => {
        if (new RegExp(`\\b${own_prefix}`).test(code_of(original[i]))) {
            throw new refusal(`a name that begins with ${own_prefix}, as the names that the copy adds do`);
        }
        if (/\bcell\s*\*/.test(unruled[i])) {
            throw new refusal('a cell* that no rule makes report: a reference is declared "cell* NAME = VALUE;"');
        }
    };
    original.forEach((line, i) => {
        try {
            rules(i);
            leftovers(i);
        } catch (error) {
            throw error instanceof refusal ? new Error(`${name}:${i + 1}: ${error.message}: ${line.trim()}`) : error;
        }
    });
    for (const [rule, count] of Object.entries(counts)) {
        if (count === 0 && rule !== 'conditions') {
            throw new Error(`${name}: no line for the rule of ${rule}`);
        }
    }
    // Declared before the #line, so that the entry's own line stays where it was.
    return { text: `#include "run/steps.h"\nvoid ${renamed.name}();\n#line 1 "${name}"\n${lines.join('\n')}`, counts };
}
