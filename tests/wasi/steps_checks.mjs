// The checks of kelbo12.html's step view, in any browser, through a driver as
// page_checks.mjs describes it. The drawing is read back from what is drawn:
// each cell's address and value from its text, each arrow's ends from its
// path's geometry (the cell or reference box that it starts in, the cell that
// it ends on), each null mark, and none may overlap another or be cut. The
// states that the script passes through are written here, in the script's
// order, with its cells named by the order of their creation; at every step the
// drawing must show one of them, in that order, none left out, and each cell
// must keep its address from its creation on.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { axe_violations_said, heard_in_page, listen_in_page } from './page_checks.mjs';
import { check_layout_anew_at_the_first_step, check_play_to_the_end } from './view_control_checks.mjs';
import { check_road_menu } from './road_menu_checks.mjs';
import { check_arrows_apart, terminal_faults, terminal_in_page } from './fit_checks.mjs';
import { check_new_cells_not_apart } from './new_cell_checks.mjs';
import { check_frames_running } from './frame_running_checks.mjs';
import { check_null_changes_outlined } from './null_change_checks.mjs';
import { check_frame_outline } from './frame_outline_checks.mjs';

const desktop = { name: '1400x600', width: 1400, height: 600, phone: false };
const phone = { name: '390x844', width: 390, height: 844, phone: true };
// What the drawing must show at each step of the normal run, at each size.
const drawing_checks = [check_new_cells_not_apart, check_frames_running, check_null_changes_outlined, check_frame_outline];

// The script's changes to its cells and references, in its order: each
// reference from its declaration on, each field not set until its first
// store, and kelbo12's references gone once it has returned.
const script = [
    ['ref', 'head', null],
    ['ref', 'new_cell', null],
    ['ref', 'current', null],
    ['create', 'c1'],
    ['next', 'c1', null],
    ['ref', 'head', 'c1'],
    ['create', 'c2'],
    ['next', 'c2', null],
    ['ref', 'new_cell', 'c2'],
    ['value', 'c1', 14],
    ['next', 'c1', null],
    ['value', 'c2', 21],
    ['next', 'c2', null],
    ['next', 'c1', 'c2'],
    ['ref', 'current', 'c1'],
    ['ref', 'current', 'c2'],
    ['create', 'c3'],
    ['next', 'c3', null],
    ['ref', 'new_cell', 'c3'],
    ['value', 'c3', 35],
    ['next', 'c3', 'c2'],
    ['next', 'c1', 'c3'],
    ['ref', 'current', 'c1'],
    ['ref', 'current', 'c3'],
    ['ref', 'current', 'c2'],
    ['gone'],
];

// The state after the first COUNT changes of the script, as one line:
// "c1=14→c2 c2=21→null | head=c1 new_cell=c2 current=null" ("?" for a field not set,
// "-" where kelbo12 holds no reference); GONE: its frame has ended there.
function state_after(count, gone = false) {
    const cells = new Map();
    let refs = {};
    for (const [kind, first, second] of script.slice(0, count)) {
        if (kind === 'create') {
            cells.set(first, { value: null, next: 'unset' });
        } else if (kind === 'value') {
            cells.get(first).value = second;
        } else if (kind === 'next') {
            cells.get(first).next = second;
        } else if (kind === 'gone') {
            refs = {};
        } else {
            refs[first] = second;
        }
    }
    return canonical(cells, gone ? {} : refs);
}

function canonical(cells, refs) {
    const next = (n) => (n === 'unset' ? '?' : (n ?? 'null'));
    const shown = [...cells.entries()].map(([name, c]) => `${name}=${c.value ?? '?'}→${next(c.next)}`).join(' ');
    const order = ['head', 'new_cell', 'current'];
    const held = Object.entries(refs)
        .sort(([a], [b]) => order.indexOf(a) - order.indexOf(b))
        .map(([name, target]) => `${name}=${target ?? 'null'}`);
    return `${shown} | ${held.length === 0 ? '-' : held.join(' ')}`;
}

const deduplicated = (list) => list.filter((item, i) => i === 0 || item !== list[i - 1]);
const script_states_through = (count) => deduplicated(script.slice(0, count).map((_, i) => state_after(i)).concat([state_after(count)]));
const script_states = script_states_through(script.length);

// Each write of the script, in its order: its kind and its bytes.
function script_writes(transcript) {
    const field = (n) => String(n).padStart(11, ' ');
    const t = {
        t1: 'This program will create nodes in a linked list ',
        t2: 'and explain when they are being connected and ',
        t3: 'when they are being put in a different order.',
        t4: "The 'head' cell has value: ",
        t5: 'The next cell is null.',
        t7: 'The new cell has value: ',
        t8: 'Attaching the new cell to head.',
        t9: 'The list now looks like this:',
        t10: 'Creating a new cell with value: ',
        t11: 'Inserting new cell between other two cells.',
        t12: 'Program ended normally.',
    };
    const text = (s) => ['text', s];
    const value = (n) => ['text', field(n)];
    const line = (s) => ['line', `${s}\n`];
    const end = ['line_end', '\n'];
    const writes = [
        text(t.t1), text(t.t2), text(t.t3), end,
        text(t.t4), value(14), end,
        line(t.t5),
        text(t.t7), value(21), end,
        line(t.t8),
        line(t.t9), value(14), value(21), end,
        text(t.t10), value(35), end,
        line(t.t11),
        line(t.t9), value(14), value(35), value(21),
        line(t.t12),
    ];
    if (writes.map(([, bytes]) => bytes).join('') !== transcript) {
        throw new Error("the script's writes, as this test lists them, are not the transcript");
    }
    return writes;
}

// How many of the script's changes (above) are made before each write of the script, and before each check.
const changes_before_write = [3, 3, 3, 3, 11, 11, 11, 11, 13, 13, 13, 13, 14, 15, 16, 16, 16, 20, 20, 20, 22, 23, 24, 25, 25];
// The nine checks that the script meets: how many writes precede each, how
// many changes, and which of the five check sites it is (in the source's order).
const checks_met = [
    { writes: 14, changes: 15, site: 0 },
    { writes: 14, changes: 16, site: 1 },
    { writes: 15, changes: 16, site: 0 },
    { writes: 20, changes: 20, site: 2 },
    { writes: 22, changes: 23, site: 3 },
    { writes: 22, changes: 24, site: 4 },
    { writes: 23, changes: 24, site: 3 },
    { writes: 23, changes: 25, site: 4 },
    { writes: 24, changes: 25, site: 3 },
];
// The three cells asked of the heap: writes and changes before each.
const cells_asked = [
    { writes: 4, changes: 3 },
    { writes: 4, changes: 6 },
    { writes: 17, changes: 16 },
];

function line_of(text, anchor, needle, from = 0) {
    const lines = text.split('\n');
    let anchored = anchor === '';
    for (let i = from; i < lines.length; ++i) {
        anchored = anchored || lines[i].includes(anchor);
        if (anchored && lines[i].includes(needle)) {
            return i + 1;
        }
    }
    throw new Error(`no line with ${needle} after ${anchor}`);
}

// Every road that the page offers, with what it must end with: the bytes on
// each stream, the report, and the drawing at the last step.
export function roads_of(transcript, source_dir) {
    const writes = script_writes(transcript);
    const writer = readFileSync(join(source_dir, 'console/writer.cpp'), 'utf8');
    const writer_line = {
        text: line_of(writer, 'void text_refused()', 'raise_here'),
        line: line_of(writer, 'void line_refused()', 'raise_here'),
        line_end: line_of(writer, 'void line_end_refused()', 'raise_here'),
    };
    const demo = readFileSync(join(source_dir, 'demo/kelbo12.cpp'), 'utf8').split('\n');
    const check_sites = demo.flatMap((text, i) => (text.includes('access_check(') && !text.includes('using') ? [i + 1] : []));
    if (check_sites.length !== 5) {
        throw new Error(`demo/kelbo12.cpp has ${check_sites.length} lines with a check, not 5`);
    }
    const report = (name, message) => `\nraised ${name} : ${message}\n`;
    function ending(delivered, changes, stderr, shutdown_refused = false) {
        let stdout = writes.slice(0, delivered).map(([, bytes]) => bytes).join('');
        const begun = stdout !== '' && !stdout.endsWith('\n');
        if (begun && !shutdown_refused) {
            stdout += '\n';
        }
        // The raise leaves kelbo12's frame, and its references with it.
        return { stdout, stderr, states: deduplicated([...script_states_through(changes), state_after(changes, true)]), state: state_after(changes, true), begun };
    }
    const roads = [];
    cells_asked.forEach(({ writes: delivered, changes }, i) =>
        roads.push({
            kind: 'STORAGE_ERROR',
            raised: 'STORAGE_ERROR',
            option: `[data-fault="heap:${i + 1}"]`,
            name: `the heap refuses cell ${i + 1}`,
            ...ending(delivered, changes, report('STORAGE_ERROR', 'heap exhausted')),
        }),
    );
    writes.forEach(([kind], i) => {
        const refused = ending(i, changes_before_write[i], report('QOR.IO_EXCEPTIONS.DEVICE_ERROR', `writer:${writer_line[kind]}`));
        roads.push({
            kind: 'DEVICE_ERROR',
            raised: 'QOR.IO_EXCEPTIONS.DEVICE_ERROR',
            option: `[data-refuse_from="${i + 1}"]:not([data-refuse_through])`,
            name: `standard output refuses write ${i + 1}`,
            ...refused,
        });
        if (refused.begun) {
            roads.push({
                kind: 'PROGRAM_ERROR',
                raised: 'QOR.IO_EXCEPTIONS.DEVICE_ERROR',
                option: `[data-refuse_from="${i + 1}"][data-refuse_through]`,
                name: `standard output refuses write ${i + 1} and the shutdown's line end`,
                ...ending(i, changes_before_write[i], report('PROGRAM_ERROR', `writer:${writer_line.line_end}`), true),
            });
        }
    });
    checks_met.forEach(({ writes: delivered, changes, site }, i) =>
        roads.push({
            kind: 'CONSTRAINT_ERROR',
            raised: 'CONSTRAINT_ERROR',
            option: `[data-fault="null:${i + 1}"]`,
            name: `check ${i + 1} (line ${check_sites[site]}) finds null`,
            ...ending(delivered, changes, report('CONSTRAINT_ERROR', `kelbo12:${check_sites[site]} access check failed`)),
        }),
    );
    for (const [i, { writes: delivered, changes }] of cells_asked.entries()) {
        roads.push({
            kind: 'the lost report',
            raised: 'STORAGE_ERROR',
            option: `[data-fault="heap:${i + 1}"]`,
            refuse_report: true,
            name: `the heap refuses cell ${i + 1} and standard error the report`,
            ...ending(delivered, changes, ''),
        });
    }
    return roads;
}

// Installed in the page: reads back what the step view shows.
export function install_reader() {
    const number = (node, name) => Number(node.getAttribute(name));
    const rect_of = (node) => ({ x: number(node, 'x'), y: number(node, 'y'), w: number(node, 'width'), h: number(node, 'height') });
    const inside = (p, r, slack) => p.x >= r.x - slack && p.x <= r.x + r.w + slack && p.y >= r.y - slack && p.y <= r.y + r.h + slack;
    const apart = (a, b) => a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
    const within = (inner, outer, slack) =>
        inner.x >= outer.x - slack &&
        inner.y >= outer.y - slack &&
        inner.x + inner.w <= outer.x + outer.w + slack &&
        inner.y + inner.h <= outer.y + outer.h + slack;
    const box = (r) => ({ x: r.x, y: r.y, w: r.width, h: r.height });

    function drawn() {
        const svg = document.getElementById('drawing');
        const problems = [];
        const view = svg.viewBox.baseVal;
        const bounds = { x: view.x, y: view.y, w: view.width, h: view.height };
        const read = (group, rect_selector, label_selector) => {
            const rect = rect_of(group.querySelector(rect_selector));
            const label = group.querySelector(label_selector);
            if (!within(box(label.getBBox()), rect, 1)) {
                problems.push(`"${label.textContent}" runs out of its box`);
            }
            return {
                rect,
                label_box: box(label.getBBox()),
                null_mark: group.querySelector('.null') !== null,
                next_unset: group.querySelector('.next-unset') !== null,
                null_changed: group.querySelector('.null.changed') !== null,
            };
        };
        const cells = [...svg.querySelectorAll('.cell')].map((group) => {
            const address = group.querySelector('.address');
            const value = group.querySelector('.value').textContent;
            return {
                address: address.textContent.split(',')[0],
                address_box: box(address.getBBox()),
                value: group.querySelector('.value.unset') !== null && value === '?' ? null : /^-?[0-9]+$/.test(value) ? Number(value) : `unreadable ${value}`,
                ...read(group, 'rect', '.value'),
            };
        });
        const refs = [...svg.querySelectorAll('.reference')].map((group) => ({
            name: group.querySelector('.name').textContent,
            frame: group.dataset.frame,
            ...read(group, 'rect', '.name'),
        }));
        const shapes = [...cells.flatMap((c) => [c.rect, c.address_box]), ...refs.map((r) => r.rect)];
        shapes.forEach((a, i) => {
            if (!within(a, bounds, 1)) {
                problems.push(`a shape at ${JSON.stringify(a)} is cut off by the drawing's edge`);
            }
            shapes.slice(i + 1).forEach((b) => {
                if (!apart(a, b)) {
                    problems.push(`shapes at ${JSON.stringify(a)} and ${JSON.stringify(b)} overlap`);
                }
            });
        });
        const arrows = [...svg.querySelectorAll('.arrow')].map((path) => {
            const start = path.getPointAtLength(0);
            const end = path.getPointAtLength(path.getTotalLength());
            return { start: { x: start.x, y: start.y }, end: { x: end.x, y: end.y }, changed: path.classList.contains('changed') };
        });
        // What the step changed is drawn so: an outline around it, or its arrow or null mark drawn as changed.
        const outlines = [...svg.querySelectorAll('.change-outline')].map(rect_of);
        const outlined = (r) => outlines.some((o) => within(r, o, 0));
        const next_marked = (from) => from.null_changed || arrows.some((a) => a.changed && inside(a.start, from.rect, 1));
        const target_of = (owner, from) => {
            const leaving = arrows.filter((a) => inside(a.start, from.rect, 1));
            if (from.next_unset) {
                if (leaving.length > 0 || from.null_mark) {
                    problems.push(`${owner}'s next is drawn not set, with ${leaving.length} arrows and ${from.null_mark ? 'a' : 'no'} null mark`);
                }
                return 'unset';
            }
            if (leaving.length > 1 || (leaving.length === 1) === from.null_mark) {
                problems.push(`${owner} has ${leaving.length} arrows and ${from.null_mark ? 'a' : 'no'} null mark`);
                return 'unclear';
            }
            if (leaving.length === 0) {
                return null;
            }
            const landing = cells.filter((c) => inside(leaving[0].end, c.rect, 2));
            if (landing.length !== 1) {
                problems.push(`the arrow of ${owner} ends on ${landing.length} cells`);
                return 'unclear';
            }
            return landing[0].address;
        };
        // A next that refers to the cell drawn right after its own goes straight to it.
        const wide = svg.dataset.layout === 'row';
        for (const c of cells) {
            const after = cells
                .filter((d) => (wide ? d.rect.x > c.rect.x && d.rect.y === c.rect.y : d.rect.y > c.rect.y && d.rect.x === c.rect.x))
                .sort((a, b) => (wide ? a.rect.x - b.rect.x : a.rect.y - b.rect.y))[0];
            const path = [...svg.querySelectorAll('.arrow')].find((p) => inside(p.getPointAtLength(0), c.rect, 1));
            if (after === undefined || path === undefined || !inside(path.getPointAtLength(path.getTotalLength()), after.rect, 2)) {
                continue;
            }
            const [a, b] = [path.getPointAtLength(0), path.getPointAtLength(path.getTotalLength())];
            if (path.getTotalLength() > Math.hypot(b.x - a.x, b.y - a.y) + 1) {
                problems.push(`the arrow from ${c.address} to its neighbour ${after.address} does not go straight`);
            }
        }
        const frame = document.querySelector('.drawing-frame').getBoundingClientRect();
        const drawing = svg.getBoundingClientRect();
        if (!within(box(drawing), box(frame), 1)) {
            problems.push(`the drawing (${drawing.width}x${drawing.height}) is cut by its frame`);
        }
        const marks = {
            ...Object.fromEntries(
                cells.flatMap((c) => [
                    [`cell ${c.address}`, outlined(c.rect)],
                    [`value of ${c.address}`, !outlined(c.rect) && outlined(c.label_box)],
                    [`next of ${c.address}`, next_marked(c)],
                ]),
            ),
            ...Object.fromEntries(refs.map((r) => [r.name, next_marked(r)])),
        };
        const frames = [...svg.querySelectorAll('.frame')].map((group) => ({
            name: group.dataset.frame,
            ended: group.classList.contains('ended'),
            label: [...group.querySelectorAll('.frame-label')].map((t) => t.textContent).join(' '),
        }));
        return {
            cells: cells.map((c) => ({ address: c.address, value: c.value, next: target_of(`cell ${c.address}`, c) })),
            refs: Object.fromEntries(refs.filter((r) => r.frame === 'kelbo12').map((r) => [r.name, target_of(r.name, r)])),
            // In the order drawn: a driver may hand an object's keys back in another order.
            ref_names: refs.filter((r) => r.frame === 'kelbo12').map((r) => r.name),
            helper_refs: Object.fromEntries(refs.filter((r) => r.frame !== 'kelbo12').map((r) => [r.name, target_of(r.name, r)])),
            frames,
            marked: Object.keys(marks).filter((name) => marks[name]),
            problems,
        };
    }

    // Each row as the terminal holds it, and those that continue the row before, a line wrapped.
    function terminal_rows() {
        const buffer = globalThis.kelbo12_terminal.buffer.active;
        const rows = [];
        const wrapped = [];
        for (let i = 0; i < buffer.length; ++i) {
            rows.push(buffer.getLine(i).translateToString(true));
            if (buffer.getLine(i).isWrapped) {
                wrapped.push(i);
            }
        }
        while (rows.length > 0 && rows[rows.length - 1] === '') {
            rows.pop();
        }
        return { rows, wrapped };
    }

    // The text that the terminal shows marked, in reverse video, row after row.
    function terminal_marked() {
        const buffer = globalThis.kelbo12_terminal.buffer.active;
        let text = '';
        for (let i = 0; i < buffer.length; ++i) {
            const line = buffer.getLine(i);
            for (let j = 0; j < line.length; ++j) {
                const cell = line.getCell(j);
                if (cell.isInverse()) {
                    text += cell.getChars() || ' ';
                }
            }
        }
        return text;
    }

    function snapshot() {
        const status = document.getElementById('status');
        return {
            position: document.getElementById('step-position').textContent,
            words: document.getElementById('step-words').textContent,
            // As the screen shows them: white space that the page's style collapses is lost here.
            shown_words: document.getElementById('step-words').innerText,
            drawing_words: document.getElementById('drawing-words').textContent,
            marked: document.querySelector('#source .current')?.dataset.line ?? null,
            caller: document.querySelector('#source .caller')?.dataset.line ?? null,
            terminal_marked: terminal_marked(),
            drawn: drawn(),
            ...terminal_rows(),
            columns: globalThis.kelbo12_terminal.cols,
            narration: document.getElementById('narration').textContent,
            status: status.dataset.status ?? null,
            status_text: status.textContent,
        };
    }

    // Resolves once the terminal and the status show the step that the drawing shows.
    async function settled() {
        const deadline = Date.now() + 5000;
        for (;;) {
            const step = document.getElementById('drawing').dataset.step;
            if (document.getElementById('terminal-frame').dataset.step === step) {
                return;
            }
            if (Date.now() > deadline) {
                throw new Error(`the terminal never showed step ${step}`);
            }
            await new Promise((resolve) => setTimeout(resolve, 5));
        }
    }

    globalThis.kelbo12_steps_reader = {
        settled,
        snapshot,
        painted: () =>
            new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 50)))),
        async now() {
            await settled();
            return snapshot();
        },
        // COUNT presses of the button ID, and what each step shows.
        async walk(id, count) {
            const seen = [];
            for (let i = 0; i < count; ++i) {
                document.getElementById(id).click();
                await settled();
                seen.push(snapshot());
            }
            return seen;
        },
        // Chooses a road by its option, and whether standard error refuses the report.
        choose(option, refuse_report) {
            const select = document.getElementById('road');
            const chosen = select.querySelector(`option${option}`);
            if (chosen === null) {
                return false;
            }
            select.value = chosen.value;
            document.getElementById('refuse-report').checked = refuse_report;
            delete document.getElementById('status').dataset.status;
            return true;
        },
        layout() {
            const rect = (selector) => box(document.querySelector(selector).getBoundingClientRect());
            return {
                source: rect('#source'),
                drawing: rect('.drawing-frame'),
                terminal: rect('#terminal-frame'),
                buttons: [...document.querySelectorAll('button, select, input')].map((b) => ({ id: b.id, ...box(b.getBoundingClientRect()) })),
                viewport: { w: innerWidth, h: innerHeight },
                page_width: document.documentElement.scrollWidth,
            };
        },
    };
}

// The drawing's states, one line each with the cells named by their creation
// order, and what is wrong with the addresses.
export function named_states(snapshots) {
    const names = new Map();
    const problems = [];
    const states = snapshots.map((s) => {
        const cells = new Map();
        for (const cell of s.drawn.cells) {
            if (!/^0x[0-9a-f]+$/.test(cell.address)) {
                problems.push(`${s.position}: the address "${cell.address}" is not 0x and lower-case hex`);
            }
            if (!names.has(cell.address)) {
                names.set(cell.address, `c${names.size + 1}`);
            }
        }
        const name = (address) => (address === null ? null : (names.get(address) ?? address));
        for (const cell of [...s.drawn.cells].sort((a, b) => name(a.address).localeCompare(name(b.address)))) {
            cells.set(name(cell.address), { value: cell.value, next: name(cell.next) });
        }
        const refs = Object.fromEntries(Object.entries(s.drawn.refs).map(([k, v]) => [k, name(v)]));
        return canonical(cells, refs);
    });
    return { states, problems };
}

// What a screen reader must hear of a drawn state: the chain from head, while
// head exists, then kelbo12's other references.
function words_for(drawn) {
    const cell = (address) => drawn.cells.find((c) => c.address === address);
    const said = (c) => `cell at ${c.address} (${c.value ?? 'value not set'}${c.next === 'unset' ? ', next not set' : ''})`;
    const target = (address) => {
        if (address === null) {
            return 'null';
        }
        const value = cell(address)?.value ?? null;
        return value === null ? `the cell at ${address}` : `the cell of ${value}`;
    };
    const words = [];
    if ('head' in drawn.refs) {
        const chain = ['head'];
        const seen = new Set();
        let at = drawn.refs.head;
        for (; typeof at === 'string' && at !== 'unset' && !seen.has(at) && cell(at) !== undefined; at = cell(at).next) {
            seen.add(at);
            chain.push(said(cell(at)));
        }
        chain.push(at === 'unset' ? 'not set' : at === null ? 'null' : `back to ${target(at)}`);
        words.push(chain.join(' → '));
    }
    for (const [name, address] of Object.entries(drawn.refs)) {
        if (name !== 'head') {
            words.push(`${name} → ${target(address)}`);
        }
    }
    return words;
}

export async function check_steps(driver, { url, transcript, source_dir, axe_source, screenshots, prefix, every_road }) {
    const failures = [];
    const check = (condition, what) => {
        if (!condition) {
            failures.push(what);
        }
    };
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    const demo_text = readFileSync(join(source_dir, 'demo/kelbo12.cpp'), 'utf8');
    const attach_line = line_of(demo_text, '', 'head->next = new_cell;');
    // The lines of the helpers' bodies where the run takes a step: create_cell's and put_value's.
    const helper_lines = demo_text.split('\n').flatMap((text, i) => (/created|console::put\(c\./.test(text) ? [i + 1] : []));
    const reader = (method, ...args) =>
        driver.evaluate((m, a) => globalThis.kelbo12_steps_reader[m](...a), method, args);

    async function loaded_at(size, load) {
        await driver.set_size(size.width, size.height, size.phone);
        await load();
        await driver.evaluate(listen_in_page);
        await driver.evaluate(install_reader);
        await ended(size.name);
    }
    async function ended(what) {
        const deadline = Date.now() + 30000;
        while ((await driver.evaluate(() => document.getElementById('status').dataset.status ?? null)) === null) {
            if (Date.now() > deadline) {
                throw new Error(`${what}: the run did not end within 30 s`);
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        return reader('now');
    }
    async function axe(what) {
        const violations = await axe_violations_said(driver, axe_source);
        for (const violation of violations) {
            failures.push(`${what}: axe: ${violation}`);
        }
    }

    // Every step from the first, by Forward: the drawing's states must be the
    // script's, in its order; the terminal must show what has been written.
    async function walk_all(what) {
        await driver.click('#step-first');
        const first = await reader('now');
        const total = Number(/of (\d+)$/.exec(first.position)?.[1]);
        check(first.position === `step 1 of ${total}` && total > 1, `${what}: the first step reads "${first.position}"`);
        const all = [first, ...(await reader('walk', 'step-forward', total - 1))];
        all.forEach((s, i) => {
            check(s.position === `step ${i + 1} of ${total}`, `${what}: step ${i + 1} reads "${s.position}"`);
            for (const problem of s.drawn.problems) {
                failures.push(`${what}, ${s.position}: ${problem}`);
            }
            // Each line written on its rows, a line longer than the terminal's columns wrapped at its last column.
            const lines = s.narration === '' ? [] : s.narration.replace(/\n$/, '').split('\n');
            const rows = lines.map((line) => Array.from({ length: Math.max(1, Math.ceil(line.length / s.columns)) }, (_, k) => line.slice(k * s.columns, (k + 1) * s.columns)));
            const wrapped = rows.flatMap((pieces) => pieces.map((_, k) => k > 0)).flatMap((continues, i) => (continues ? [i] : []));
            check(
                same(s.rows, rows.flat()) && same(s.wrapped, wrapped),
                `${what}, ${s.position}: the terminal's rows (${s.columns} columns, ${JSON.stringify(s.wrapped)} wrapped) are not what was written: ${JSON.stringify(s.rows)}`,
            );
            const words = words_for(s.drawn);
            check(
                words.every((part) => s.drawing_words.includes(part)),
                `${what}, ${s.position}: the drawing's words "${s.drawing_words}" do not say ${words.join('; ')}`,
            );
            check(s.words !== '', `${what}, ${s.position}: the step is not said in words`);
            check((s.status !== null) === (i === total - 1), `${what}, ${s.position}: the status reads "${s.status_text}"`);
            if (i > 0) {
                check_marks(all[i - 1], s, `${what}, ${s.position}`);
            }
            // The terminal marks what this step wrote, and nothing that an earlier step did.
            const own = i > 0 && s.narration.startsWith(all[i - 1].narration) ? s.narration.slice(all[i - 1].narration.length) : null;
            check(
                own === null || s.terminal_marked === own.replaceAll('\n', ''),
                `${what}, ${s.position}: the terminal marks ${JSON.stringify(s.terminal_marked)}, not the step's ${JSON.stringify(own)}`,
            );
            // The words for screen readers say the change that is drawn, and the calling line of a helper's step.
            check(
                (s.drawn.marked.length === 1) === s.drawing_words.includes('; changed: ') &&
                    (s.caller === null || s.drawing_words.includes(`, called from line ${s.caller}; `)),
                `${what}, ${s.position}: the drawing's words "${s.drawing_words}" do not say its change or its call`,
            );
            // A step inside a helper marks the script's line that called it too, and quotes its own line, naming the call.
            const in_helper = s.marked !== null && helper_lines.includes(Number(s.marked));
            const helper_said = new RegExp(`^line ${s.marked}, in (create_cell|put_value), called from line ${s.caller}: `);
            check(
                in_helper === (s.caller !== null) && (s.caller === null || helper_said.test(s.words)) && (s.marked === null || s.words.startsWith(`line ${s.marked}`)),
                `${what}, ${s.position}: on line ${s.marked}, the caller's mark is on ${s.caller} ("${s.words}")`,
            );
            // A running helper's frame is never drawn as ended, nor kelbo12's while it runs.
            const ended = s.drawn.frames.filter((f) => f.ended).map((f) => f.name);
            check(
                s.marked === null || ended.length === 0,
                `${what}, ${s.position}: in the script, the drawing shows the frames of ${ended.join(', ')} as ended`,
            );
        });
        return all;
    }

    // Whatever the drawing shows changed from the step before is marked so, and at most one thing is marked.
    function check_marks(before, after, what) {
        const was = new Map(before.drawn.cells.map((c) => [c.address, c]));
        const differences = [];
        for (const cell of after.drawn.cells) {
            const old = was.get(cell.address);
            if (old === undefined) {
                differences.push(`cell ${cell.address}`);
            } else if (old.value !== cell.value) {
                differences.push(`value of ${cell.address}`);
            } else if (old.next !== cell.next) {
                differences.push(`next of ${cell.address}`);
            }
        }
        for (const [name, target] of Object.entries(after.drawn.refs)) {
            if (name in before.drawn.refs && before.drawn.refs[name] !== target) {
                differences.push(name);
            }
        }
        const marked = after.drawn.marked;
        check(
            differences.every((d) => marked.includes(d)) && marked.length <= 1,
            `${what}: the drawing changed ${JSON.stringify(differences)} but marks ${JSON.stringify(marked)} ("${after.words}")`,
        );
    }

    function check_normal_steps(all, what) {
        const { states, problems } = named_states(all);
        failures.push(...problems.map((p) => `${what}: ${p}`));
        const drawn = deduplicated(states);
        check(
            same(drawn, script_states),
            `${what}: the drawing goes through\n  ${drawn.join('\n  ')}\nnot the script's states\n  ${script_states.join('\n  ')}`,
        );
        all.forEach((s, i) => {
            check(transcript.startsWith(s.narration), `${what}, ${s.position}: the terminal shows more than the transcript`);
            check(i === 0 || s.narration.startsWith(all[i - 1].narration), `${what}, ${s.position}: the terminal lost text`);
        });
        const last = all[all.length - 1];
        check(last.narration === transcript, `${what}: at the last step the terminal does not show the whole transcript`);
        check(last.status === '0' && last.status_text.includes('Exit status 0'), `${what}: the last step's status: ${last.status_text}`);
        const said = `line ${attach_line}: head->next = new_cell; the next of the cell of 14 now refers to the cell of 21.`;
        check(all.some((s) => s.words === said), `${what}: no step says "${said}"`);
        for (const outside of ['start-up', 'shutdown']) {
            check(
                all.some((s) => s.words.includes(outside) && /^[\w/.-]+, line \d+, outside the script: /.test(s.words)),
                `${what}: no step outside the script says so and names the ${outside} with its file and line`,
            );
        }
        // No reference before its declaration: the first step, the run frame's, draws none, and each comes at its line.
        check(Object.keys(all[0].drawn.refs).length === 0 && all[0].drawn.frames.some((f) => f.label.includes('not called yet')), `${what}: before kelbo12 is called the drawing shows ${JSON.stringify(all[0].drawn)}`);
        const declared = all.filter((s, i) => i > 0 && s.drawn.ref_names.length > all[i - 1].drawn.ref_names.length);
        check(
            same(declared.map((s) => [s.marked, s.drawn.ref_names]), [['43', ['head']], ['44', ['head', 'new_cell']], ['45', ['head', 'new_cell', 'current']]]),
            `${what}: the references appear at ${JSON.stringify(declared.map((s) => [s.marked, s.drawn.ref_names]))}`,
        );
        // A new cell's fields are not set until stored: line 24 stores its next, from not set to null, marked.
        const made = all.findIndex((s) => s.words.includes('the heap gives the first cell'));
        check(made >= 0 && same(all[made].drawn.cells.map((c) => [c.value, c.next]), [[null, 'unset']]), `${what}: the first cell is drawn ${JSON.stringify(all[made]?.drawn.cells)} when made`);
        const stores_24 = all.filter((s) => s.marked === '24');
        check(
            stores_24.length === 3 &&
                stores_24.every((s) => s.words.includes('now is null (it was not set)') && s.drawn.marked.length === 1 && s.drawn.marked[0].startsWith('next of ')),
            `${what}: line 24's steps say and mark ${JSON.stringify(stores_24.map((s) => [s.words, s.drawn.marked]))}`,
        );
        // Each condition is a step, with its outcome.
        const tested = all.filter((s) => / so (the walk|the condition)/.test(s.words)).map((s) => [s.marked, /goes on|holds/.test(s.words)]);
        check(
            same(tested, [['61', true], ['81', true], ['81', false], ['103', true], ['103', true], ['103', false]]),
            `${what}: the conditions' steps are ${JSON.stringify(tested)}`,
        );
        check(
            all.some((s) => s.words.endsWith(' the next of the cell of 21 is null, so the walk ends.')),
            `${what}: no step says that the walk ends where the next of the cell of 21 is null`,
        );
        // kelbo12's frame ends with its return, its references gone, its cells kept.
        const last_words = all.at(-1).drawing_words;
        check(
            Object.keys(all.at(-1).drawn.refs).length === 0 &&
                all.at(-1).drawn.frames.some((f) => f.name === 'kelbo12' && f.ended && f.label.includes('returned')) &&
                last_words.includes('kelbo12 has returned: its references are gone') &&
                last_words.includes('its 3 cells stay allocated until the process ends'),
            `${what}: at the last step the drawing shows ${JSON.stringify(all.at(-1).drawn.frames)} and says "${last_words}"`,
        );
        // A field's nine spaces, as the screen shows the words.
        check(
            all.some((s) => s.shown_words.includes('takes “         35”')),
            `${what}: no step shows the field of 35 with its nine spaces: ${JSON.stringify(all.filter((s) => s.words.includes('35”')).map((s) => s.shown_words))}`,
        );
    }

    // The earlier state, exactly, after the way back.
    function check_back(all, back, what) {
        back.forEach((s, i) => {
            const expected = all[all.length - 2 - i];
            check(same(s, expected), `${what}: back at ${expected.position}, the page shows ${JSON.stringify(s)}\nnot ${JSON.stringify(expected)}`);
        });
    }

    // The first steps that show 14 alone and 14 → 21, and the last, 14 → 35 → 21;
    // the third cell's step inside create_cell, called from line 90, once created
    // refers to it; and the insertion's store on line 96, its arrow marked.
    const normal_shots = (all) => {
        const { states } = named_states(all);
        const inside = all.findIndex((s) => s.words.startsWith('line 23, in create_cell, called from line 90: ') && s.words.includes('created is declared'));
        const insertion = all.findIndex((s) => s.marked === '96' && s.words.includes('now refers to'));
        check(inside >= 0 && all[inside].drawn.helper_refs.created !== undefined, 'no step inside create_cell, called from line 90, draws created');
        check(insertion >= 0 && all[insertion].drawn.marked.length === 1, 'the store on line 96 is not marked in the drawing');
        return [
            ['new-cell-not-set', all.findIndex((s) => s.words.includes('the heap gives the first cell'))],
            ['line-24', all.findIndex((s) => s.marked === '24')],
            ['14', states.indexOf(state_after(11))],
            ['14-21', states.indexOf(state_after(14))],
            ['14-35-21', all.length - 1],
            ['create-cell-from-line-90', inside],
            ['after-line-93', all.findIndex((s) => s.marked === '93')],
            ['insertion-line-96', insertion],
        ];
    };

    async function screenshots_of(all, size) {
        for (const [name, index] of normal_shots(all)) {
            await driver.click('#step-first');
            await reader('walk', 'step-forward', index);
            const shown = await reader('now');
            check(same(shown, all[index]), `${size.name}: going to ${all[index].position} for its screenshot shows another state`);
            if (size.phone) {
                // On a phone the drawing stands below the source: the shot shows the words, source and drawing.
                await driver.evaluate(() => document.querySelector('.drawing-frame').scrollIntoView({ block: 'end' }));
            }
            // WebKitGTK's screenshot may be of the frame before: two frames are drawn first.
            await reader('painted');
            await driver.screenshot(join(screenshots, `${prefix}${size.name}-${name}.png`));
        }
    }

    async function check_layout(size) {
        const layout = await reader('layout');
        const { source, drawing, terminal, viewport } = layout;
        check(layout.page_width <= viewport.w, `${size.name}: the page is ${layout.page_width} px wide`);
        const panels = { source, drawing, terminal };
        for (const [name, r] of Object.entries(panels)) {
            check(r.x >= 0 && r.x + r.w <= viewport.w + 0.5, `${size.name}: the ${name} is cut at the screen's sides (${JSON.stringify(r)})`);
        }
        const overlap = (a, b) => !(a.x + a.w <= b.x + 0.5 || b.x + b.w <= a.x + 0.5 || a.y + a.h <= b.y + 0.5 || b.y + b.h <= a.y + 0.5);
        check(!overlap(source, drawing) && !overlap(source, terminal) && !overlap(drawing, terminal), `${size.name}: the panels overlap: ${JSON.stringify(panels)}`);
        if (size.phone) {
            check(source.y + source.h <= drawing.y && drawing.y + drawing.h <= terminal.y, `${size.name}: the panels do not stand one above another`);
        } else {
            for (const [name, r] of Object.entries(panels)) {
                check(r.y >= 0 && r.y + r.h <= viewport.h + 0.5, `${size.name}: the ${name} is not in view with the others (${JSON.stringify(r)})`);
            }
        }
        layout.buttons.forEach((a, i) =>
            layout.buttons.slice(i + 1).forEach((b) => {
                if (overlap(a, b)) {
                    failures.push(`${size.name}: the controls ${a.id} and ${b.id} overlap`);
                }
            }),
        );
    }

    async function check_road(road, what) {
        const chosen = await reader('choose', road.option, road.refuse_report === true);
        if (!chosen) {
            failures.push(`${what}: the page offers no road ${road.option}`);
            return;
        }
        await driver.click('#run-again');
        const last = await ended(what);
        check(last.narration === road.stdout + road.stderr, `${what}: the terminal shows ${JSON.stringify(last.narration)}\nnot ${JSON.stringify(road.stdout + road.stderr)}`);
        check(last.status === '1' && last.status_text.includes('Exit status 1'), `${what}: the status reads "${last.status_text}"`);
        // Its status and its choice, longer than the normal run's, keep the three panels in view.
        await check_layout({ ...desktop, name: what });
        const all = await walk_all(what);
        check(same(all[all.length - 1], last), `${what}: the last step, walked to, is not what the page opened on`);
        const { states } = named_states(all);
        const drawn = deduplicated(states);
        check(drawn[drawn.length - 1] === road.state, `${what}: the drawing ends at ${drawn[drawn.length - 1]}, not ${road.state}`);
        check(same(drawn, road.states), `${what}: the drawing goes through ${drawn.join(' / ')}, not ${road.states.join(' / ')}`);
        // The first failure raised; on the PROGRAM_ERROR road, shutdown raises that after it.
        const raised = all.findIndex((s) => / is raised/.test(s.words));
        check(raised >= 0 && all[raised].words.includes(`${road.raised} is raised`), `${what}: no step says that ${road.raised} is raised`);
        const after = all.slice(raised + 1);
        const in_script = after.filter((s) => s.words.startsWith('line ') || s.marked !== null);
        check(in_script.length === 0, `${what}: after the raise, the run is still in the script: ${in_script.map((s) => s.words).join(' / ')}`);
        const line_end = after.filter((s) => /standard output (takes|refuses) a line end\.$/i.test(s.words)).map((s) => s.words);
        const line_end_expected = !road.begun ? [] : road.kind === 'PROGRAM_ERROR' ? ['refuses'] : ['takes'];
        check(
            same(line_end.map((w) => /takes|refuses/.exec(w)[0]), line_end_expected),
            `${what}: after the raise, the steps with the shutdown's line end are ${JSON.stringify(line_end)}`,
        );
        if (road.kind === 'PROGRAM_ERROR') {
            check(after.some((s) => s.words.includes('PROGRAM_ERROR is raised')), `${what}: no step says that shutdown raises PROGRAM_ERROR`);
        }
        const reported = after.some((s) => (road.refuse_report ? /standard error refuses/i : /standard error takes the report/i).test(s.words));
        check(reported, `${what}: no step after the raise shows the report ${road.refuse_report ? 'refused' : 'written'}`);
        // A check that the road makes find null says so, and what the reference really holds.
        if (road.kind === 'CONSTRAINT_ERROR') {
            const check_step = all[raised - 1];
            const held = /: (current|head) refers to (the cell of \d+), but the check is made to find null, so it fails/.exec(check_step.words);
            check(
                held !== null && check_step.words.includes('fail on purpose') && check_step.drawn.refs[held[1]] !== null,
                `${what}: the failing check says "${check_step.words}"`,
            );
            if (road.option === '[data-fault="null:1"]') {
                check(held?.[1] === 'current' && held[2] === 'the cell of 14', `${what}: check 1 says "${check_step.words}", not that current refers to the cell of 14`);
                await reader('walk', 'step-back', all.length - raised);
                await reader('painted');
                await driver.screenshot(join(screenshots, `${prefix}check-1-road-at-its-check.png`));
            }
        }
        // The heap's road at its report, for the eye.
        if (road.kind === 'STORAGE_ERROR' && road.option === '[data-fault="heap:3"]') {
            const report = all.findIndex((s) => /standard error takes the report/i.test(s.words));
            await reader('walk', 'step-back', all.length - 1 - report);
            await reader('painted');
            await driver.screenshot(join(screenshots, `${prefix}heap-road-report.png`));
        }
    }

    try {
        await loaded_at(desktop, () => driver.open(url));
        const opened = await reader('now');
        const all = await walk_all(desktop.name);
        check(same(all[all.length - 1], opened), `${desktop.name}: the page does not open at the last step`);
        check_normal_steps(all, desktop.name);
        failures.push(...(await check_arrows_apart(driver, desktop.name, '93')));
        for (const check_drawing of drawing_checks) {
            failures.push(...(await check_drawing(driver, desktop.name)));
        }
        check_back(all, await reader('walk', 'step-back', all.length - 1), `${desktop.name}, back`);
        await driver.click('#step-last');
        check(same(await reader('now'), all[all.length - 1]), `${desktop.name}: "Last" does not show the last step`);
        await driver.click('#step-first');
        check(same(await reader('now'), all[0]), `${desktop.name}: "First" does not show the first step`);
        // Play, then pause after two steps' time.
        await driver.click('#step-play');
        const playing = await driver.evaluate(() => document.getElementById('step-play').textContent);
        await new Promise((resolve) => setTimeout(resolve, 2600));
        await driver.click('#step-play');
        const paused = await reader('now');
        const at = Number(/^step (\d+)/.exec(paused.position)[1]);
        check(playing === 'Pause' && at >= 2 && at < all.length, `${desktop.name}: play then pause ends at ${paused.position} (the button read "${playing}")`);
        check(same(paused, all[at - 1]), `${desktop.name}: paused at ${paused.position}, the page shows another state`);
        await new Promise((resolve) => setTimeout(resolve, 1300));
        check(same(await reader('now'), paused), `${desktop.name}: paused, the steps go on`);
        // Where the reader asks for less motion, play goes slower (only Chromium's driver can ask it).
        if (driver.reduce_motion !== undefined) {
            const pace_when = async (reduce) => {
                await driver.reduce_motion(reduce);
                await driver.click('#step-play');
                const pace = await driver.evaluate(() => Number(document.getElementById('step-play').dataset.pace));
                await driver.click('#step-play');
                return pace;
            };
            const [usual, reduced] = [await pace_when(false), await pace_when(true)];
            await driver.reduce_motion(false);
            check(usual >= 1000 && reduced > usual, `${desktop.name}: play steps every ${usual} ms, and every ${reduced} ms with reduced motion`);
        }
        // The arrow keys, Home and End step while the step view has the focus.
        await driver.evaluate(() => document.getElementById('source').focus());
        for (const [key, index] of [['ArrowRight', at], ['ArrowRight', at + 1], ['ArrowLeft', at], ['End', all.length - 1], ['Home', 0]]) {
            await driver.press(key, false);
            const shown = await reader('now');
            check(same(shown, all[index]), `${desktop.name}: ${key} in the step view shows ${shown.position}, not ${all[index].position}`);
        }
        await axe(`${desktop.name}, ${all[0].position}`);
        await screenshots_of(all, desktop);
        await check_layout(desktop);
        await axe(`${desktop.name}, a middle step`);

        await check_play_to_the_end(driver, all, { check, reader, same, what: desktop.name });
        // A narrow window, not a phone: a phone's touch and pixel ratio would have Chromium load the page anew.
        await check_layout_anew_at_the_first_step(driver, { check, reader, what: desktop.name, wide: desktop, narrow: { ...phone, phone: false } });
        await check_road_menu(driver, { check, what: desktop.name });

        // One road of each kind, each ending where a line had begun, or every road.
        const one_of_each = [
            'the heap refuses cell 3',
            'standard output refuses write 6',
            "standard output refuses write 18 and the shutdown's line end",
            'check 1 (line 81) finds null',
            'check 4 (line 96) finds null',
            'the heap refuses cell 3 and standard error the report',
        ];
        const roads = roads_of(transcript, source_dir);
        const picked = every_road ? roads : one_of_each.map((name) => roads.find((r) => r.name === name));
        for (const road of picked) {
            await check_road(road, `${desktop.name}, ${road.name}`);
        }
        if (!every_road) {
            await axe(`${desktop.name}, ${picked[picked.length - 1].name}`);
        }
        await driver.evaluate(() => {
            document.getElementById('road').value = '0';
            document.getElementById('refuse-report').checked = false;
        });
        for (const problem of await driver.evaluate(heard_in_page)) {
            failures.push(`${desktop.name}: ${problem}`);
        }

        if (!every_road) {
            // Opened anew: a reload would land on the step that the address now names.
            await loaded_at(phone, () => driver.open(url));
            const narrow = await walk_all(phone.name);
            check_normal_steps(narrow, phone.name);
            failures.push(...terminal_faults(await driver.evaluate(terminal_in_page), transcript, false).map((f) => `${phone.name}, the last step: ${f}`));
            for (const check_drawing of drawing_checks) {
                failures.push(...(await check_drawing(driver, phone.name)));
            }
            check_back(narrow, await reader('walk', 'step-back', narrow.length - 1), `${phone.name}, back`);
            await screenshots_of(narrow, phone);
            await check_layout(phone);
            await axe(`${phone.name}, a middle step`);
            for (const problem of await driver.evaluate(heard_in_page)) {
                failures.push(`${phone.name}: ${problem}`);
            }
        }
    } catch (error) {
        failures.push(error.stack ?? error.message);
    }
    for (const problem of driver.problems()) {
        failures.push(problem);
    }
    return { failures };
}
