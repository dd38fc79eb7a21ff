// The checks of kelbo12.html that every browser must pass, whichever way it
// is driven. A driver (drive_puppeteer.mjs, drive_webdriver.mjs) gives:
//   set_size(width, height, phone)  the viewport's size in CSS pixels
//   open(url), reload()             and wait for the page's load event
//   evaluate(fn, ...args)           fn's source run in the page; its value
//   evaluate_source(text)           a script's text run in the page
//   press(key, shift)               'Tab', 'Enter', 'Space', 'ArrowRight', 'ArrowLeft', 'Home', 'End' or 'M'
//   click(selector)
//   screenshot(path)                the viewport, as PNG
//   problems()                      requests and console errors it saw itself
//   reduce_motion(reduce)           where the driver can: prefers-reduced-motion set or not
// At a desktop size (1400x600) and a phone size (390x844), the terminal's rows,
// read from xterm's buffer, must be the transcript, each at its row's left
// edge, a line longer than the terminal's columns wrapped at its last column;
// the status shown must be 0; and the same text must reach a screen reader.
// The terminal has the columns that its frame has room for, and no more, and
// every row is in its view: at the desktop size the longest line fits without
// wrapping; at the phone size the page and the terminal's frame do not scroll
// sideways. At both, axe-core finds nothing against WCAG 2.1 A and AA or its
// best practices, and the keyboard alone walks the page: Tab and Shift+Tab
// visit every control in order, and none keeps the focus; Enter and Space on
// "Run again" run the program again and leave the focus there. Nothing the
// page says in its console, no error and no refusal by its
// Content-Security-Policy, and nothing it loads besides itself, may be heard
// from its load on.
import { join } from 'node:path';

// The run's controls, then the step view's: its buttons, the lesson's, and the source, which scrolls;
// after the terminal, the whole state's button.
const controls = [
    '#run-again', '#program', '#road', '#refuse-report', '#step-first', '#step-back', '#step-forward', '#step-last', '#step-play',
    '#play-speed', '#step-slider', '#predict', '#link-step', '#save-drawing', '#source',
];
const desktop = { name: '1400x600', width: 1400, height: 600, phone: false, controls: [...controls, '#state-toggle'] };
// On a phone too the terminal fits its frame: there is nothing to slide, and no stop for Tab.
const phone = { name: '390x844', width: 390, height: 844, phone: true, controls: [...controls, '#state-toggle'] };

const axe_options = {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
    resultTypes: ['violations'],
};

// axe-core's violations on the page as it is now, each in one line; axe-core is put in once.
export async function axe_violations_said(driver, axe_source) {
    if ((await driver.evaluate(() => typeof globalThis.axe)) !== 'object') {
        await driver.evaluate_source(axe_source);
    }
    return driver.evaluate(async (options) => {
        const results = await globalThis.axe.run(document, options);
        return results.violations.map((v) => `${v.id} (${v.impact}): ${v.help}; at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    }, axe_options);
}

// Installed in the page just after each load: what a driver with no console of
// its own (WebDriver) cannot see, the page notes for itself from then on.
export function listen_in_page() {
    if (globalThis.kelbo12_heard !== undefined) {
        return;
    }
    const heard = [];
    globalThis.kelbo12_heard = heard;
    addEventListener('error', (event) => heard.push(`error in the page: ${event.message}`));
    addEventListener('unhandledrejection', (event) => heard.push(`unhandled rejection in the page: ${event.reason}`));
    document.addEventListener('securitypolicyviolation', (event) =>
        heard.push(`the Content-Security-Policy refused ${event.blockedURI} (${event.violatedDirective})`),
    );
    const console_error = console.error;
    console.error = (...parts) => {
        heard.push(`console error: ${parts.join(' ')}`);
        console_error.apply(console, parts);
    };
}

// What the page heard since it loaded, and every resource it loaded besides itself.
export function heard_in_page() {
    return [
        ...(globalThis.kelbo12_heard ?? ['the page lost its listeners']),
        ...performance.getEntriesByType('resource').map((entry) => `the page loaded ${entry.name}`),
    ];
}

// What the page shows once the run has ended: xterm's rows, the status and the layout.
function shown_in_page() {
    const status = document.getElementById('status');
    if (status.dataset.status === undefined) {
        return null;
    }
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
    const style = getComputedStyle(frame);
    return {
        rows,
        wrapped,
        columns: terminal.cols,
        terminal_rows: terminal.rows,
        scrolled_off: buffer.baseY,
        status: status.dataset.status,
        status_text: status.textContent,
        narration: document.getElementById('narration').textContent,
        page_width: document.documentElement.scrollWidth,
        viewport_width: window.innerWidth,
        viewport_height: window.innerHeight,
        frame_scroll_width: frame.scrollWidth,
        frame_client_width: frame.clientWidth,
        frame_room: frame.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
        screen_width: screen.width,
        font_size: terminal.options.fontSize,
        heading: document.querySelector('h1').textContent,
        run_again: document.getElementById('run-again').textContent,
    };
}

// The focused element, as the walk names it: by id, else by tag and class;
// "nothing" when the focus is on no control of the page.
export function focused_in_page() {
    const element = document.activeElement;
    if (element === null || element === document.body || element === document.documentElement) {
        return 'nothing';
    }
    const name = element.id ? `#${element.id}` : `${element.tagName.toLowerCase()}.${[...element.classList].join('.')}`;
    return element.closest('[aria-hidden="true"]') === null ? name : `${name} (hidden from screen readers)`;
}

export async function check_page(driver, { url, transcript, axe_source, screenshots, prefix }) {
    const failures = [];
    const check = (condition, what) => {
        if (!condition) {
            failures.push(what);
        }
    };
    const transcript_lines = transcript.replace(/\n$/, '').split('\n');
    const longest_line = Math.max(...transcript_lines.map((line) => line.length));
    const loaded = () => driver.evaluate(listen_in_page);
    async function shown(what) {
        const deadline = Date.now() + 30000;
        for (;;) {
            const view = await driver.evaluate(shown_in_page);
            if (view !== null) {
                return view;
            }
            if (Date.now() > deadline) {
                const status = await driver.evaluate(() => document.getElementById('status').textContent);
                throw new Error(`${what}: the run did not end within 30 s (the status reads "${status}")`);
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }
    function check_run(view, what) {
        // Each line on its rows, cut at the last column as a terminal of that width wraps it.
        const pieces = transcript_lines.map((line) =>
            Array.from({ length: Math.max(1, Math.ceil(line.length / view.columns)) }, (_, k) => line.slice(k * view.columns, (k + 1) * view.columns)),
        );
        const wrapped = pieces.flatMap((line) => line.map((_, k) => k > 0)).flatMap((continues, i) => (continues ? [i] : []));
        check(
            JSON.stringify(view.rows) === JSON.stringify(pieces.flat()),
            `${what}: the terminal's rows (${view.columns} columns) are not the transcript:\n${view.rows.map((r) => `  |${r}|`).join('\n')}`,
        );
        check(JSON.stringify(view.wrapped) === JSON.stringify(wrapped), `${what}: rows ${view.wrapped} are wrapped, not ${wrapped}`);
        // As many columns as the frame has room for: its screen fits, and one column more would not.
        const column = view.screen_width / view.columns;
        check(
            view.screen_width <= view.frame_room + 0.5 && view.screen_width + column > view.frame_room - 1 && view.frame_scroll_width <= view.frame_client_width,
            `${what}: the terminal's ${view.columns} columns take ${view.screen_width} px of its frame's ${view.frame_room} (${view.frame_scroll_width} px to scroll)`,
        );
        check(view.status === '0', `${what}: the status shown is ${view.status}, not 0 (${view.status_text})`);
        check(view.status_text.includes('Exit status 0'), `${what}: the status line reads "${view.status_text}"`);
        check(view.narration === transcript, `${what}: the text for screen readers is not the transcript`);
        check(view.heading === 'kelbo12', `${what}: the heading is "${view.heading}"`);
        check(view.run_again === 'Run again', `${what}: there is no "Run again" button`);
        check(view.page_width <= view.viewport_width, `${what}: the page is ${view.page_width} px wide, wider than the screen`);
        check(view.font_size >= 12, `${what}: the terminal's font is ${view.font_size} px`);
        check(
            view.scrolled_off === 0 && view.terminal_rows > view.rows.length,
            `${what}: not every row is in the terminal's view (${view.terminal_rows} rows, ${view.scrolled_off} scrolled off)`,
        );
    }
    // Runs the program again by `act`, and checks the run it starts.
    async function run_again(act, what) {
        await driver.evaluate(() => {
            delete document.getElementById('status').dataset.status;
        });
        await act();
        check_run(await shown(what), what);
    }
    async function heard(size) {
        for (const problem of await driver.evaluate(heard_in_page)) {
            failures.push(`${size.name}: ${problem}`);
        }
    }

    async function axe(size) {
        const violations = await axe_violations_said(driver, axe_source);
        failures.push(...violations.map((violation) => `${size.name}: axe: ${violation}`));
        return violations.length;
    }

    // Tab visits every control in order, and Shift+Tab visits them back: walked
    // between two stops that the test puts first and last in the page, so that
    // what a browser does at the page's ends (leave it for its own controls, or
    // come round to the first) does not matter. A control that keeps the focus,
    // or any other element that takes it, shows in the order walked.
    async function walk(size) {
        await driver.evaluate(() => {
            for (const [id, where] of [['walk-before', 'afterbegin'], ['walk-after', 'beforeend']]) {
                document.body.insertAdjacentHTML(where, `<span id="${id}" tabindex="0"></span>`);
            }
            document.getElementById('walk-before').focus();
        });
        const forwards = [];
        for (let i = 0; i <= size.controls.length; ++i) {
            await driver.press('Tab', false);
            forwards.push(await driver.evaluate(focused_in_page));
        }
        const backwards = [];
        for (let i = 0; i <= size.controls.length; ++i) {
            await driver.press('Tab', true);
            backwards.push(await driver.evaluate(focused_in_page));
        }
        // A click into the terminal gives xterm's textarea the focus: Tab leaves it, for what follows the terminal.
        await driver.evaluate(() => globalThis.kelbo12_terminal.textarea.focus());
        await driver.press('Tab', false);
        const from_terminal = await driver.evaluate(focused_in_page);
        const after_terminal = size.controls.at(-1);
        await driver.evaluate(() => {
            for (const id of ['walk-before', 'walk-after']) {
                document.getElementById(id).remove();
            }
        });
        check(
            from_terminal === after_terminal,
            `${size.name}: from xterm's textarea, Tab goes to ${from_terminal}, not on to ${after_terminal}`,
        );
        const forwards_expected = [...size.controls, '#walk-after'];
        check(
            JSON.stringify(forwards) === JSON.stringify(forwards_expected),
            `${size.name}: Tab walks ${forwards.join(' → ')}, not ${forwards_expected.join(' → ')}`,
        );
        const backwards_expected = [...[...size.controls].reverse(), '#walk-before'];
        check(
            JSON.stringify(backwards) === JSON.stringify(backwards_expected),
            `${size.name}: from there, Shift+Tab walks ${backwards.join(' → ')}, not ${backwards_expected.join(' → ')}`,
        );

        for (const key of ['Enter', 'Space']) {
            await driver.evaluate(() => document.getElementById('run-again').focus());
            await run_again(() => driver.press(key, false), `${size.name}, ${key} on "Run again"`);
            const focused = await driver.evaluate(focused_in_page);
            check(focused === '#run-again', `${size.name}: after ${key} on "Run again", the focus is on ${focused}`);
        }
    }

    // load_at(SIZE, LOAD): the page loaded by LOAD at SIZE, its run checked,
    // and what it shows once the run has ended.
    async function load_at(size, load) {
        await driver.set_size(size.width, size.height, size.phone);
        await load();
        await loaded();
        const view = await shown(size.name);
        check_run(view, size.name);
        check(
            view.viewport_width === size.width && view.viewport_height === size.height,
            `${size.name}: the viewport is ${view.viewport_width}x${view.viewport_height}`,
        );
        return view;
    }

    const axe_found = {};
    // A check that cannot go on (a run that never ends) ends the checks, and is
    // reported with those failed before it.
    try {
        // The desktop size first, as the page opens; then "Run again" by a click.
        const wide = await load_at(desktop, () => driver.open(url));
        check(
            wide.columns >= longest_line && wide.wrapped.length === 0,
            `${desktop.name}: the terminal has ${wide.columns} columns, under the longest line's ${longest_line}`,
        );
        await driver.screenshot(join(screenshots, `${prefix}${desktop.name}.png`));
        await walk(desktop);
        await run_again(() => driver.click('#run-again'), `${desktop.name}, run again`);
        axe_found[desktop.name] = await axe(desktop);
        await heard(desktop);

        // The phone size, the page loaded again.
        // Opened anew: a reload would land on the step that the address now names.
        const narrow = await load_at(phone, () => driver.open(url));
        check(
            narrow.wrapped.length > 0,
            `${phone.name}: the terminal has ${narrow.columns} columns, and the longest line (${longest_line}) wraps on none of its rows`,
        );
        await driver.screenshot(join(screenshots, `${prefix}${phone.name}.png`));
        await walk(phone);
        axe_found[phone.name] = await axe(phone);
        await heard(phone);

    } catch (error) {
        failures.push(error.message);
    }
    for (const problem of driver.problems()) {
        failures.push(problem);
    }
    return { failures, axe: axe_found };
}
