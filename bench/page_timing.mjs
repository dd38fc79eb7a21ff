// page_timing.mjs PAGE NODE_MODULES [LOADS] [ENGINE...]
// Times kelbo12.html in Chromium, Firefox ESR and WebKitGTK (or the engines
// named), through the page tests' drivers (tests/wasi/drive_*.mjs), at
// 1400x600: LOADS loads each (20 unless given), one start of the browser per
// engine. For each load, the time from the page's start (performance's time
// origin) to the status shown, which the page says once the run is done and,
// with the step view, its last step drawn; and, where the page has a step
// view, the time of each step forward from the first to the last: from the
// click on Forward to the terminal showing that step; and, where the page has
// Predict, the same with it on, where a step that asks is timed from the
// click on Forward to its question shown, and from the click on Answer to
// the terminal showing the step (the time the reader takes to answer left
// out). It prints the median
// over the loads of each, with their least and greatest. A copy of the page,
// with a script that notes when the status is said put first in its head,
// is what the browsers open; the page itself is not changed. PAGE may end
// with a fragment that each load opens, such as kelbo12.html#program=wrong_order.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [page_given, node_modules_given, loads_given, ...engines_given] = process.argv.slice(2);
const [page_path, fragment] = (page_given ?? '').split('#');
if (node_modules_given === undefined) {
    process.stderr.write('usage: page_timing.mjs PAGE NODE_MODULES [LOADS] [chromium|firefox|webkit...]\n');
    process.exit(2);
}
const loads = Number(loads_given ?? 20);
const engines = engines_given.length > 0 ? engines_given : ['chromium', 'firefox', 'webkit'];
const node_modules = resolve(node_modules_given);
const tests = join(dirname(fileURLToPath(import.meta.url)), '..', 'tests', 'wasi');
const browsers = {
    chromium: ['/usr/bin/chromium'],
    firefox: ['/usr/bin/firefox-esr'],
    webkit: ['/usr/bin/WebKitWebDriver', '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'],
};

// Put first in the page's head: notes the time at which the status is first said.
function note_status() {
    new MutationObserver(() => {
        const status = document.getElementById('status');
        if (status !== null && status.dataset.status !== undefined && globalThis.kelbo12_status_said === undefined) {
            globalThis.kelbo12_status_said = performance.now();
        }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-status'] });
}

// In the page, once the run is shown: each step forward from the first, timed,
// with Predict on or off.
async function step_times(predict) {
    const forward = document.getElementById('step-forward');
    const on = document.getElementById('predict');
    if (forward === null || (predict && on === null)) {
        return [];
    }
    if (on !== null && on.checked !== predict) {
        on.click();
    }
    const form = document.getElementById('question');
    const frame = document.getElementById('terminal-frame');
    document.getElementById('step-first').click();
    const total = Number(/of (\d+)$/.exec(document.getElementById('step-position').textContent)[1]);
    const shown = (step) =>
        new Promise((done) => {
            const look = () => (frame.dataset.step === String(step) ? done() : setTimeout(look, 0));
            look();
        });
    await shown(1);
    const times = [];
    for (let step = 2; step <= total; ++step) {
        let start = performance.now();
        forward.click();
        let asking = 0;
        if (form !== null && !form.hidden) {
            asking = performance.now() - start;
            start = performance.now();
            // Nothing is chosen for the learner: the first choice is chosen here.
            form.querySelector('input[name="choice"]').checked = true;
            document.getElementById('answer').click();
        }
        await shown(step);
        times.push(asking + performance.now() - start);
    }
    return times;
}

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => `${value.toFixed(1)} ms`;

const folder = mkdtempSync(join(tmpdir(), 'kelbo12-timing-'));
try {
    const page = readFileSync(page_path, 'utf8').replace('<head>', `<head>\n<script>(${note_status})();</script>`);
    const copy = join(folder, 'kelbo12.html');
    writeFileSync(copy, page);
    const url = `${pathToFileURL(copy).href}${fragment === undefined ? '' : `#${fragment}`}`;
    process.stdout.write(`${page_given}: ${readFileSync(page_path).length} bytes, ${loads} loads in each engine at 1400x600\n`);
    for (const engine of engines) {
        const driver =
            engine === 'webkit'
                ? await (await import(join(tests, 'drive_webdriver.mjs'))).launch(...browsers.webkit)
                : await (await import(join(tests, 'drive_puppeteer.mjs'))).launch(engine, browsers[engine][0], node_modules, url.replace(/#.*$/, ''));
        const shown = [];
        const step_medians = { off: [], on: [] };
        const step_greatest = { off: 0, on: 0 };
        try {
            await driver.set_size(1400, 600, false);
            for (let i = 0; i < loads; ++i) {
                // Opened anew each time: a reload would open the step that the address now names,
                // and a fragment alone changed would load nothing.
                if (fragment !== undefined) {
                    await driver.open('about:blank');
                }
                await driver.open(url);
                let said;
                for (const deadline = Date.now() + 30000; said === undefined || said === null; ) {
                    said = await driver.evaluate(() => globalThis.kelbo12_status_said ?? null);
                    if (Date.now() > deadline) {
                        throw new Error(`${engine}: the status was never said`);
                    }
                }
                shown.push(said);
                for (const predict of ['off', 'on']) {
                    const times = await driver.evaluate(step_times, predict === 'on');
                    if (times.length > 0) {
                        step_medians[predict].push(median(times));
                        step_greatest[predict] = Math.max(step_greatest[predict], ...times);
                    }
                }
            }
        } finally {
            await driver.close();
        }
        const steps_with = (predict) =>
            `one step forward${predict === 'on' ? ' with Predict on' : ''} ${ms(median(step_medians[predict]))} ` +
            `(the loads' medians from ${ms(Math.min(...step_medians[predict]))} to ${ms(Math.max(...step_medians[predict]))}; ` +
            `the slowest step of all ${ms(step_greatest[predict])})`;
        const steps = ['off', 'on']
            .filter((predict) => step_medians[predict].length > 0)
            .map(steps_with)
            .join('; ');
        process.stdout.write(
            `${driver.version}: status shown ${ms(median(shown))} after the page's start ` +
                `(${ms(Math.min(...shown))} to ${ms(Math.max(...shown))}); ${steps || 'no step view'}\n`,
        );
    }
} finally {
    rmSync(folder, { recursive: true, force: true });
}
