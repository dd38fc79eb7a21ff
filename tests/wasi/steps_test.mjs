// steps_test.mjs ENGINE ORIGIN ROADS PAGE TRANSCRIPT SOURCE_DIR NODE_MODULES SCREENSHOT_FOLDER BROWSER [WEBDRIVER]
// Opens kelbo12.html in one browser (browser_session.mjs: ENGINE, ORIGIN,
// BROWSER and WEBDRIVER as there) and runs steps_checks.mjs over its step
// view. ROADS is kinds (the normal run at both sizes, and one failure road of
// each kind) or every (every failure road the page offers, at the desktop's
// size). SOURCE_DIR is the project's, whose sources tell the lines that the
// reports name. Screenshots of three steps at each size go to SCREENSHOT_FOLDER.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { engines, in_browser, origins, test_arguments } from './browser_session.mjs';
import { check_steps } from './steps_checks.mjs';

const [engine, origin, roads, page_path, transcript_path, source_dir, node_modules_given, screenshots, browser, webdriver] =
    test_arguments('steps_test.mjs', [
        engines,
        origins,
        ['kinds', 'every'],
        'PAGE',
        'TRANSCRIPT',
        'SOURCE_DIR',
        'NODE_MODULES',
        'SCREENSHOT_FOLDER',
    ]);
const node_modules = resolve(node_modules_given);
const transcript = readFileSync(transcript_path, 'latin1');
const axe_source = readFileSync(createRequire(join(node_modules, 'noop.js')).resolve('axe-core/axe.min.js'), 'utf8');

const { failures, version, page_url } = await in_browser(
    { engine, origin, page_path, node_modules, browser, webdriver },
    (driver, url) =>
        check_steps(driver, {
            url,
            transcript,
            source_dir,
            axe_source,
            screenshots,
            prefix: `kelbo12-steps-${engine}-${origin}-`,
            every_road: roads === 'every',
        }),
);
if (failures.length > 0) {
    process.stderr.write(`${version}, ${page_url}:\n${failures.join('\n')}\n`);
    process.exit(1);
}
process.stdout.write(
    roads === 'every'
        ? `the step view in ${version} from ${page_url} took every failure road to its report and status 1\n`
        : `the step view in ${version} from ${page_url}: every step of the normal run at 1400x600 and 390x844, ` +
              'back, first, last, play and pause, the arrow keys, one failure road of each kind, and axe-core found nothing\n',
);
