// terminal_ink_test.mjs ENGINE ORIGIN PAGE NODE_MODULES SCREENSHOT_FOLDER BROWSER [WEBDRIVER]
// Opens kelbo12.html in one browser (browser_session.mjs: ENGINE, ORIGIN,
// BROWSER and WEBDRIVER as there) at one device pixel per CSS pixel and runs
// terminal_ink_checks.mjs over its terminal: on the normal run and on one road
// of each report. Each road's screenshot goes to SCREENSHOT_FOLDER.
import { resolve } from 'node:path';
import { engines, in_browser, origins, test_arguments } from './browser_session.mjs';
import { check_terminal_ink } from './terminal_ink_checks.mjs';

const [engine, origin, page_path, node_modules_given, screenshots, browser, webdriver] = test_arguments('terminal_ink_test.mjs', [
    engines,
    origins,
    'PAGE',
    'NODE_MODULES',
    'SCREENSHOT_FOLDER',
]);

const { failures, judged, font, version, page_url } = await in_browser(
    { engine, origin, page_path, node_modules: resolve(node_modules_given), browser, webdriver },
    (driver, url) => check_terminal_ink(driver, { url, screenshots, prefix: `kelbo12-terminal-${engine}-${origin}-` }),
);
if (failures.length > 0) {
    process.stderr.write(`${version}, ${page_url}, ${font}:\n${failures.join('\n')}\n`);
    process.exit(1);
}
process.stdout.write(
    `the terminal in ${version} from ${page_url} (${font}) drew ink in each of ${judged.printed} printed cells, ` +
        `below the baseline for each of ${judged.underscores} "_" and above the x-height for each of ` +
        `${judged.apostrophes} "'", where none of ${judged.spaces} spaces has any\n`,
);
