// The checks of kelbo12.html's faulty versions, in any browser, through a
// driver as page_checks.mjs describes it. Each version is chosen in the
// Program menu and run; the drawing is read back as steps_checks.mjs reads it,
// and held to what the row works out from the version's source: its last state
// with kelbo12 running, its cells lost or out of reach, its end, its terminal
// byte for byte; its source shown line for line. Its bug is marked, a wrong
// line first for some, then each line of its edit, which must be said right,
// and the version's lines must then stand beside the script's as its edit
// changes them, with its explanation. A hidden version must be named nowhere
// in the page, its address or its controls until it is given up, and its link
// must keep it so. Predict on the endless walk asks until the walk's state
// repeats, and no more.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { axe_violations_said, focused_in_page, heard_in_page, listen_in_page } from './page_checks.mjs';
import { install_reader } from './steps_checks.mjs';
import { line_of, rewind, second_walk } from './version_runs.mjs';

const desktop = { name: '1400x600', width: 1400, height: 600, phone: false };
const phone = { name: '390x844', width: 390, height: 844, phone: true };
const links = /(?<!\b(?:created|c)) now refers to|\bnow is null\b/;

// Each version's last state with kelbo12 running, cells by their values, worked
// out from its source: each cell's next, kelbo12's references, the cells that
// nothing refers to, and how the run ends.
const last_states = {
    // Line 97 reads head->next after line 96 made it the new cell.
    wrong_order: { cells: { 14: 35, 35: 35, 21: null }, refs: { head: 14, new_cell: 35, current: 35 }, apart: [21], status: 'stopped' },
    // The new cell keeps create_cell's null.
    rest_not_saved: { cells: { 14: 35, 21: null, 35: null }, refs: { head: 14, new_cell: 35, current: 35 }, apart: [21], status: '0' },
    // Only new_cell refers to the cell of 35, which refers to the cell of 21.
    never_linked: { cells: { 14: 21, 21: null, 35: 21 }, refs: { head: 14, new_cell: 35, current: 21 }, apart: [], unreached: [35], status: '0' },
    // head ends the first walk at the cell of 21.
    walk_moves_head: { cells: { 14: 21, 21: 35, 35: null }, refs: { head: 21, new_cell: 35, current: 35 }, apart: [14], status: '0' },
    // current passes the last cell to its null next, and line 83's check raises.
    walk_past_end: { cells: { 14: 21, 21: null }, refs: { head: 14, new_cell: 21, current: null }, apart: [], status: '1' },
};

// The version's lines that are its edit, from its parts: each line it
// writes, and for lines left out the line on either side of the gap.
function edit_lines(version) {
    let offset = 0;
    return version.edit.flatMap(({ line, was, becomes }) => {
        const first = line + offset;
        offset += becomes.length - was.length;
        return becomes.length === 0 ? [first - 1, first] : becomes.map((_, i) => first + i);
    });
}

// The rows of the version's lines beside the script's, made here from its
// parts: two lines the same before and after each, the edit's rows headed "edit".
function rows_beside(version, script, lines) {
    const said = (source, n) => `${String(n).padStart(3)} ${source[n - 1]}`;
    let offset = 0;
    return version.edit.flatMap(({ line, was, becomes }) => {
        const v = line + offset;
        offset += becomes.length - was.length;
        const same = (n, m) => [0, 1].filter((i) => n + i >= 1 && n + i <= script.length).map((i) => ['same', said(script, n + i), said(lines, m + i)]);
        const edit = Array.from({ length: Math.max(was.length, becomes.length) }, (_, i) => [
            'edit',
            i < was.length ? said(script, line + i) : '(none)',
            i < becomes.length ? said(lines, v + i) : '(left out)',
        ]);
        return [...same(line - 2, v - 2), ...edit, ...same(line + was.length, v + becomes.length)];
    });
}

// The terminal's rows for TEXT: each line cut at the terminal's width, COLUMNS.
function rows_of(text, columns) {
    const rows = text.split('\n').flatMap((line) => (line === '' ? [''] : line.match(new RegExp(`.{1,${columns}}`, 'g'))));
    while (rows.length > 0 && rows.at(-1) === '') {
        rows.pop();
    }
    return rows;
}

// In the page: the width that the Program menu's chosen name takes, and the
// room for it inside the menu, beside its arrow (some 20 pixels in each engine).
function menu_room_in_page() {
    const menu = document.getElementById('program');
    const style = getComputedStyle(menu);
    const context = document.createElement('canvas').getContext('2d');
    context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    return {
        text: Math.ceil(context.measureText(menu.selectedOptions[0].text).width),
        room: Math.floor(menu.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 20),
    };
}

// In the page: what the exercise shows.
function exercise_in_page() {
    const answer = document.getElementById('bug-answer');
    return {
        shown: !document.getElementById('exercise').hidden,
        said: document.getElementById('mark-said').textContent,
        tally: document.getElementById('bug-tally').textContent,
        answer: answer.hidden
            ? null
            : {
                  heading: answer.querySelector('h2')?.textContent ?? null,
                  rows: [...answer.querySelectorAll('tbody tr')].map((tr) => [...tr.cells].map((c) => c.textContent)),
                  why: answer.querySelector('p')?.textContent ?? null,
              },
        menu: document.getElementById('program').value,
        road_off: document.getElementById('road').disabled && document.getElementById('refuse-report').disabled,
        program_said: document.getElementById('program-said').textContent,
        source: [...document.querySelectorAll('#source .line')].map((line) => line.textContent.replace(/^ *\d+ /, '').replace(/\n$/, '')),
        cursor: Number(document.querySelector('#source .cursor')?.dataset.line ?? 0),
        apart: [...document.querySelectorAll('#drawing .cell.apart')].map((cell) => Number(cell.dataset.value)),
        layout: document.getElementById('drawing').dataset.layout,
        hash: location.hash,
    };
}

// In the page: every text and attribute, the address and the title, but the
// Program menu's list of versions (which offers each by its name) and the scripts.
function page_text_in_page() {
    const parts = [document.title, location.href];
    const walk = (node) => {
        for (const child of node.childNodes) {
            if (child.nodeType === Node.TEXT_NODE) {
                parts.push(child.textContent);
            } else if (child.nodeType === Node.ELEMENT_NODE && child.localName !== 'script') {
                if (child.localName === 'option' && child.parentElement.id === 'program' && !child.selected) {
                    continue;
                }
                parts.push(...[...child.attributes].map((a) => `${a.name}=${a.value}`));
                walk(child);
            }
        }
    };
    walk(document.documentElement);
    parts.push(...[...document.querySelectorAll('input, select')].map((control) => control.value));
    return parts.join('\n');
}

export async function check_find_the_bug(driver, { url, release, script, programs, axe_source, screenshots, prefix }) {
    const failures = [];
    const check = (condition, what) => {
        if (!condition) {
            failures.push(what);
        }
    };
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const reader = (method, ...args) => driver.evaluate((m, a) => globalThis.kelbo12_steps_reader[m](...a), method, args);
    const exercise = () => driver.evaluate(exercise_in_page);
    // The address follows the steps once they rest (web/step_address.js).
    const address = async () => {
        await pause(400);
        return (await exercise()).hash;
    };
    const said = (id) => driver.evaluate((i) => document.getElementById(i).textContent, id);
    const without_line = ({ line, ...shown }) => shown;
    // A page whose run never gives it back answers no driver: the wait fails on its own time.
    async function within(ms, what, promise) {
        let timer;
        const late = new Promise((resolve, reject) => {
            timer = setTimeout(() => reject(new Error(`${what}: the page did not answer within ${ms / 1000} s`)), ms);
        });
        try {
            return await Promise.race([promise, late]);
        } finally {
            clearTimeout(timer);
        }
    }

    async function ended(what) {
        const deadline = Date.now() + 30000;
        for (;;) {
            const status = await within(30000, what, driver.evaluate(() => document.getElementById('status')?.dataset.status ?? null));
            if (status !== null && status !== '') {
                return reader('now');
            }
            if (Date.now() > deadline) {
                throw new Error(`${what}: the run did not end within 30 s`);
            }
            await pause(50);
        }
    }
    async function opened(what) {
        await driver.evaluate(listen_in_page);
        await driver.evaluate(install_reader);
        return ended(what);
    }
    // A link opened anew; it may land on a step that is not the last, where no status is said.
    // The page left is marked, so that what is read is the new page's; its address settles
    // first, lest it write its own over the one opened.
    async function open_link(fragment, what) {
        await pause(400);
        await driver.evaluate(() => {
            globalThis.kelbo12_left = true;
        });
        await driver.open(`${url}#${fragment}`);
        await driver.reload();
        const deadline = Date.now() + 30000;
        while (await within(30000, what, driver.evaluate(() => globalThis.kelbo12_left === true))) {
            if (Date.now() > deadline) {
                throw new Error(`${what}: the page was not loaded again`);
            }
            await pause(50);
        }
        await driver.evaluate(listen_in_page);
        await driver.evaluate(install_reader);
        while ((await within(30000, what, driver.evaluate(() => document.getElementById('drawing').dataset.step ?? null))) === null) {
            if (Date.now() > deadline) {
                throw new Error(`${what}: the page never showed a step`);
            }
            await pause(50);
        }
        return reader('now');
    }
    async function axe(what) {
        failures.push(...(await axe_violations_said(driver, axe_source)).map((v) => `${what}: axe: ${v}`));
    }
    // A hidden run opens at its first step, where no status is said.
    async function shown_first(what) {
        const deadline = Date.now() + 30000;
        while ((await within(30000, what, driver.evaluate(() => document.getElementById('drawing').dataset.step ?? null))) !== '1') {
            if (Date.now() > deadline) {
                throw new Error(`${what}: the page never showed its first step`);
            }
            await pause(50);
        }
        return reader('settled');
    }
    // Chooses PROGRAM (a version's id, "hidden", or "" for the script) in the menu, and runs it.
    async function run_program(value, what) {
        await driver.evaluate((v) => {
            const menu = document.getElementById('program');
            menu.value = v;
            menu.dispatchEvent(new Event('change'));
            delete document.getElementById('status').dataset.status;
            delete document.getElementById('drawing').dataset.step;
        }, value);
        await within(30000, what, driver.click('#run-again'));
        return value === 'hidden' ? shown_first(what) : ended(what);
    }
    // The line cursor moved to LINE by Up and Down in the source, each press seen to move it.
    const cursor = () => driver.evaluate(() => Number(document.querySelector('#source .cursor')?.dataset.line ?? 0));
    async function press_and_see(key, from) {
        await driver.press(key, false);
        for (let k = 0; k < 50 && (await cursor()) === from; ++k) {
            await pause(20);
        }
        return cursor();
    }
    async function cursor_to(line) {
        await driver.evaluate(() => document.getElementById('source').focus());
        let at = await cursor();
        if (at === 0) {
            at = await press_and_see('ArrowDown', 0);
        }
        for (let k = 0; at !== line && k < 200; ++k) {
            at = await press_and_see(at < line ? 'ArrowDown' : 'ArrowUp', at);
        }
    }
    // The next step at LINE, by Enter on it in the source.
    async function jump_to(line) {
        await cursor_to(line);
        const before = (await reader('now')).position;
        await driver.press('Enter', false);
        for (let k = 0; k < 50 && (await reader('now')).position === before; ++k) {
            await pause(20);
        }
        return reader('now');
    }
    // LINE marked as the bug, the cursor put there by the keyboard and marked by M, or by a click and the button.
    async function mark(line, by_keyboard) {
        if (by_keyboard) {
            await cursor_to(line);
            await driver.press('M', false);
        } else {
            // In view and drawn before the click, the page having just grown by the answer.
            await driver.evaluate((n) => document.querySelector(`#source [data-line="${n}"]`).scrollIntoView({ block: 'center' }), line);
            await reader('painted');
            await driver.click(`#source [data-line="${line}"]`);
            await driver.click('#mark-bug');
        }
        return exercise();
    }
    // The last step at which kelbo12 runs, reached by Back from the last.
    async function last_running(what) {
        let shown = await reader('now');
        for (let k = 0; k < 12 && !shown.drawn.frames.some((f) => f.name === 'kelbo12' && !f.ended); ++k) {
            [shown] = await reader('walk', 'step-back', 1);
        }
        check(shown.drawn.frames.some((f) => f.name === 'kelbo12' && !f.ended), `${what}: no step near the end draws kelbo12 running`);
        return shown;
    }

    // The drawing at SHOWN, by the cells' values.
    function drawn_values(shown) {
        const value = (address) => (address === null ? null : (shown.drawn.cells.find((c) => c.address === address)?.value ?? `at ${address}`));
        return {
            cells: Object.fromEntries(shown.drawn.cells.map((c) => [c.value, value(c.next)])),
            refs: Object.fromEntries(shown.drawn.ref_names.map((name) => [name, value(shown.drawn.refs[name])])),
        };
    }

    async function check_last_state({ version, lines }, what, size) {
        const expected = last_states[version.id];
        const last = await last_running(what);
        const ex = await exercise();
        const { cells, refs } = drawn_values(last);
        check(same(cells, Object.fromEntries(Object.entries(expected.cells).map(([k, v]) => [k, v]))), `${what}: the cells are drawn ${JSON.stringify(cells)}, not ${JSON.stringify(expected.cells)}`);
        check(same(refs, expected.refs), `${what}: kelbo12's references are drawn ${JSON.stringify(refs)}, not ${JSON.stringify(expected.refs)}`);
        check(same(ex.apart, expected.apart), `${what}: the cells drawn apart are ${JSON.stringify(ex.apart)}, not ${JSON.stringify(expected.apart)}`);
        for (const value of expected.apart) {
            check(new RegExp(`apart, nothing refers to it: cell at 0x[0-9a-f]+ \\(${value}\\)`).test(last.drawing_words), `${what}: the drawing's words do not say that the cell of ${value} is lost: ${last.drawing_words}`);
        }
        for (const value of expected.unreached ?? []) {
            check(new RegExp(`not reachable from head: cell at 0x[0-9a-f]+ \\(${value}\\)`).test(last.drawing_words), `${what}: the drawing's words do not say that head does not reach the cell of ${value}: ${last.drawing_words}`);
        }
        check(last.drawn.problems.length === 0, `${what}: ${last.drawn.problems.join('; ')}`);
        check(ex.layout === (size.phone ? 'column' : 'row'), `${what}: the drawing is laid out as a ${ex.layout}`);
        if (version.id === 'wrong_order') {
            const walk = line_of({ path: 'the version', lines }, second_walk, 2);
            const words = `The page stopped the run after 1,000 records: the program itself would go on for ever, for the walk on line ${walk} came back to the cell of 35, which refers to itself, and a walk round a cycle never finds null.`;
            check(last.words === words, `${what}: the stopped run says "${last.words}"`);
            check(last.drawing_words.includes('→ back to the cell of 35'), `${what}: the drawing's words do not say that the list comes back to the cell of 35: ${last.drawing_words}`);
            check(/^Stopped by the page: the program itself would go on\.$/.test(last.status_text), `${what}: the status reads "${last.status_text}"`);
            // Its ends alone could lie on one point: the loop must stand clear of the cell, to be seen.
            const loops = await driver.evaluate(() =>
                [...document.querySelectorAll('#drawing .arrow')]
                    .filter((arrow) => arrow.dataset.from === arrow.dataset.to)
                    .map((arrow) => {
                        const loop = arrow.getBBox();
                        const body = document.querySelector(`#drawing .cell[data-address="${arrow.dataset.from}"] .body`).getBBox();
                        return { width: loop.width, height: loop.height, beyond: Math.max(loop.x + loop.width - body.x - body.width, body.y - loop.y, loop.y + loop.height - body.y - body.height) };
                    }),
            );
            check(
                loops.length === 1 && loops[0].width >= 16 && loops[0].height >= 16 && loops[0].beyond >= 12,
                `${what}: the cell of 35's reference to itself is drawn ${JSON.stringify(loops)}`,
            );
        }
        if (version.id === 'walk_past_end') {
            const read = line_of({ path: 'the version', lines }, '        put_value(*access_check(current));');
            check(last.words === `line ${read}: put_value(*access_check(current)); CONSTRAINT_ERROR is raised, and leaves everything up to the last-chance handler at once.`, `${what}: the raise says "${last.words}"`);
        }
        await driver.click('#step-last');
        const end = await reader('now');
        check(end.status === expected.status, `${what}: the run ends with status ${end.status} ("${end.status_text}"), not ${expected.status}`);
        return last;
    }

    async function check_terminal({ terminal }, what) {
        await driver.click('#step-last');
        const end = await reader('now');
        const columns = await driver.evaluate(() => globalThis.kelbo12_terminal.cols);
        check(end.narration === terminal, `${what}: the terminal shows\n${JSON.stringify(end.narration)}\nnot\n${JSON.stringify(terminal)}`);
        const rows = rows_of(terminal, columns);
        const first = end.rows.findIndex((row, i) => row !== rows[i]);
        check(
            first < 0 && end.rows.length === rows.length,
            `${what}: the terminal's rows differ from row ${first + 1} on: ${JSON.stringify(end.rows.slice(first, first + 3))}, not ${JSON.stringify(rows.slice(first, first + 3))}`,
        );
    }

    const tally = { found: 0, first: 0 };
    // A wrong line first where WRONG_FIRST, then each line of the edit; the answer read back.
    async function check_marks({ version, lines }, what, { wrong_first, by_keyboard }) {
        const edit = edit_lines(version);
        const before = await exercise();
        // A run that the page stopped asks for the line behind it; another asks nothing.
        const asked = version.id === 'wrong_order' ? 'The page stopped this run, which would go on for ever: which line makes it so? Mark it.' : '';
        check(before.shown && before.answer === null && before.said === asked, `${what}: before a mark the exercise shows ${JSON.stringify(before.answer)}, "${before.said}"`);
        if (wrong_first) {
            const wrong = Math.min(...edit) - 1;
            const shown = await mark(wrong, by_keyboard);
            check(
                shown.said === `Line ${wrong}, ${lines[wrong - 1].trim() || 'a blank line'}, is not part of the edit. Try another line, or give up.` && shown.answer === null,
                `${what}: line ${wrong} marked says "${shown.said}", the answer ${shown.answer === null ? 'hidden' : 'shown'}`,
            );
        }
        tally.found += 1;
        tally.first += wrong_first ? 0 : 1;
        for (const [k, line] of edit.entries()) {
            const shown = await mark(line, by_keyboard !== (k % 2 === 1));
            check(
                shown.said.startsWith(`Line ${line}, ${lines[line - 1].trim() || 'a blank line'}, is part of the edit: that is the bug, “${version.name}”.`),
                `${what}: line ${line} of the edit marked says "${shown.said}"`,
            );
            check(shown.tally === `Bugs found: ${tally.found} of ${programs.length}, ${tally.first} at the first try.`, `${what}: the tally reads "${shown.tally}" after line ${line}`);
            check(
                shown.answer?.heading === `The bug: ${version.name}` && shown.answer.why === version.explanation,
                `${what}: the answer after line ${line} is ${JSON.stringify(shown.answer)}`,
            );
            const rows = rows_beside(version, script, lines);
            check(same(shown.answer?.rows, rows), `${what}: the lines beside the script's are\n${JSON.stringify(shown.answer?.rows)}\nnot\n${JSON.stringify(rows)}`);
        }
    }

    async function check_version(program, size, options) {
        const { version, lines } = program;
        const what = `${size.name}, ${version.id}`;
        await run_program(version.id, what);
        const ex = await exercise();
        check(same(ex.source, lines), `${what}: the source shown is not the version's: ${JSON.stringify(ex.source.filter((l, i) => l !== lines[i]))}`);
        check(ex.road_off && ex.program_said.includes('the Road menu is for the program as written'), `${what}: the Road menu is ${ex.road_off ? 'off' : 'on'}, said "${ex.program_said}"`);
        const menu = await driver.evaluate(menu_room_in_page);
        check(menu.text <= menu.room, `${what}: the Program menu cuts the version's name: ${menu.text} pixels of text in ${menu.room}`);
        await check_terminal(program, what);
        await check_last_state(program, what, size);
        const hash = await address();
        check(hash.includes(`&program=${version.id}&road=normal&`), `${what}: the address reads ${hash}`);
        if (options.shot !== undefined) {
            await driver.click('#step-last');
            await reader('painted');
            await driver.screenshot(join(screenshots, `${prefix}${size.name}-${options.shot}.png`));
        }
        await check_marks(program, what, options);
    }

    // The name of the hidden version, its id, its file and its explanation are nowhere.
    async function check_hidden(program, what) {
        const text = await driver.evaluate(page_text_in_page);
        const { version } = program;
        for (const secret of [version.name, version.id, `versions/${version.id}/`, version.explanation.slice(0, 60)]) {
            check(!text.includes(secret), `${what}: the page gives "${secret}" away: …${text.slice(Math.max(0, text.indexOf(secret) - 200), text.indexOf(secret) + 100)}…`);
        }
    }
    const version_shown = (lines) => programs.find((p) => same(p.lines, lines));

    // Where a hidden run stands: its position said, the slider's reach, and the page's whole text.
    const hidden_at = async () => ({
        ...(await driver.evaluate(() => ({ position: document.getElementById('step-position').textContent, max: document.getElementById('step-slider').max }))),
        text: await driver.evaluate(page_text_in_page),
    });
    async function hidden_checks() {
        const what = `${desktop.name}, a hidden version`;
        await run_program('hidden', what);
        let ex = await exercise();
        const program = version_shown(ex.source);
        check(program !== undefined && ex.menu === 'hidden', `${what}: the source shown is no version's, or the menu reads ${ex.menu}`);
        if (program === undefined) {
            return;
        }
        // As a hidden road, it opens at its first step and says no total; the slider reaches the steps shown.
        const seen = [{ ...(await hidden_at()), step: 1, where: 'opened' }];
        await driver.click('#step-forward');
        await driver.click('#step-forward');
        seen.push({ ...(await hidden_at()), step: 3, where: 'two steps on' });
        const hash = await address();
        await check_hidden(program, what);
        const token = /&program=(hidden:[0-9a-z]{6})&road=normal&/.exec(hash)?.[1];
        check(token !== undefined, `${what}: the address reads ${hash}`);
        // A wrong line marked keeps it hidden.
        const wrong = Math.min(...edit_lines(program.version)) - 1;
        ex = await mark(wrong, false);
        check(/is not part of the edit/.test(ex.said), `${what}: line ${wrong} marked says "${ex.said}"`);
        await check_hidden(program, `${what}, a wrong line marked`);
        // A click on a line goes to its next step, as far as the slider then reaches.
        const marked_at = await hidden_at();
        seen.push({ ...marked_at, step: Number(marked_at.max), where: 'a wrong line marked' });
        // Its link opens the same version, still hidden.
        const linked = await open_link(`v=${release}&program=${token}&road=normal&step=3`, `${what}, its link`);
        ex = await exercise();
        check(same(ex.source, program.lines) && ex.menu === 'hidden', `${what}: its link opens ${ex.menu}`);
        seen.push({ ...(await hidden_at()), step: 3, where: 'opened by its link' });
        await check_hidden(program, `${what}, opened by its link`);
        const source_name = () => driver.evaluate(() => document.getElementById('source').getAttribute('aria-label'));
        const unnamed = await source_name();
        // Given up, it is named, its length and address too, and no bug is counted.
        const tally_before = ex.tally;
        await driver.click('#give-up');
        ex = await exercise();
        const edit = edit_lines(program.version);
        check(
            ex.said === `The bug, “${program.version.name}”, is at line${edit.length > 1 ? 's' : ''} ${edit.join(', ')}. What goes wrong follows.` &&
                ex.answer?.heading === `The bug: ${program.version.name}` &&
                ex.tally === tally_before,
            `${what}: given up, the page says "${ex.said}", shows ${JSON.stringify(ex.answer?.heading)}, the tally "${ex.tally}" (was "${tally_before}")`,
        );
        const named = await hidden_at();
        const total = Number(/^step 3 of (\d+)$/.exec(named.position)?.[1] ?? 0);
        check(total > 3 && named.max === String(total), `${what}: given up, the page shows "${named.position}", the slider reaching ${named.max}`);
        const named_hash = await address();
        check(named_hash.includes(`&program=${program.version.id}&road=normal&step=3`), `${what}: given up, the address reads ${named_hash}`);
        const source_named = await source_name();
        check(
            unnamed === "The source of a hidden version, the current step's line marked" &&
                source_named === `The source of the version “${program.version.name}”, the current step's line marked`,
            `${what}: the source is named "${unnamed}", then given up "${source_named}"`,
        );
        for (const { position, max, text, step, where } of seen) {
            check(position === `step ${step}` && max === String(step) && step < total, `${what}, ${where}: the page shows "${position}", the slider reaching ${max}`);
            for (const told of total > 3 ? [`of ${total}`, `${total} steps`, `max=${total}`] : []) {
                check(!text.includes(told), `${what}, ${where}: the page gives its length away: …${text.slice(Math.max(0, text.indexOf(told) - 200), text.indexOf(told) + 60)}…`);
            }
        }
        // The next run of a hidden version is another.
        await driver.evaluate(() => {
            delete document.getElementById('drawing').dataset.step;
        });
        await driver.click('#run-again');
        await shown_first(`${what}, run again`);
        const next = version_shown((await exercise()).source);
        check(next !== undefined && next !== program, `${what}: run again after giving up, the hidden version is ${next?.version.id ?? 'none'} again`);
        if (next !== undefined) {
            await check_hidden(next, `${what}, the next one`);
        }
    }

    // A link to a version's step opens that version at that step.
    async function link_checks(program) {
        const what = `${desktop.name}, a link to step 40 of ${program.version.id}`;
        await run_program(program.version.id, what);
        await driver.click('#step-first');
        const [walked] = (await reader('walk', 'step-forward', 39)).slice(-1);
        const shown = await open_link(`v=${release}&program=${program.version.id}&road=normal&step=40`, what);
        const ex = await exercise();
        check(same(without_line(shown), without_line(walked)) && ex.menu === program.version.id, `${what}: it opens ${shown.position} of ${ex.menu}: ${shown.words}`);
        await open_link(`v=${release}&program=no_such_version&step=2`, 'a link to no program');
        check(
            (await said('program-said')) === 'There is no program "no_such_version": the program as written is shown.' && (await exercise()).source[95] === script[95],
            `a link to no program says "${await said('program-said')}"`,
        );
    }

    // Predict over the endless walk: the questions of its turns until its state repeats, answered from the run itself.
    async function predict_checks(program) {
        const what = `${desktop.name}, Predict on ${program.version.id}`;
        const rewind_line = line_of({ path: 'the version', lines: program.lines }, rewind, 2);
        await driver.click('#step-first');
        const start = await jump_to(rewind_line);
        const plain = [start, ...(await reader('walk', 'step-forward', 40))];
        const asks = plain.map(
            (s, i) =>
                links.test(s.words) &&
                !plain.slice(1, i).some((t, j) => t.words === s.words && same(t.drawn, s.drawn) && same(plain[j].drawn, plain[i - 1].drawn)),
        );
        check(asks.filter(Boolean).length === 3, `${what}: the row expects ${asks.filter(Boolean).length} questions, not current = head and two turns`);
        await driver.evaluate(() => {
            const on = document.getElementById('predict');
            if (!on.checked) {
                on.click();
            }
        });
        await driver.click('#step-first');
        await jump_to(rewind_line);
        await driver.click('#step-back');
        await driver.click('#step-forward');
        let asked = 0;
        for (let i = 0; i < plain.length; ++i) {
            const question = await driver.evaluate(() => {
                const form = document.getElementById('question');
                return form.hidden ? null : { words: document.getElementById('question-words').textContent, owner: form.dataset.owner };
            });
            check((question !== null) === asks[i], `${what}: ${plain[i].position} (${plain[i].words}) ${question === null ? 'asks nothing' : `asks "${question.words}"`}`);
            if (question !== null) {
                asked += 1;
                const owner = question.owner;
                const target = owner in plain[i].drawn.refs ? plain[i].drawn.refs[owner] : plain[i].drawn.cells.find((c) => c.address === owner)?.next;
                await driver.evaluate((value) => {
                    document.querySelector(`#choices input[value="${value}"]`).checked = true;
                    document.getElementById('answer').click();
                }, target ?? 'null');
                const verdict = await said('predict-said');
                check(verdict.startsWith('Right:') && verdict.includes(plain[i].words), `${what}: answered from the run, ${plain[i].position} says "${verdict}"`);
            }
            if (i + 1 < plain.length) {
                await driver.click('#step-forward');
            }
        }
        check(asked === 3, `${what}: ${asked} questions asked`);
        await driver.evaluate(() => document.getElementById('predict').click());
    }

    // Predict, the jump and the slider read the version's own lines.
    async function own_lines_checks(program) {
        const { lines } = program;
        const what = `${desktop.name}, ${program.version.id}'s own lines`;
        const store = lines.indexOf('    head->next = new_cell;', 90) + 1;
        if (store === 0) {
            failures.push(`${what}: the version has no line head->next = new_cell; after line 90`);
            return;
        }
        await driver.click('#step-first');
        const at = await jump_to(store);
        check(at.words.startsWith(`line ${store}: head->next = new_cell; `) && at.marked === String(store), `${what}: the jump to line ${store} shows "${at.words}", marked ${at.marked}`);
        await driver.click('#step-back');
        await driver.click('#predict');
        await driver.click('#step-forward');
        const question = await said('question-words');
        check(question.startsWith(`Line ${store} runs next: head->next = new_cell; `), `${what}: Predict asks "${question}"`);
        await driver.click('#predict');
    }

    async function keyboard_walk(what, listed) {
        // The step's words link each term they use to the glossary: those links are in the Tab order too.
        const links = await driver.evaluate(() => document.querySelectorAll('#step-said a').length);
        const expected = [...listed.slice(0, -1), ...Array(links).fill('a.'), listed.at(-1)];
        await driver.evaluate(() => document.getElementById('run-again').focus());
        const walked = ['#run-again'];
        for (let i = 1; i < expected.length; ++i) {
            await driver.press('Tab', false);
            walked.push(await driver.evaluate(focused_in_page));
        }
        check(same(walked, expected), `${what}: Tab walks ${walked.join(' → ')}`);
    }

    async function print_checks(program) {
        await driver.evaluate(() => new Promise((resolve) => {
            const made = () => (document.getElementById('handout').dataset.states !== undefined ? resolve() : setTimeout(made, 20));
            made();
        }));
        const pdf = join(screenshots, `${prefix}worksheet.pdf`);
        await driver.pdf(pdf);
        const text = execFileSync('pdftotext', ['-raw', '-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' });
        // At 96 dots an inch, one pixel for each CSS pixel of the printed page.
        execFileSync('pdftoppm', ['-png', '-r', '96', '-f', '1', '-l', '1', '-singlefile', pdf, join(screenshots, `${prefix}worksheet-page-1`)]);
        const flat = text.replace(/\s+/g, ' ');
        check(flat.startsWith('Find the bug: a faulty version of kelbo12 '), `the worksheet begins "${flat.slice(0, 80)}"`);
        let from = 0;
        for (const [i, line] of program.lines.entries()) {
            const found = flat.indexOf(`${i + 1} ${line.trim()}`.replace(/\s+/g, ' ').trim(), from);
            check(found >= 0, `the worksheet does not hold line ${i + 1} of the version, "${line}", after the line before it`);
            from = found >= 0 ? found : from;
        }
        check(/State 1 of \d+, at step 1 of \d+/.test(flat.slice(from)), 'the worksheet holds no state of the run after the source');
        for (const answer of [program.version.name, program.version.explanation.slice(0, 50), program.version.id]) {
            check(!flat.includes(answer), `the worksheet gives the answer away: "${answer}"`);
        }
    }

    try {
        await driver.set_size(desktop.width, desktop.height, false);
        await driver.open(url);
        await opened(desktop.name);
        const menu = await driver.evaluate(() => [...document.querySelectorAll('#program option')].map((o) => [o.value, o.textContent]));
        check(
            same(menu, [['', 'the program as written'], ...programs.map((p) => [p.version.id, p.version.name]), ['hidden', 'a hidden version, picked at random']]),
            `the Program menu offers ${JSON.stringify(menu)}`,
        );
        const by_id = Object.fromEntries(programs.map((p) => [p.version.id, p]));
        const order = ['wrong_order', 'rest_not_saved', 'never_linked', 'walk_moves_head', 'walk_past_end'];
        check(same(Object.keys(by_id).sort(), [...order].sort()), `the row knows the versions ${order}, the page's are ${Object.keys(by_id)}`);
        for (const [i, id] of order.entries()) {
            const shot = id === 'wrong_order' ? 'wrong-order-stopped' : undefined;
            await check_version(by_id[id], desktop, { wrong_first: i % 2 === 0, by_keyboard: i % 3 !== 1, shot });
            if (id === 'wrong_order') {
                await keyboard_walk(`${desktop.name}, ${id}`, [
                    '#run-again', '#program', '#step-first', '#step-back', '#step-forward', '#step-last', '#step-play', '#play-speed', '#step-slider',
                    '#predict', '#link-step', '#save-drawing', '#mark-bug', '#give-up', '#source',
                ]);
                await predict_checks(by_id[id]);
            }
            if (id === 'rest_not_saved') {
                // The step at which the cell of 21 is lost, and the answer beside it.
                const lost_line = line_of({ path: id, lines: by_id[id].lines }, rewind, 2);
                await driver.click('#step-first');
                await jump_to(lost_line);
                const lost = await exercise();
                const [before] = await reader('walk', 'step-back', 1);
                const was = await exercise();
                check(same(lost.apart, [21]) && same(was.apart, []), `${desktop.name}, ${id}: the cell of 21 is drawn lost at line ${lost_line} (${lost.apart}) and before it (${was.apart}): ${before.words}`);
                await driver.click('#step-forward');
                await driver.evaluate(() => document.querySelector('.drawing-frame').scrollIntoView({ block: 'center' }));
                await reader('painted');
                await driver.screenshot(join(screenshots, `${prefix}${desktop.name}-cell-of-21-lost.png`));
                await driver.evaluate(() => document.getElementById('bug-answer').scrollIntoView({ block: 'start' }));
                await reader('painted');
                await driver.screenshot(join(screenshots, `${prefix}${desktop.name}-lines-beside.png`));
                await axe(`${desktop.name}, ${id}, the answer shown`);
                await own_lines_checks(by_id[id]);
            }
            if (id === 'walk_moves_head' && driver.pdf !== undefined) {
                await print_checks(by_id[id]);
            }
        }
        // The program as written again: the Road menu back on.
        await run_program('', `${desktop.name}, the program as written`);
        const script_shown = { ...(await exercise()), hash: await address() };
        check(
            !script_shown.shown && !script_shown.road_off && script_shown.program_said === '' && same(script_shown.source, script) && !script_shown.hash.includes('program='),
            `${desktop.name}: the program as written again shows ${JSON.stringify({ ...script_shown, source: undefined })}`,
        );
        await hidden_checks();
        await link_checks(by_id.never_linked);
        failures.push(...(await driver.evaluate(heard_in_page)).map((p) => `${desktop.name}: ${p}`));

        // On a phone's screen, at one device pixel per CSS pixel: the self-reference in the column.
        await driver.set_size(phone.width, phone.height, false);
        await open_link(`v=${release}&program=wrong_order`, phone.name);
        await ended(phone.name);
        await check_last_state(by_id.wrong_order, `${phone.name}, wrong_order`, phone);
        await driver.click('#step-last');
        await driver.evaluate(() => document.querySelector('.drawing-frame').scrollIntoView({ block: 'center' }));
        await reader('painted');
        await driver.screenshot(join(screenshots, `${prefix}${phone.name}-wrong-order-stopped.png`));
        // On a phone, its bug marked by touch where the driver can touch.
        await driver.set_size(phone.width, phone.height, true);
        await open_link(`v=${release}&program=wrong_order`, `${phone.name}, by touch`);
        await ended(`${phone.name}, by touch`);
        const touch = driver.tap ?? driver.click;
        const line = edit_lines(by_id.wrong_order.version)[0];
        await touch(`#source [data-line="${line}"]`);
        await touch('#mark-bug');
        const touched = await exercise();
        check(/is part of the edit/.test(touched.said) && touched.answer !== null, `${phone.name}: line ${line} marked by touch says "${touched.said}"`);
        await axe(`${phone.name}, wrong_order, the answer shown`);
        failures.push(...(await driver.evaluate(heard_in_page)).map((p) => `${phone.name}: ${p}`));
    } catch (error) {
        failures.push(error.stack ?? error.message);
    }
    failures.push(...driver.problems());
    return { failures };
}
