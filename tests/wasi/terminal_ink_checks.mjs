// Whether the terminal draws what its buffer holds, judged from a screenshot at
// one device pixel per CSS pixel, through a driver as page_checks.mjs
// describes it. The cells are placed by xterm's own render dimensions and the
// text is xterm's buffer; a pixel is ink where it stands apart from the
// terminal's background. Each row's letters give its baseline (the lowest row
// of ink of the letters that have no descender) and its x-height (the highest
// of the short lower-case letters), a line ruled across whole cells not
// counted as theirs. Then every printed character must have
// ink in its cell, every "_" ink below the baseline and every "'" ink above
// the x-height, where the row's spaces have none. A line box too short for
// the font cuts off the underscore first, as it hangs lowest of all.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { heard_in_page, listen_in_page } from './page_checks.mjs';
import { read_png } from './png.mjs';

// Tall enough that the terminal is in view whole under the step view.
const size = { name: '1400x900', width: 1400, height: 900 };
// As narrow as a phone, where the terminal's long lines wrap: the normal run is judged there too.
const narrow = { name: '390x900', width: 390, height: 900 };
// The normal run, and one road of each report the program can print.
const roads = [
    { name: 'the normal run', option: '[value="0"]', shows: "The 'head' cell has value:" },
    { name: 'the heap refuses a cell', option: '[data-fault^="heap:"]', shows: 'raised STORAGE_ERROR : heap exhausted' },
    {
        name: 'standard output refuses a write',
        option: '[data-refuse_from]:not([data-refuse_through])',
        shows: 'raised QOR.IO_EXCEPTIONS.DEVICE_ERROR : writer:',
    },
    {
        name: "standard output refuses a write and the shutdown's line end",
        option: '[data-refuse_through]',
        shows: 'raised PROGRAM_ERROR : writer:',
    },
    { name: 'a check finds null', option: '[data-fault^="null:"]', shows: 'raised CONSTRAINT_ERROR : kelbo12:' },
];
const no_descender = new Set('abcdefhiklmnorstuvwxzABCDEFGHIKLMNOPRSTUVWXYZ0123456789');
const short_letters = new Set('acemnorsuvwxz');
// Far enough from the background that antialiasing's faintest fringe is not counted.
const ink_threshold = 64;

// Chooses the last road that OPTION picks (the one that shows the most), and runs it.
function run_road(option) {
    const select = document.getElementById('road');
    const chosen = [...select.querySelectorAll(`option${option}`)].pop();
    if (chosen === undefined) {
        return false;
    }
    select.value = chosen.value;
    document.getElementById('refuse-report').checked = false;
    delete document.getElementById('status').dataset.status;
    document.getElementById('run-again').click();
    return true;
}

// Once the run has ended and the terminal has painted it: where its cells
// are, what each holds, and what the screen is.
function terminal_in_page() {
    if (document.getElementById('status').dataset.status === undefined) {
        return Promise.resolve(null);
    }
    const terminal = globalThis.kelbo12_terminal;
    return new Promise((resolve) => {
        terminal.write('', () =>
            requestAnimationFrame(() =>
                requestAnimationFrame(() => {
                    const frame = document.getElementById('terminal-frame');
                    frame.scrollIntoView({ block: 'nearest', behavior: 'instant' });
                    const screen = frame.querySelector('.xterm-screen').getBoundingClientRect();
                    const buffer = terminal.buffer.active;
                    const rows = [];
                    let wrapped = 0;
                    for (let i = 0; i < terminal.rows; ++i) {
                        rows.push(buffer.getLine(buffer.viewportY + i)?.translateToString(false) ?? '');
                        wrapped += buffer.getLine(buffer.viewportY + i)?.isWrapped ? 1 : 0;
                    }
                    // xterm's public interface gives no cell size: its renderer's own.
                    const cell = terminal._core?._renderService?.dimensions?.css?.cell;
                    resolve({
                        rows,
                        wrapped,
                        columns: terminal.cols,
                        cell: cell === undefined ? null : { width: cell.width, height: cell.height },
                        screen: { left: screen.left, top: screen.top, bottom: screen.bottom, right: screen.right },
                        background: terminal.options.theme.background,
                        pixel_ratio: devicePixelRatio,
                        viewport: { width: innerWidth, height: innerHeight },
                        font: `${terminal.options.fontSize}px ${terminal.options.fontFamily}, line height ${terminal.options.lineHeight}`,
                    });
                }),
            ),
        );
    });
}

function colour_of(hex) {
    const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex ?? '');
    if (match === null) {
        throw new Error(`the terminal's background is ${hex}, not a colour #rrggbb`);
    }
    return match.slice(1).map((part) => parseInt(part, 16));
}

// The pixels of the cell at COLUMN, ROW, as the browser snaps them: from its
// top left corner, rounded, up to the next cell's.
function cell_box(view, column, row) {
    const { left, top } = view.screen;
    const { width, height } = view.cell;
    return {
        x0: Math.round(left + column * width),
        x1: Math.round(left + (column + 1) * width),
        y0: Math.round(top + row * height),
        y1: Math.round(top + (row + 1) * height),
    };
}

// The rows of pixels within BOX (x0 <= x < x1, y0 <= y < y1) that hold ink,
// and of those the ruled ones: inked from side to side, as no letter's own
// stroke is, but a line drawn under or through the text is.
function inked_lines(png, background, box) {
    const ink = [];
    const ruled = [];
    for (let y = box.y0; y < box.y1; ++y) {
        let inked = 0;
        for (let x = box.x0; x < box.x1; ++x) {
            const pixel = png.rgb(x, y);
            if (Math.max(...pixel.map((channel, i) => Math.abs(channel - background[i]))) > ink_threshold) {
                inked += 1;
            }
        }
        if (inked > 0) {
            ink.push(y);
        }
        if (inked === box.x1 - box.x0) {
            ruled.push(y);
        }
    }
    return { ink, ruled };
}

// The value that most of VALUES take.
function most_common(values) {
    const counts = new Map();
    for (const value of values) {
        counts.set(value, (counts.get(value) ?? 0) + 1);
    }
    return [...counts.entries()].sort((a, b) => b[1] - a[1] || a[0] - b[0])[0]?.[0];
}

// What the screenshot PNG shows wrong of the terminal VIEW; and how many cells of each kind were judged.
function ink_faults(png, view) {
    const faults = [];
    const judged = { printed: 0, underscores: 0, apostrophes: 0, spaces: 0 };
    const background = colour_of(view.background);
    view.rows.forEach((text, row) => {
        const cells = [...text].map((character, column) => {
            const box = cell_box(view, column, row);
            return { character, column, box, ...inked_lines(png, background, box) };
        });
        const where = (cell) => `row ${row + 1}, column ${cell.column + 1} ("${cell.character}" of "${text.trimEnd()}")`;
        const inked = (cell) => `the cell's ink is on y ${cell.ink.join(', ') || 'none'}`;
        for (const cell of cells.filter((c) => c.character !== ' ')) {
            judged.printed += 1;
            if (cell.ink.length === 0) {
                const { x0, x1, y0, y1 } = cell.box;
                faults.push(`${where(cell)}: no ink at all in its cell (x ${x0}–${x1 - 1}, y ${y0}–${y1 - 1})`);
            }
        }
        const needs = cells.filter((c) => c.character === '_' || c.character === "'");
        if (needs.length === 0) {
            return;
        }
        // A letter's own ink, without a line drawn through all of the row, which would move both.
        const own = (c) => c.ink.filter((y) => !c.ruled.includes(y));
        const letters = (set) => cells.filter((c) => set.has(c.character) && own(c).length > 0).map(own);
        const baseline = most_common(letters(no_descender).map((ink) => ink.at(-1)));
        const x_height = most_common(letters(short_letters).map((ink) => ink[0]));
        if (baseline === undefined || x_height === undefined) {
            faults.push(`row ${row + 1} ("${text.trimEnd()}"): no letters there show where its baseline and x-height are`);
            return;
        }
        const below = (c) => c.ink.filter((y) => y > baseline);
        const above = (c) => c.ink.filter((y) => y < x_height);
        for (const cell of needs) {
            if (cell.character === '_') {
                judged.underscores += 1;
                if (below(cell).length === 0) {
                    faults.push(`${where(cell)}: no ink below the baseline (y ${baseline}; ${inked(cell)})`);
                }
            } else {
                judged.apostrophes += 1;
                if (above(cell).length === 0) {
                    faults.push(`${where(cell)}: no ink above the x-height (y ${x_height}; ${inked(cell)})`);
                }
            }
        }
        // The comparison means something only if a space there is bare: judged
        // a pixel in from each side, where a neighbour's glyph may just reach.
        for (const cell of cells.filter((c) => c.character === ' ')) {
            judged.spaces += 1;
            const inner = { ...cell.box, x0: cell.box.x0 + 1, x1: cell.box.x1 - 1 };
            const { ink } = inked_lines(png, background, inner);
            if (ink.some((y) => y > baseline || y < x_height)) {
                faults.push(`${where(cell)}: a space has ink on y ${ink.join(', ')}`);
            }
        }
    });
    return { faults, judged };
}

// The view's own faults: a screenshot that is not one pixel per CSS pixel, or a terminal not all in it.
function geometry_faults(png, view) {
    const faults = [];
    if (view.pixel_ratio !== 1) {
        faults.push(`the page's device pixel ratio is ${view.pixel_ratio}, not 1`);
    }
    if (png.width !== view.viewport.width || png.height !== view.viewport.height) {
        const { width, height } = view.viewport;
        faults.push(`the screenshot is ${png.width}x${png.height} pixels, the viewport ${width}x${height} CSS pixels`);
    }
    if (view.cell === null || !(view.cell.width > 0 && view.cell.height > 0)) {
        faults.push(`xterm gives no cell size (${JSON.stringify(view.cell)})`);
    }
    const { screen } = view;
    if (screen.left < 0 || screen.top < 0 || screen.right > png.width || screen.bottom > png.height) {
        faults.push(`the terminal (${JSON.stringify(screen)}) is not all within the screenshot`);
    }
    return faults;
}

export async function check_terminal_ink(driver, { url, screenshots, prefix }) {
    const failures = [];
    const judged = { printed: 0, underscores: 0, apostrophes: 0, spaces: 0 };
    let font;
    async function painted(what) {
        const deadline = Date.now() + 30000;
        for (;;) {
            const view = await driver.evaluate(terminal_in_page);
            if (view !== null) {
                return view;
            }
            if (Date.now() > deadline) {
                throw new Error(`${what}: the run did not end within 30 s`);
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }
    // The screenshot PATH of the terminal VIEW, and the ink of its cells.
    async function judge(view, what, path) {
        await driver.screenshot(path);
        const png = read_png(readFileSync(path));
        const wrong_view = geometry_faults(png, view);
        if (wrong_view.length > 0) {
            failures.push(...wrong_view.map((fault) => `${what}: ${fault}`));
            return;
        }
        const found = ink_faults(png, view);
        failures.push(...found.faults.map((fault) => `${what} (${path}): ${fault}`));
        for (const [kind, count] of Object.entries(found.judged)) {
            judged[kind] += count;
        }
    }
    try {
        await driver.set_size(size.width, size.height, false);
        await driver.open(url);
        await driver.evaluate(listen_in_page);
        await painted('the first run');
        for (const [index, road] of roads.entries()) {
            if (!(await driver.evaluate(run_road, road.option))) {
                failures.push(`${road.name}: the page offers no road option${road.option}`);
                continue;
            }
            const view = await painted(road.name);
            font = view.font;
            if (!view.rows.some((text) => text.includes(road.shows))) {
                const shown = view.rows.map((r) => `  |${r.trimEnd()}|`).join('\n');
                failures.push(`${road.name}: the terminal does not show "${road.shows}":\n${shown}`);
                continue;
            }
            await judge(view, road.name, join(screenshots, `${prefix}${index + 1}.png`));
        }
        for (const problem of await driver.evaluate(heard_in_page)) {
            failures.push(`${size.name}: ${problem}`);
        }
        // The normal run again where its rows wrap: each wrapped row is judged as any other.
        await driver.set_size(narrow.width, narrow.height, false);
        await driver.open(url);
        await driver.evaluate(listen_in_page);
        const wrapped = await painted(`the normal run at ${narrow.name}`);
        if (wrapped.wrapped === 0) {
            failures.push(`${narrow.name}: no row of the terminal's ${wrapped.columns} columns is wrapped`);
        }
        await judge(wrapped, `the normal run at ${narrow.name}`, join(screenshots, `${prefix}${narrow.name}.png`));
        for (const problem of await driver.evaluate(heard_in_page)) {
            failures.push(`${narrow.name}: ${problem}`);
        }
    } catch (error) {
        failures.push(error.stack ?? error.message);
    }
    for (const problem of driver.problems()) {
        failures.push(problem);
    }
    if (judged.underscores === 0 || judged.apostrophes === 0) {
        failures.push(`no "_" or no "'" was judged (${JSON.stringify(judged)})`);
    }
    return { failures, judged, font };
}
