// build_page.mjs MODULE SOURCE NODE_MODULES OUTPUT VERSION
// Makes kelbo12.html: web/page.html with the bundled script and style of
// web/page.js and web/page.css (bundled by esbuild from NODE_MODULES), the
// module MODULE (kelbo12_steps.wasm, which reports its steps) inlined, deflated
// and in base64 (the page inflates it with the browser's DecompressionStream),
// and the text of SOURCE (demo/kelbo12.cpp, as the module was compiled from
// it), so the one file needs nothing else. The same inputs give the same bytes.
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateRawSync } from 'node:zlib';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [module_path, source_path, node_modules, output, version] = process.argv.slice(2);
if (version === undefined) {
    process.stderr.write('usage: build_page.mjs MODULE SOURCE NODE_MODULES OUTPUT VERSION\n');
    process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const esbuild = createRequire(join(node_modules, 'noop.js'))('esbuild');

const bundled = await esbuild.build({
    entryPoints: [join(here, 'page.js'), join(here, 'page.css')],
    absWorkingDir: here,
    nodePaths: [node_modules],
    bundle: true,
    minify: true,
    format: 'iife',
    // The sources are modules, strict by their nature: the bundle keeps them so, and
    // an attempt to replace a frozen view's function throws rather than doing nothing.
    banner: { js: '"use strict";' },
    target: ['es2020', 'chrome100', 'firefox100', 'safari15'],
    legalComments: 'inline',
    charset: 'utf8',
    outdir: 'out',
    write: false,
    logLevel: 'error',
});
function output_of(extension) {
    const found = bundled.outputFiles.filter((file) => file.path.endsWith(extension));
    if (found.length !== 1) {
        throw new Error(`esbuild made ${found.length} ${extension} files`);
    }
    return found[0].text;
}
const script = output_of('.js');
const style = output_of('.css');
// Inside a <script> or <style> element, these would end it early.
for (const [text, closing] of [[script, '</script'], [style, '</style']]) {
    if (text.toLowerCase().includes(closing)) {
        throw new Error(`the bundle holds ${closing}`);
    }
}
// The source stands as it is in a <script type="text/plain">, whose text ends
// only at </script, and where <!-- would change how the browser reads what follows.
const source = readFileSync(source_path, 'utf8');
for (const unsafe of ['</script', '<!--']) {
    if (source.toLowerCase().includes(unsafe)) {
        throw new Error(`${source_path} holds ${unsafe}, which cannot stand inside the page's <script> element`);
    }
}

const parts = {
    '@STYLE@': style.trim(),
    '@SCRIPT@': script.trim(),
    '@MODULE@': deflateRawSync(readFileSync(module_path), { level: 9 }).toString('base64'),
    '@SOURCE@': source,
    '@VERSION@': `Version ${version}.`,
    '@RELEASE@': version,
};
const page = readFileSync(join(here, 'page.html'), 'utf8').replace(
    /@(STYLE|SCRIPT|MODULE|SOURCE|VERSION|RELEASE)@/g,
    (m) => parts[m],
);
writeFileSync(output, page);
