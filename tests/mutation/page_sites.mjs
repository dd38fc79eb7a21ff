// The page's own modules, web/*.js, each with its sites and its size in lines
// of code. A site is named by its file and its place in the file's list
// (steps.17), which stays while the file does, whatever the seed.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { edit_in_context, sites_of } from './sites.mjs';
import { tokenize } from './tokens.mjs';

export function page_files(web) {
    return readdirSync(web)
        .filter((name) => name.endsWith('.js'))
        .sort()
        .map((name) => {
            const text = readFileSync(join(web, name), 'utf8');
            const stem = name.replace(/\.js$/, '');
            const sites = sites_of(text).map((site, i) => ({
                ...site,
                file: name,
                id: `${stem}.${i}`,
                shown: edit_in_context(text, site),
            }));
            return { name, sites, size: new Set(tokenize(text).map((token) => token.line)).size, capacity: sites.length };
        });
}
