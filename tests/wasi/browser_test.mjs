// browser_test.mjs ENGINE ORIGIN PAGE TRANSCRIPT NODE_MODULES SCREENSHOT_FOLDER BROWSER [WEBDRIVER]
// Opens kelbo12.html in one browser and runs page_checks.mjs over it.
// ENGINE is chromium or firefox, driven by the page's puppeteer-core (the
// DevTools protocol, WebDriver BiDi), or webkit: WebKitGTK's MiniBrowser
// (BROWSER), driven through WEBDRIVER (WebKitWebDriver). ORIGIN is disk, the
// page opened as a file, or http: served with its folder by static_server.mjs,
// which must be asked for the page and nothing else. axe-core comes from
// NODE_MODULES. Screenshots of both sizes go to SCREENSHOT_FOLDER, named for
// the engine and the origin.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { check_page } from './page_checks.mjs';

const usage =
    'usage: browser_test.mjs chromium|firefox|webkit disk|http PAGE TRANSCRIPT NODE_MODULES SCREENSHOT_FOLDER BROWSER [WEBDRIVER]\n';
const [engine, origin, page_path, transcript_path, node_modules_given, screenshots, browser, webdriver] =
    process.argv.slice(2);
if (
    browser === undefined ||
    !['chromium', 'firefox', 'webkit'].includes(engine) ||
    !['disk', 'http'].includes(origin) ||
    (engine === 'webkit') !== (webdriver !== undefined)
) {
    process.stderr.write(usage);
    process.exit(2);
}
const node_modules = resolve(node_modules_given);
const transcript = readFileSync(transcript_path, 'latin1');
const axe_source = readFileSync(createRequire(join(node_modules, 'noop.js')).resolve('axe-core/axe.min.js'), 'utf8');

const server =
    origin === 'http' ? await (await import('./static_server.mjs')).serve(dirname(resolve(page_path))) : undefined;
const page_name = encodeURIComponent(basename(page_path));
const page_url = server === undefined ? pathToFileURL(resolve(page_path)).href : `${server.origin}/${page_name}`;

let outcome;
let version;
try {
    const driver =
        engine === 'webkit'
            ? await (await import('./drive_webdriver.mjs')).launch(webdriver, browser)
            : await (await import('./drive_puppeteer.mjs')).launch(engine, browser, node_modules, page_url);
    version = driver.version;
    try {
        outcome = await check_page(driver, {
            url: page_url,
            transcript,
            axe_source,
            screenshots,
            prefix: `kelbo12-page-${engine}-${origin}-`,
        });
    } finally {
        await driver.close();
    }
} finally {
    await server?.close();
}
if (server !== undefined) {
    // Over http the page is the only request: none of these browsers asks for
    // /favicon.ico on its own (headless ones fetch no icons), so none may.
    const page_request = `GET /${page_name}`;
    for (const request of server.requests) {
        if (request !== page_request) {
            outcome.failures.push(`the server was asked for ${request}`);
        }
    }
    if (!server.requests.includes(page_request)) {
        outcome.failures.push(`the server was never asked for the page (${page_request})`);
    }
}

const axe_found = Object.entries(outcome.axe)
    .map(([size, count]) => `${count} at ${size}`)
    .join(', ');
if (outcome.failures.length > 0) {
    process.stderr.write(`${version}, ${page_url}:\n${outcome.failures.join('\n')}\n`);
    process.exit(1);
}
process.stdout.write(
    `the page ran kelbo12 in ${version} from ${page_url}: the transcript and status 0 at 1400x600 and 390x844, ` +
        `the keyboard walk, and axe-core found ${axe_found} violations\n`,
);
