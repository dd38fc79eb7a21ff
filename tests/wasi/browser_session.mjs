// One browser opened on kelbo12.html for a test: ENGINE chromium or firefox,
// driven by the page's puppeteer-core (the DevTools protocol, WebDriver BiDi),
// or webkit: WebKitGTK's MiniBrowser (BROWSER), driven through WEBDRIVER
// (WebKitWebDriver). ORIGIN is disk, the page opened as a file, or http: served
// with its folder by static_server.mjs, which must be asked for the page and
// nothing else, or else one of the pages ALSO, named as in the page's folder
// (a parent page that embeds the page). CHECKS(driver, page_url, also_urls)
// runs the checks and resolves to { failures, ... }; the server's requests are judged after it.
import { basename, dirname, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

export async function in_browser({ engine, origin, page_path, node_modules, browser, webdriver, also = [] }, checks) {
    const server =
        origin === 'http' ? await (await import('./static_server.mjs')).serve(dirname(resolve(page_path))) : undefined;
    const page_name = encodeURIComponent(basename(page_path));
    const page_url = server === undefined ? pathToFileURL(resolve(page_path)).href : `${server.origin}/${page_name}`;
    const also_urls = also.map((name) =>
        server === undefined ? pathToFileURL(resolve(dirname(page_path), name)).href : `${server.origin}/${encodeURIComponent(name)}`,
    );
    let outcome;
    let version;
    try {
        const driver =
            engine === 'webkit'
                ? await (await import('./drive_webdriver.mjs')).launch(webdriver, browser)
                : await (await import('./drive_puppeteer.mjs')).launch(engine, browser, node_modules, page_url, also_urls);
        version = driver.version;
        try {
            outcome = await checks(driver, page_url, also_urls);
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
        const also_requests = also.map((name) => `GET /${encodeURIComponent(name)}`);
        for (const request of server.requests) {
            if (request !== page_request && !also_requests.includes(request)) {
                outcome.failures.push(`the server was asked for ${request}`);
            }
        }
        if (!server.requests.includes(page_request)) {
            outcome.failures.push(`the server was never asked for the page (${page_request})`);
        }
    }
    return { ...outcome, version, page_url };
}

// The arguments of a page test, as WORDS names them, then BROWSER and, for
// webkit alone, WEBDRIVER. A word is a name, which takes any value, or the
// list of the values that it may take; the first word is the engine's. Any
// other arguments end the test with its usage and status 2.
export function test_arguments(script, words) {
    const given = process.argv.slice(2);
    const [browser, webdriver, ...more] = given.slice(words.length);
    const fits = words.every((word, i) => (typeof word === 'string' ? given[i] !== undefined : word.includes(given[i])));
    if (!fits || browser === undefined || more.length > 0 || (given[0] === 'webkit') !== (webdriver !== undefined)) {
        const said = words.map((word) => (typeof word === 'string' ? word : word.join('|')));
        process.stderr.write(`usage: ${script} ${said.join(' ')} BROWSER [WEBDRIVER]\n`);
        process.exit(2);
    }
    return [...given.slice(0, words.length), browser, webdriver];
}

export const engines = ['chromium', 'firefox', 'webkit'];
export const origins = ['disk', 'http'];
