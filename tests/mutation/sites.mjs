// The places in a module's text where one classic edit makes a mutant: each
// site { operator, start, end, line, before, after } replaces the text from
// start to end, before, by after. The operators:
//   comparison      < <= > >= swapped, each for its neighbour
//   equality        === for !==, == for != and back
//   logical         && for || and back
//   negation        the condition of an if or a while negated
//   plus_minus_one  + 1 for - 1, += 1 for -= 1 and back
//   number          a numeric constant one more, or one less
//   string          a non-empty string or template emptied
//   call            a statement that is a call removed
//   return_value    the value of a return removed
//   boolean         true for false and back
//   class_added     a statement that adds a class (.classList.add) removed
// Import sources are no sites: a mutant there would not build.
import { tokenize } from './tokens.mjs';

const swaps = {
    comparison: { '<': '<=', '<=': '<', '>': '>=', '>=': '>' },
    equality: { '===': '!==', '!==': '===', '==': '!=', '!=': '==' },
    logical: { '&&': '||', '||': '&&' },
};
const keywords = new Set([
    'async', 'break', 'case', 'catch', 'class', 'const', 'continue', 'debugger', 'default', 'delete', 'do', 'else',
    'export', 'extends', 'finally', 'for', 'function', 'if', 'import', 'in', 'instanceof', 'let', 'new', 'return',
    'super', 'switch', 'throw', 'try', 'typeof', 'var', 'void', 'while', 'with', 'yield',
]);
const openers = new Set(['(', '[', '{']);
const closers = new Set([')', ']', '}']);
const assignments = new Set(['=', '+=', '-=', '*=', '/=', '%=', '**=', '<<=', '>>=', '>>>=', '&=', '|=', '^=', '&&=', '||=', '??=', '=>']);

const is = (token, text) => token !== undefined && token.kind === 'punctuator' && token.text === text;
const named = (token, text) => token !== undefined && token.kind === 'name' && token.text === text;
const opens = (token) => token.kind === 'template_head' || (token.kind === 'punctuator' && openers.has(token.text));
const closes = (token) => token.kind === 'template_tail' || (token.kind === 'punctuator' && closers.has(token.text));

// Each bracket's partner, both ways; a template's head is paired with its tail.
function partners_of(tokens) {
    const partner = new Map();
    const open = [];
    tokens.forEach((token, i) => {
        if (opens(token)) {
            open.push(i);
        } else if (closes(token) && open.length > 0) {
            const j = open.pop();
            partner.set(i, j);
            partner.set(j, i);
        }
    });
    return partner;
}

// Whether the token ends an operand, so that a + or - after it is binary.
function ends_operand(token) {
    if (token === undefined) {
        return false;
    }
    if (token.kind === 'name') {
        return !keywords.has(token.text);
    }
    if (token.kind === 'punctuator') {
        return token.text === ')' || token.text === ']';
    }
    return token.kind !== 'template_head' && token.kind !== 'template_middle';
}

// The indices after which a statement may start, besides ; { and }: the ) of
// an if, for or while header, else, do, and the : that ends a case's label.
function statement_boundaries(tokens, partner) {
    const after = new Set();
    tokens.forEach((token, i) => {
        if (['if', 'for', 'while'].some((word) => named(token, word)) && is(tokens[i + 1], '(')) {
            after.add(partner.get(i + 1));
        } else if (named(token, 'else') || named(token, 'do')) {
            after.add(i);
        } else if (named(token, 'default') && is(tokens[i + 1], ':')) {
            after.add(i + 1);
        } else if (named(token, 'case')) {
            let depth = 0;
            for (let j = i + 1; j < tokens.length; ++j) {
                depth += opens(tokens[j]) ? 1 : closes(tokens[j]) ? -1 : 0;
                if (depth === 0 && is(tokens[j], ':')) {
                    after.add(j);
                    break;
                }
            }
        }
    });
    return after;
}

// The index of the ; that ends the expression statement starting at START, or
// undefined where what starts there is no such statement or holds an assignment.
function statement_end(tokens, start) {
    let depth = 0;
    for (let j = start; j < tokens.length; ++j) {
        const token = tokens[j];
        if (opens(token)) {
            depth += 1;
        } else if (closes(token)) {
            if (depth === 0) {
                return undefined;
            }
            depth -= 1;
        } else if (depth === 0 && token.kind === 'punctuator') {
            if (token.text === ';') {
                return j;
            }
            if (token.text === ',' || token.text === ':' || assignments.has(token.text)) {
                return undefined;
            }
        }
    }
    return undefined;
}

// Where the value of the return at R ends: before its ; or the } that closes its block.
function return_value_end(tokens, r) {
    let depth = 0;
    for (let j = r + 1; j < tokens.length; ++j) {
        if (opens(tokens[j])) {
            depth += 1;
        } else if (closes(tokens[j])) {
            if (depth === 0) {
                return j;
            }
            depth -= 1;
        } else if (depth === 0 && is(tokens[j], ';')) {
            return j;
        }
    }
    return tokens.length;
}

// A decimal constant one more and one less, keeping its decimals; a negative one in parentheses.
function numbers_beside(text) {
    if (!/^(\d+|\d*\.\d+)$/.test(text)) {
        return [];
    }
    const decimals = text.includes('.') ? text.length - text.indexOf('.') - 1 : 0;
    const value = Number(text);
    return [value + 1, value - 1].map((n) => (n < 0 ? `(${n.toFixed(decimals)})` : n.toFixed(decimals)));
}

function is_import_source(tokens, i) {
    return named(tokens[i - 1], 'from') || (is(tokens[i - 1], '(') && named(tokens[i - 2], 'import')) || named(tokens[i - 1], 'import');
}

export function sites_of(text) {
    const tokens = tokenize(text);
    const partner = partners_of(tokens);
    const boundaries = statement_boundaries(tokens, partner);
    const sites = [];
    const line_at = (offset) => text.slice(0, offset).split('\n').length;
    const add = (operator, start, end, after) =>
        sites.push({ operator, start, end, line: line_at(start), before: text.slice(start, end), after });
    const replace = (operator, token, after) => add(operator, token.start, token.end, after);

    tokens.forEach((token, i) => {
        const previous = tokens[i - 1];
        const next = tokens[i + 1];
        // A word that names a property (a.return, { return: ... }) is no keyword.
        const as_word = token.kind === 'name' && !is(previous, '.') && !is(previous, '?.') && !is(next, ':');
        if (token.kind === 'punctuator') {
            for (const [operator, swap] of Object.entries(swaps)) {
                if (Object.hasOwn(swap, token.text)) {
                    replace(operator, token, swap[token.text]);
                }
            }
            const sign = { '+': '-', '-': '+', '+=': '-=', '-=': '+=' }[token.text];
            const binary = token.text.endsWith('=') || ends_operand(previous);
            if (sign !== undefined && binary && next?.kind === 'number' && next.text === '1') {
                replace('plus_minus_one', token, sign);
            }
        } else if (token.kind === 'number') {
            for (const after of numbers_beside(token.text)) {
                replace('number', token, after);
            }
        } else if (token.kind === 'string' && token.text.length > 2 && !is_import_source(tokens, i)) {
            replace('string', token, token.text[0].repeat(2));
        } else if (token.kind === 'template' && token.text.length > 2) {
            replace('string', token, '``');
        } else if (token.kind === 'template_head') {
            add('string', token.start, tokens[partner.get(i)].end, '``');
        } else if ((named(token, 'true') || named(token, 'false')) && !is(previous, '.') && !is(previous, '?.')) {
            replace('boolean', token, token.text === 'true' ? 'false' : 'true');
        } else if (as_word && (token.text === 'if' || token.text === 'while') && is(next, '(')) {
            const close = tokens[partner.get(i + 1)];
            const condition = text.slice(next.end, close.start);
            add('negation', next.end, close.start, `!(${condition})`);
        } else if (as_word && token.text === 'return' && !is(next, ';') && !is(next, '}')) {
            const end = return_value_end(tokens, i);
            add('return_value', token.start, tokens[end - 1].end, 'return');
        }
        const at_statement_start =
            previous === undefined || is(previous, ';') || is(previous, '{') || is(previous, '}') || boundaries.has(i - 1);
        const may_call = token.kind === 'name' && !keywords.has(token.text);
        if (at_statement_start && may_call) {
            const end = statement_end(tokens, i);
            const last = tokens[end - 1];
            const callee = end === undefined || !is(last, ')') ? undefined : tokens[partner.get(end - 1) - 1];
            if (callee !== undefined && (ends_operand(callee) || is(callee, '?.'))) {
                const statement = tokens.slice(i, end);
                const adds_class = statement.some(
                    (t, k) => named(t, 'classList') && is(statement[k + 1], '.') && named(statement[k + 2], 'add'),
                );
                add(adds_class ? 'class_added' : 'call', token.start, tokens[end].end, ';');
            }
        }
    });
    return sites.sort((a, b) => a.start - b.start || a.operator.localeCompare(b.operator));
}

export function mutated(text, site) {
    if (text.slice(site.start, site.end) !== site.before) {
        throw new Error(`the text at ${site.start} is not ${JSON.stringify(site.before)}`);
    }
    return text.slice(0, site.start) + site.after + text.slice(site.end);
}

// The edit as a reader sees it: a short one within its line's code around it, a long one as it is.
export function edit_in_context(text, site, reach = 24) {
    if (site.before.includes('\n') || site.before.length > 40) {
        return { before: site.before, after: site.after };
    }
    const line_start = text.lastIndexOf('\n', site.start - 1) + 1;
    const line_end = text.indexOf('\n', site.end) < 0 ? text.length : text.indexOf('\n', site.end);
    const from = Math.max(line_start, site.start - reach);
    const to = Math.min(line_end, site.end + reach);
    const left = text.slice(from, site.start).trimStart();
    const right = text.slice(site.end, to).trimEnd();
    return { before: left + site.before + right, after: left + site.after + right };
}
