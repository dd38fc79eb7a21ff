// browser_test.mjs ENGINE ORIGIN PAGE TRANSCRIPT NODE_MODULES SCREENSHOT_FOLDER BROWSER [WEBDRIVER]
// Opens kelbo12.html in one browser (browser_session.mjs: ENGINE, ORIGIN,
// BROWSER and WEBDRIVER as there) and runs page_checks.mjs over it. axe-core comes from
// NODE_MODULES. Screenshots of both sizes go to SCREENSHOT_FOLDER, named for
// the engine and the origin.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { engines, in_browser, origins, test_arguments } from './browser_session.mjs';
import { check_page } from './page_checks.mjs';

const [engine, origin, page_path, transcript_path, node_modules_given, screenshots, browser, webdriver] = test_arguments(
    'browser_test.mjs',
    [engines, origins, 'PAGE', 'TRANSCRIPT', 'NODE_MODULES', 'SCREENSHOT_FOLDER'],
);
const node_modules = resolve(node_modules_given);
const transcript = readFileSync(transcript_path, 'latin1');
const axe_source = readFileSync(createRequire(join(node_modules, 'noop.js')).resolve('axe-core/axe.min.js'), 'utf8');

const { failures, axe, version, page_url } = await in_browser(
    { engine, origin, page_path, node_modules, browser, webdriver },
    (driver, url) =>
        check_page(driver, { url, transcript, axe_source, screenshots, prefix: `kelbo12-page-${engine}-${origin}-` }),
);

const axe_found = Object.entries(axe)
    .map(([size, count]) => `${count} at ${size}`)
    .join(', ');
if (failures.length > 0) {
    process.stderr.write(`${version}, ${page_url}:\n${failures.join('\n')}\n`);
    process.exit(1);
}
process.stdout.write(
    `the page ran kelbo12 in ${version} from ${page_url}: the transcript and status 0 at 1400x600 and 390x844, ` +
        `the keyboard walk, and axe-core found ${axe_found} violations\n`,
);
