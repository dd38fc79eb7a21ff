// unreadable_page_test.mjs ENGINE PAGE NODE_MODULES BROWSER [WEBDRIVER]
// Opens from the disk a copy of kelbo12.html whose head first wraps
// WebAssembly.instantiate, so that the module's first report of a stored value
// reaches the page with a kind that no report has ("valeu"). The step view
// must stop and say so where it is seen, naming the report and why, and offer
// no steps; the drivers (browser_session.mjs) and the page's listeners must
// hear nothing else go wrong.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { engines, in_browser, test_arguments } from './browser_session.mjs';
import { heard_in_page, listen_in_page } from './page_checks.mjs';

const [engine, page_path, node_modules_given, browser, webdriver] = test_arguments('unreadable_page_test.mjs', [
    engines,
    'PAGE',
    'NODE_MODULES',
]);

// Put first in the copy's head: each instance's first "value " report is changed in its memory before the page reads it.
function garble_first_value() {
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = async function (source, imports) {
        const report = imports?.kelbo12_steps?.report;
        if (report === undefined) {
            return instantiate.call(this, source, imports);
        }
        let memory;
        let garbled = false;
        const wrapped = (pointer, length) => {
            const bytes = new Uint8Array(memory.buffer, pointer, length);
            if (!garbled && String.fromCharCode(...bytes.subarray(0, 6)) === 'value ') {
                bytes.set([118, 97, 108, 101, 117]);
                garbled = true;
            }
            report(pointer, length);
        };
        const result = await instantiate.call(this, source, { ...imports, kelbo12_steps: { report: wrapped } });
        memory = (result.instance ?? result).exports.memory;
        return result;
    };
}

const folder = mkdtempSync(join(tmpdir(), 'kelbo12-unreadable-'));
const copy = join(folder, 'kelbo12.html');
writeFileSync(copy, readFileSync(page_path, 'utf8').replace('<head>', `<head>\n<script>(${garble_first_value})();</script>`));
let outcome;
try {
    outcome = await in_browser(
        { engine, origin: 'disk', page_path: copy, node_modules: resolve(node_modules_given), browser, webdriver },
        async (driver, url) => {
            const failures = [];
            await driver.set_size(1400, 600, false);
            await driver.open(url);
            await driver.evaluate(listen_in_page);
            let shown = null;
            for (const deadline = Date.now() + 30000; shown === null && Date.now() < deadline; ) {
                shown = await driver.evaluate(() => {
                    const status = document.getElementById('status');
                    return status.dataset.status === undefined
                        ? null
                        : {
                              status: status.textContent,
                              words: document.getElementById('step-words').textContent,
                              position: document.getElementById('step-position').textContent,
                              seen: status.checkVisibility?.() ?? status.offsetParent !== null,
                          };
                });
            }
            if (shown === null) {
                failures.push('the page never said that the run had ended, or that it stopped');
                return { failures };
            }
            const said = /^The step view stopped: the step view cannot read the module's report "valeu 0x[0-9a-f]+ -?\d+ demo\/kelbo12\.cpp \d+": no kind of report is called valeu$/;
            if (!said.test(shown.status) || shown.words !== shown.status || shown.position !== 'no steps' || !shown.seen) {
                failures.push(`the page shows ${JSON.stringify(shown)}`);
            }
            failures.push(...(await driver.evaluate(heard_in_page)), ...driver.problems());
            return { failures, said: shown.status };
        },
    );
} finally {
    rmSync(folder, { recursive: true, force: true });
}
if (outcome.failures.length > 0) {
    process.stderr.write(`${outcome.version}:\n${outcome.failures.join('\n')}\n`);
    process.exit(1);
}
process.stdout.write(`${outcome.version} stopped its step view and said: ${outcome.said}\n`);
