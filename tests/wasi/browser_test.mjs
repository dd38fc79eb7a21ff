// browser_test.mjs PAGE TRANSCRIPT NODE_MODULES SCREENSHOT_FOLDER [CHROMIUM]
// Opens kelbo12.html from the disk in headless Chromium, driven by
// puppeteer-core, at a desktop size (1400x600) and a phone size (390x844).
// Any request other than the page itself, and any error in the browser's
// console, fails the test. At both sizes the terminal's rows, read from
// xterm's buffer, must be the transcript, each at its row's left edge; the
// status shown must be 0; and the same text must reach a screen reader. At the
// desktop size the terminal is wide enough for the longest line without
// scrolling; at the phone size the page does not scroll sideways, and every
// row is in the terminal's view, whose frame scrolls sideways to the last
// column. Screenshots of both sizes go to SCREENSHOT_FOLDER.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [page_path, transcript_path, node_modules, screenshots, chromium = '/usr/bin/chromium'] = process.argv.slice(2);
if (screenshots === undefined) {
    process.stderr.write('usage: browser_test.mjs PAGE TRANSCRIPT NODE_MODULES SCREENSHOT_FOLDER [CHROMIUM]\n');
    process.exit(2);
}
const puppeteer = createRequire(join(node_modules, 'noop.js'))('puppeteer-core');
const page_url = pathToFileURL(resolve(page_path)).href;
const transcript = readFileSync(transcript_path, 'latin1');
const transcript_lines = transcript.replace(/\n$/, '').split('\n');
const longest_line = Math.max(...transcript_lines.map((line) => line.length));

const failures = [];
function check(condition, what) {
    if (!condition) {
        failures.push(what);
    }
}

// What the page shows once the run has ended: xterm's rows, the status and the layout.
async function shown(page) {
    await page.waitForFunction(() => document.getElementById('status').dataset.status !== undefined, {
        timeout: 30000,
    });
    return page.evaluate(() => {
        const terminal = globalThis.kelbo12_terminal;
        const buffer = terminal.buffer.active;
        const rows = [];
        const wrapped = [];
        for (let i = 0; i < buffer.length; ++i) {
            const line = buffer.getLine(i);
            rows.push(line.translateToString(true));
            if (line.isWrapped) {
                wrapped.push(i);
            }
        }
        while (rows.length > 0 && rows[rows.length - 1] === '') {
            rows.pop();
        }
        const frame = document.getElementById('terminal-frame');
        const screen = frame.querySelector('.xterm-screen').getBoundingClientRect();
        return {
            rows,
            wrapped,
            columns: terminal.cols,
            terminal_rows: terminal.rows,
            scrolled_off: buffer.baseY,
            status: document.getElementById('status').dataset.status,
            status_text: document.getElementById('status').textContent,
            narration: document.getElementById('narration').textContent,
            page_width: document.documentElement.scrollWidth,
            viewport_width: window.innerWidth,
            frame_scroll_width: frame.scrollWidth,
            frame_client_width: frame.clientWidth,
            frame_overflow: getComputedStyle(frame).overflowX,
            screen_width: screen.width,
            font_size: terminal.options.fontSize,
            heading: document.querySelector('h1').textContent,
            run_again: document.getElementById('run-again').textContent,
        };
    });
}

function check_run(view, size) {
    check(
        JSON.stringify(view.rows) === JSON.stringify(transcript_lines),
        `${size}: the terminal's rows are not the transcript:\n${view.rows.map((r) => `  |${r}|`).join('\n')}`,
    );
    check(view.wrapped.length === 0, `${size}: rows ${view.wrapped} are wrapped`);
    check(view.status === '0', `${size}: the status shown is ${view.status}, not 0 (${view.status_text})`);
    check(view.status_text.includes('Exit status 0'), `${size}: the status line reads "${view.status_text}"`);
    check(view.narration === transcript, `${size}: the text for screen readers is not the transcript`);
    check(view.heading === 'kelbo12', `${size}: the heading is "${view.heading}"`);
    check(view.run_again === 'Run again', `${size}: there is no "Run again" button`);
    check(view.columns >= longest_line, `${size}: the terminal has ${view.columns} columns, under ${longest_line}`);
    check(view.page_width <= view.viewport_width, `${size}: the page is ${view.page_width} px wide, wider than the screen`);
    check(view.font_size >= 12, `${size}: the terminal's font is ${view.font_size} px`);
    check(
        view.scrolled_off === 0 && view.terminal_rows > transcript_lines.length,
        `${size}: not every row is in the terminal's view (${view.terminal_rows} rows, ${view.scrolled_off} scrolled off)`,
    );
}

const profile = mkdtempSync(join(tmpdir(), 'kelbo12-chromium-'));
const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        // A fresh root made for the tests may have no /dev/shm mounted.
        '--disable-dev-shm-usage',
    ],
});
try {
    const page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', (request) => {
        if (request.url() === page_url) {
            request.continue();
            return;
        }
        failures.push(`the page asked for ${request.url()}`);
        request.abort();
    });
    page.on('console', (message) => {
        if (message.type() === 'error') {
            failures.push(`console error: ${message.text()}`);
        }
    });
    page.on('pageerror', (error) => failures.push(`error in the page: ${error.message}`));

    await page.setViewport({ width: 1400, height: 600 });
    await page.goto(page_url, { waitUntil: 'load' });
    const desktop = await shown(page);
    check_run(desktop, '1400x600');
    check(
        desktop.frame_scroll_width <= desktop.frame_client_width,
        `1400x600: the terminal's frame scrolls sideways (${desktop.frame_scroll_width} > ${desktop.frame_client_width} px)`,
    );
    await page.screenshot({ path: join(screenshots, 'kelbo12-page-1400x600.png') });

    // Run again: the terminal starts afresh and shows the transcript once.
    await page.evaluate(() => {
        delete document.getElementById('status').dataset.status;
    });
    await page.click('#run-again');
    check_run(await shown(page), '1400x600, run again');

    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await page.reload({ waitUntil: 'load' });
    const phone = await shown(page);
    check_run(phone, '390x844');
    check(
        ['auto', 'scroll'].includes(phone.frame_overflow) && phone.frame_scroll_width >= phone.screen_width,
        `390x844: the terminal's last columns cannot be reached (overflow ${phone.frame_overflow}, ` +
            `${phone.frame_scroll_width} of ${phone.screen_width} px)`,
    );
    await page.screenshot({ path: join(screenshots, 'kelbo12-page-390x844.png'), fullPage: true });
    // Slid to its end, the frame shows the terminal's last column.
    const slid = await page.evaluate(() => {
        const frame = document.getElementById('terminal-frame');
        frame.scrollLeft = frame.scrollWidth;
        const screen = frame.querySelector('.xterm-screen').getBoundingClientRect();
        const view = frame.getBoundingClientRect();
        return { screen_right: screen.right, frame_right: view.right, moved: frame.scrollLeft };
    });
    check(
        slid.moved > 0 && slid.screen_right <= slid.frame_right,
        `390x844: slid to its end, the frame does not show the last column (${JSON.stringify(slid)})`,
    );
} finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
}

if (failures.length > 0) {
    process.stderr.write(`${failures.join('\n')}\n`);
    process.exit(1);
}
process.stdout.write(`the page ran kelbo12 in ${chromium}: the transcript and status 0 at 1400x600 and 390x844\n`);
