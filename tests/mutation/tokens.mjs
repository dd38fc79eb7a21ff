// The tokens of a JavaScript module, as far as the sampler needs them to find
// its sites: each { kind, text, start, end, line }, the kind one of name,
// number, string, regex, punctuator, template (one without substitutions) or
// template_head, template_middle and template_tail, the pieces of one with
// substitutions, whose own tokens stand between them so that their code has
// sites too. Comments and spaces give no token. A slash is a regular
// expression where an operand may start, else division.

const punctuators = [
    '>>>=', '...', '===', '!==', '**=', '<<=', '>>=', '>>>', '&&=', '||=', '??=',
    '=>', '==', '!=', '<=', '>=', '&&', '||', '??', '?.', '++', '--', '+=', '-=', '*=', '/=', '%=', '&=', '|=',
    '^=', '**', '<<', '>>',
    '{', '}', '(', ')', '[', ']', ';', ',', '<', '>', '+', '-', '*', '/', '%', '&', '|', '^', '!', '~', '?', ':',
    '=', '.', '@',
];
// After these names an operand starts, so a slash begins a regular expression.
const operand_after = new Set([
    'return', 'typeof', 'case', 'do', 'else', 'in', 'of', 'new', 'delete', 'void', 'throw', 'instanceof', 'yield',
    'await',
]);
const name_pattern = /#?[\p{ID_Start}$_][\p{ID_Continue}$\u200c\u200d]*/uy;
const number_pattern = /(?:0[xX][\da-fA-F_]+|0[oO][0-7_]+|0[bB][01_]+|(?:\d[\d_]*\.?[\d_]*|\.\d[\d_]*)(?:[eE][+-]?\d[\d_]*)?)n?/y;

const template_kinds = {
    'opening closed': 'template',
    'opening open': 'template_head',
    'resumed open': 'template_middle',
    'resumed closed': 'template_tail',
};

// Where a match of the sticky PATTERN at AT ends, or AT where there is none.
function match_end(pattern, text, at) {
    pattern.lastIndex = at;
    return pattern.test(text) ? pattern.lastIndex : at;
}

export class token_error extends Error {}

function line_starts_of(text) {
    const starts = [0];
    for (let i = 0; i < text.length; ++i) {
        if (text[i] === '\n') {
            starts.push(i + 1);
        }
    }
    return starts;
}

function line_finder(text) {
    const starts = line_starts_of(text);
    return (offset) => {
        let low = 0;
        let high = starts.length - 1;
        while (low < high) {
            const middle = (low + high + 1) >> 1;
            if (starts[middle] <= offset) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return low + 1;
    };
}

function regex_may_start(previous) {
    if (previous === undefined) {
        return true;
    }
    if (previous.kind === 'name') {
        return operand_after.has(previous.text);
    }
    if (previous.kind === 'punctuator') {
        return ![')', ']', '}', '++', '--'].includes(previous.text);
    }
    return false;
}

export function tokenize(text) {
    const line_of = line_finder(text);
    const tokens = [];
    // One entry for each open '{' and '${': whether a template's text resumes at its '}'.
    const braces = [];
    const fail = (at, why) => {
        throw new token_error(`line ${line_of(at)}: ${why}`);
    };
    const push = (kind, start, end) => tokens.push({ kind, text: text.slice(start, end), start, end, line: line_of(start) });
    // From just inside a template's text: where that text ends, and whether a substitution follows.
    const template_text = (from) => {
        for (let i = from; i < text.length; ++i) {
            if (text[i] === '\\') {
                ++i;
            } else if (text[i] === '`') {
                return { end: i + 1, substitution: false };
            } else if (text[i] === '$' && text[i + 1] === '{') {
                return { end: i + 2, substitution: true };
            }
        }
        return fail(from, 'a template literal never ends');
    };
    const quoted = (from) => {
        const quote = text[from];
        for (let i = from + 1; i < text.length; ++i) {
            if (text[i] === '\\') {
                ++i;
            } else if (text[i] === quote) {
                return i + 1;
            } else if (text[i] === '\n') {
                break;
            }
        }
        return fail(from, 'a string never ends');
    };
    const regex = (from) => {
        let in_class = false;
        for (let i = from + 1; i < text.length; ++i) {
            const c = text[i];
            if (c === '\\') {
                ++i;
            } else if (c === '[') {
                in_class = true;
            } else if (c === ']') {
                in_class = false;
            } else if (c === '/' && !in_class) {
                let end = i + 1;
                while (/[a-z]/.test(text[end] ?? '')) {
                    ++end;
                }
                return end;
            } else if (c === '\n') {
                break;
            }
        }
        return fail(from, 'a regular expression never ends');
    };

    let i = 0;
    while (i < text.length) {
        const c = text[i];
        if (/\s/.test(c)) {
            ++i;
        } else if (text.startsWith('//', i)) {
            const end = text.indexOf('\n', i);
            i = end < 0 ? text.length : end;
        } else if (text.startsWith('/*', i)) {
            const end = text.indexOf('*/', i + 2);
            if (end < 0) {
                fail(i, 'a comment never ends');
            }
            i = end + 2;
        } else if (c === '`' || (c === '}' && braces.at(-1) === 'template')) {
            const opening = c === '`';
            if (!opening) {
                braces.pop();
            }
            const { end, substitution } = template_text(i + 1);
            const kind = template_kinds[`${opening ? 'opening' : 'resumed'} ${substitution ? 'open' : 'closed'}`];
            if (substitution) {
                braces.push('template');
            }
            push(kind, i, end);
            i = end;
        } else if (c === '"' || c === "'") {
            const end = quoted(i);
            push('string', i, end);
            i = end;
        } else if (/\d/.test(c) || (c === '.' && /\d/.test(text[i + 1] ?? ''))) {
            const end = match_end(number_pattern, text, i);
            push('number', i, end);
            i = end;
        } else if (match_end(name_pattern, text, i) > i) {
            const end = match_end(name_pattern, text, i);
            push('name', i, end);
            i = end;
        } else if (c === '/' && regex_may_start(tokens.at(-1))) {
            const end = regex(i);
            push('regex', i, end);
            i = end;
        } else {
            const punctuator = punctuators.find((p) => text.startsWith(p, i));
            if (punctuator === undefined) {
                fail(i, `no token starts with ${JSON.stringify(c)}`);
            }
            if (punctuator === '{') {
                braces.push('brace');
            } else if (punctuator === '}') {
                braces.pop();
            }
            push('punctuator', i, i + punctuator.length);
            i += punctuator.length;
        }
    }
    return tokens;
}
