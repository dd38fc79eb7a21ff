// The local modules that a script imports, its own and theirs, static and
// dynamic: what a row runs of the sources besides the script itself.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { tokenize } from './tokens.mjs';

const is_name = (token, text) => token?.kind === 'name' && token.text === text;

export function import_sources(text) {
    const tokens = tokenize(text);
    return tokens
        .filter((token, i) => {
            if (token.kind !== 'string') {
                return false;
            }
            const before = tokens[i - 1];
            const dynamic = before?.kind === 'punctuator' && before.text === '(' && is_name(tokens[i - 2], 'import');
            return is_name(before, 'from') || is_name(before, 'import') || dynamic;
        })
        .map((token) => token.text.slice(1, -1));
}

// Every file that SCRIPT reaches through relative imports, SCRIPT among them.
export function import_closure(script) {
    const reached = new Set();
    const visit = (path) => {
        if (reached.has(path)) {
            return;
        }
        reached.add(path);
        for (const source of import_sources(readFileSync(path, 'utf8'))) {
            if (source.startsWith('./') || source.startsWith('../')) {
                const target = resolve(dirname(path), source);
                if (!existsSync(target)) {
                    throw new Error(`${path} imports ${source}, which is not there`);
                }
                visit(target);
            }
        }
    };
    visit(resolve(script));
    return reached;
}
