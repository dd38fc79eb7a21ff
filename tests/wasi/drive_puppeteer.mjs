// Drives Chromium (through the DevTools protocol) or Firefox (through
// WebDriver BiDi) with the page's own puppeteer-core, for page_checks.mjs.
// Every request but the page's own (and its data: URLs) is refused and noted, and so is every error
// in the browser's console. The phone size is a phone's: 390x844 at two device
// pixels to the CSS pixel, with touch (Firefox takes the pixel ratio alone);
// its screenshots are taken at one device pixel to the CSS pixel, as every other.
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const chromium_arguments = [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // A fresh root made for the tests may have no /dev/shm mounted.
    '--disable-dev-shm-usage',
];

// ALSO: the other pages that may be asked for (a parent page that embeds the page).
export async function launch(engine, executable, node_modules, page_url, also = []) {
    const puppeteer = createRequire(join(node_modules, 'noop.js'))('puppeteer-core');
    const profile = mkdtempSync(join(tmpdir(), `kelbo12-${engine}-`));
    const browser = await puppeteer.launch(
        engine === 'firefox'
            ? {
                  browser: 'firefox',
                  executablePath: executable,
                  headless: true,
                  userDataDir: profile,
              }
            : { executablePath: executable, headless: true, userDataDir: profile, args: chromium_arguments },
    );
    const problems = [];
    let page;
    try {
        page = await browser.newPage();
        await page.setRequestInterception(true);
        page.on('request', (request) => {
            // A data: URL is the page's own (its icon, which Firefox loads
            // as a request), not one to any server. The page's address may name a step.
            const asked = request.url().replace(/#.*$/, '');
            if (asked === page_url || also.includes(asked) || request.url().startsWith('data:')) {
                request.continue();
                return;
            }
            problems.push(`the page asked for ${request.url()}`);
            request.abort();
        });
        page.on('console', (message) => {
            if (message.type() === 'error') {
                problems.push(`console error: ${message.text()}`);
            }
        });
        page.on('pageerror', (error) => problems.push(`error in the page: ${error.message}`));
    } catch (error) {
        await browser.close();
        rmSync(profile, { recursive: true, force: true });
        throw error;
    }

    const keys = {
        Tab: 'Tab',
        Enter: 'Enter',
        Space: ' ',
        ArrowRight: 'ArrowRight',
        ArrowLeft: 'ArrowLeft',
        ArrowDown: 'ArrowDown',
        ArrowUp: 'ArrowUp',
        Home: 'Home',
        End: 'End',
        S: 's',
        M: 'm',
    };
    // Where evaluate runs: the page, or a frame in it (enter_frame).
    let target;
    return {
        version: await browser.version(),
        user_agent: await browser.userAgent(),
        async set_size(width, height, phone) {
            await page.setViewport(
                phone
                    ? { width, height, isMobile: engine === 'chromium', hasTouch: engine === 'chromium', deviceScaleFactor: 2 }
                    : { width, height },
            );
        },
        async open(url) {
            await page.goto(url, { waitUntil: 'load' });
        },
        async reload() {
            await page.reload({ waitUntil: 'load' });
        },
        // The reader's wish for less motion, as the system would tell the page:
        // the DevTools protocol can say it, puppeteer's WebDriver BiDi cannot.
        reduce_motion:
            engine === 'chromium'
                ? (reduce) =>
                      page.emulateMediaFeatures([
                          { name: 'prefers-reduced-motion', value: reduce ? 'reduce' : 'no-preference' },
                      ])
                : undefined,
        evaluate: (fn, ...args) => (target ?? page).evaluate(fn, ...args),
        async evaluate_source(text) {
            await (target ?? page).evaluate(text);
        },
        // evaluate and evaluate_source run in the frame of the iframe SELECTOR, until leave_frame.
        async enter_frame(selector) {
            target = await (await page.$(selector)).contentFrame();
        },
        leave_frame() {
            target = undefined;
        },
        // A touch on the element, where the viewport has touch (Chromium's phone).
        tap: engine === 'chromium' ? (selector) => page.tap(selector) : undefined,
        // Chromium alone prints: to a PDF file, and the print media emulated.
        pdf: engine === 'chromium' ? (path) => page.pdf({ path, format: 'A4', printBackground: false }) : undefined,
        media: engine === 'chromium' ? (type) => page.emulateMediaType(type) : undefined,
        async press(key, shift) {
            if (shift) {
                await page.keyboard.down('Shift');
            }
            await page.keyboard.press(keys[key]);
            if (shift) {
                await page.keyboard.up('Shift');
            }
        },
        click: (selector) => page.click(selector),
        async screenshot(path) {
            const viewport = page.viewport();
            if ((viewport?.deviceScaleFactor ?? 1) === 1) {
                await page.screenshot({ path });
                return;
            }
            await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
            await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
            await page.screenshot({ path });
            await page.setViewport(viewport);
        },
        problems: () => problems,
        async close() {
            try {
                await browser.close();
            } finally {
                rmSync(profile, { recursive: true, force: true });
            }
        },
    };
}
