// find_the_bug_test.mjs ENGINE ORIGIN PAGE SOURCE_DIR NODE_MODULES SCREENSHOT_FOLDER BROWSER [WEBDRIVER]
// Opens kelbo12.html in one browser (browser_session.mjs: ENGINE, ORIGIN,
// BROWSER and WEBDRIVER as there) and runs find_the_bug_checks.mjs: each
// faulty version of web/versions.json (under SOURCE_DIR, with the script that
// its edit applies to) chosen in the Program menu and run, a hidden one, and
// their bugs marked. What each version's run writes is worked out from its
// source (version_runs.mjs), its endless walk's turns counted on its record
// as the page's own module makes it under Node, in a child process with a
// time limit (versions_test.mjs record). Screenshots go to SCREENSHOT_FOLDER.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateRawSync } from 'node:zlib';

import { version_source } from '../../web/version_source.js';
import { engines, in_browser, origins, test_arguments } from './browser_session.mjs';
import { check_find_the_bug } from './find_the_bug_checks.mjs';
import { expected } from './version_runs.mjs';

const [engine, origin, page_path, source_dir, node_modules_given, screenshots, browser, webdriver] = test_arguments('find_the_bug_test.mjs', [
    engines,
    origins,
    'PAGE',
    'SOURCE_DIR',
    'NODE_MODULES',
    'SCREENSHOT_FOLDER',
]);
const node_modules = resolve(node_modules_given);
const axe_source = readFileSync(createRequire(join(node_modules, 'noop.js')).resolve('axe-core/axe.min.js'), 'utf8');
const page = readFileSync(page_path, 'utf8');
const release = /data-version="([^"]+)"/.exec(page)[1];
const script = readFileSync(join(source_dir, 'demo/kelbo12.cpp'), 'utf8');
const { versions } = JSON.parse(readFileSync(join(source_dir, 'web/versions.json'), 'utf8'));

// The page's own module, as it carries it: deflated, in base64.
const folder = mkdtempSync(join(tmpdir(), 'kelbo12-find-the-bug-'));
let outcome;
try {
    const module = join(folder, 'kelbo12_steps.wasm');
    const inlined = /<script id="kelbo12-module" type="application\/octet-stream">([^<]*)<\/script>/.exec(page)[1];
    writeFileSync(module, inflateRawSync(Buffer.from(inlined, 'base64')));
    const recorder = fileURLToPath(new URL('versions_test.mjs', import.meta.url));
    const programs = versions.map((version) => {
        const source = version_source(script, version);
        const child = spawnSync(process.execPath, [recorder, 'record', module, version.id], { encoding: 'utf8', timeout: 20000, maxBuffer: 64 << 20 });
        if (child.status !== 0) {
            throw new Error(`KELBO12_PROGRAM=${version.id} under Node: ${child.error?.code ?? child.status}: ${child.stderr}`);
        }
        const record = JSON.parse(child.stdout).map((e) => (e.type === 'write' ? { ...e, bytes: Uint8Array.from(e.bytes) } : e));
        return { version, lines: source.lines, terminal: expected[version.id].terminal(record, source) };
    });
    outcome = await in_browser({ engine, origin, page_path, node_modules, browser, webdriver }, (driver, url) =>
        check_find_the_bug(driver, {
            url,
            release,
            script: script.replace(/\n$/, '').split('\n'),
            programs,
            axe_source,
            screenshots,
            prefix: `kelbo12-find-the-bug-${engine}-${origin}-`,
        }),
    );
} finally {
    rmSync(folder, { recursive: true, force: true });
}
const { failures, version, page_url } = outcome;
if (failures.length > 0) {
    process.stderr.write(`${version}, ${page_url}:\n${failures.join('\n')}\n`);
    process.exit(1);
}
process.stdout.write(
    `find the bug in ${version} from ${page_url}: each of the ${versions.length} versions run from the Program menu, its last state ` +
        'drawn and its terminal as worked out from its source, its bug marked wrong and right line by line, its lines beside the ' +
        "script's; a hidden version named nowhere until given up, and its link; links to a version's step; Predict on a " +
        `version; axe-core found nothing${engine === 'chromium' ? '; the worksheet printed' : ''}\n`,
);
