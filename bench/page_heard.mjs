// page_heard.mjs PAGE NODE_MODULES [ENGINE]
// Counts the words that kelbo12.html's live regions announce over the normal
// run, in Chromium unless ENGINE (firefox, webkit) is named, at 1400x600,
// through the page tests' drivers. The page opens on the run's last step; the
// listener of tests/wasi/listen_checks.mjs is put in, First is clicked and
// then Forward, step after step, to the last; each step's announcements are
// those made from its click until the terminal shows that step. It prints the
// words that each live region announced, the words of each step in all (their
// median and greatest), the whole run's, and the steps whose announcement is
// over 30 words.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [page_path, node_modules_given, engine = 'chromium'] = process.argv.slice(2);
if (node_modules_given === undefined || !['chromium', 'firefox', 'webkit'].includes(engine)) {
    process.stderr.write('usage: page_heard.mjs PAGE NODE_MODULES [chromium|firefox|webkit]\n');
    process.exit(2);
}
const tests = join(dirname(fileURLToPath(import.meta.url)), '..', 'tests', 'wasi');
const { install_listener, words_in } = await import(join(tests, 'listen_checks.mjs'));
const browsers = {
    chromium: ['/usr/bin/chromium'],
    firefox: ['/usr/bin/firefox-esr'],
    webkit: ['/usr/bin/WebKitWebDriver', '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'],
};

// In the page: each step from the first, by Forward, with what was announced on the way to it.
async function walk_heard() {
    const frame = document.getElementById('terminal-frame');
    const shown = (step) =>
        new Promise((done) => {
            const look = () => (frame.dataset.step === String(step) ? setTimeout(done, 0) : setTimeout(look, 5));
            look();
        });
    const listener = globalThis.kelbo12_listener;
    // The step's full words, where a live region holds them.
    const words = document.getElementById('step-words');
    const region = words.closest('[aria-live]');
    const own = () => (region === null || region.getAttribute('aria-live') === 'off' ? '' : words.textContent);
    listener.take();
    const total = Number(/of (\d+)$/.exec(document.getElementById('step-position').textContent)[1]);
    const steps = [];
    for (let step = 1; step <= total; ++step) {
        document.getElementById(step === 1 ? 'step-first' : 'step-forward').click();
        await shown(step);
        steps.push({ heard: listener.take(), own: own() });
    }
    return steps;
}

const url = pathToFileURL(resolve(page_path)).href;
const driver =
    engine === 'webkit'
        ? await (await import(join(tests, 'drive_webdriver.mjs'))).launch(...browsers.webkit)
        : await (await import(join(tests, 'drive_puppeteer.mjs'))).launch(engine, browsers[engine][0], resolve(node_modules_given), url);
try {
    await driver.set_size(1400, 600, false);
    await driver.open(url);
    for (const deadline = Date.now() + 30000; (await driver.evaluate(() => document.getElementById('status').dataset.status ?? null)) === null; ) {
        if (Date.now() > deadline) {
            throw new Error('the run did not end within 30 s');
        }
        await new Promise((done) => setTimeout(done, 50));
    }
    await driver.evaluate(install_listener);
    const steps = await driver.evaluate(walk_heard);
    const by_region = new Map();
    const own = steps.reduce((sum, step) => sum + words_in(step.own), 0);
    const per_step = steps.map(({ heard }) => {
        let words = 0;
        for (const { region, text } of heard) {
            by_region.set(region, (by_region.get(region) ?? 0) + words_in(text));
            words += words_in(text);
        }
        return words;
    });
    const sorted = [...per_step].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    const median = sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    const total = per_step.reduce((a, b) => a + b, 0);
    process.stdout.write(`${page_path} in ${driver.version}: ${steps.length} steps, ${total} words announced in all\n`);
    for (const [region, words] of by_region) {
        process.stdout.write(`  #${region}: ${words} words\n`);
    }
    process.stdout.write(`  of them the steps' full words (#step-words): ${own}\n`);
    process.stdout.write(`  a step: median ${median} words, at most ${sorted.at(-1)}\n`);
    const over = per_step.flatMap((words, i) => (words > 30 ? [`${i + 1} (${words})`] : []));
    process.stdout.write(`  steps over 30 words: ${over.length === 0 ? 'none' : `${over.length}: ${over.join(', ')}`}\n`);
} finally {
    await driver.close();
}
