// lesson_test.mjs ENGINE ORIGIN PAGE NODE_MODULES SCREENSHOT_FOLDER BROWSER [WEBDRIVER]
// Opens a copy of kelbo12.html in one browser (browser_session.mjs: ENGINE,
// ORIGIN, BROWSER and WEBDRIVER as there), beside a course's page that embeds
// it in an iframe, and runs lesson_checks.mjs: Predict on the normal run and
// on failure roads, the hidden road (predict_checks.mjs), links to steps, the jump to a line and the slider, the
// saved drawing, the embedded view, and in Chromium the printed handout. Its
// screenshots, and Chromium's PDF of the handout, go to SCREENSHOT_FOLDER.
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { engines, in_browser, origins, test_arguments } from './browser_session.mjs';
import { check_lesson } from './lesson_checks.mjs';

const [engine, origin, page_given, node_modules_given, screenshots, browser, webdriver] = test_arguments('lesson_test.mjs', [
    engines,
    origins,
    'PAGE',
    'NODE_MODULES',
    'SCREENSHOT_FOLDER',
]);
const node_modules = resolve(node_modules_given);
const axe_source = readFileSync(createRequire(join(node_modules, 'noop.js')).resolve('axe-core/axe.min.js'), 'utf8');
const version = /data-version="([^"]+)"/.exec(readFileSync(page_given, 'utf8'))[1];

// A course's page, as the page's users write one: a line of text, and the iframe.
const parent = `<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><link rel="icon" href="data:,"><title>A course page: linked lists</title></head>
<body>
<p id="before-frame" tabindex="0">Step through the list as the program builds it:</p>
<iframe src="kelbo12.html#embed" title="kelbo12: a linked list, step by step" width="960" height="640"></iframe>
</body>
</html>
`;
const folder = mkdtempSync(join(tmpdir(), 'kelbo12-lesson-'));
let outcome;
try {
    const page_path = join(folder, 'kelbo12.html');
    copyFileSync(page_given, page_path);
    writeFileSync(join(folder, 'course.html'), parent);
    outcome = await in_browser(
        { engine, origin, page_path, node_modules, browser, webdriver, also: ['course.html'] },
        (driver, url, [parent_url]) =>
            check_lesson(driver, { url, parent_url, version, axe_source, screenshots, prefix: `kelbo12-lesson-${engine}-${origin}-` }),
    );
} finally {
    rmSync(folder, { recursive: true, force: true });
}
const { failures, version: browser_version, page_url } = outcome;
if (failures.length > 0) {
    process.stderr.write(`${browser_version}, ${page_url}:\n${failures.join('\n')}\n`);
    process.exit(1);
}
process.stdout.write(
    `the lesson in ${browser_version} from ${page_url}: the normal run predicted right and once wrong, the failure questions ` +
        'of a heap, a write, a check and a lost report road, the hidden road named and scored, links to steps, the jump to line 96 and the slider, the saved drawing, the page in an iframe' +
        `${engine === 'chromium' ? ', the printed handout' : ''}; no request but the pages, no console error, axe-core found nothing\n`,
);
