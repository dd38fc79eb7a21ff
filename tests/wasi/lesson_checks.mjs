// The checks of kelbo12.html as a lesson, in any browser, through a driver as
// page_checks.mjs describes it (and enter_frame, leave_frame; tap, pdf and
// media where the driver has them). Each road is first walked with Predict
// off: what each step shows then is what the checks hold the page to. With
// Predict on, a question must come exactly where predict_checks.mjs finds one
// due (a link that its line does not spell, a road's failure); while it is
// open, the page must show the step before, exactly; the right answer is read
// from the drawing of the step itself.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { axe_violations_said, focused_in_page, heard_in_page, listen_in_page } from './page_checks.mjs';
import { install_reader, named_states } from './steps_checks.mjs';
import {
    asked_in_page,
    check_failure_questions,
    check_hidden_road,
    failure_answer,
    install_predict_reader,
    question_faults,
    questions_due,
} from './predict_checks.mjs';
import { check_jump_to_last_line } from './jump_lines_checks.mjs';
import { check_links_to_write_roads } from './link_roads_checks.mjs';
import { legend_fault, legend_in_page, terminal_faults, terminal_in_page } from './fit_checks.mjs';
import { check_no_tally_unanswered } from './predict_tally_checks.mjs';
import { check_link_to_last_step } from './link_last_step_checks.mjs';
import { check_run_again_while_running } from './run_during_run_checks.mjs';
import { check_keys_in_controls } from './keys_in_controls_checks.mjs';
import { check_handout_heading } from './handout_heading_checks.mjs';
import { check_cursor_scroll } from './cursor_scroll_checks.mjs';

const desktop = { name: '1400x600', width: 1400, height: 600, phone: false };
const phone = { name: '390x844', width: 390, height: 844, phone: true };
const controls = [
    '#step-first', '#step-back', '#step-forward', '#step-last', '#step-play', '#play-speed', '#step-slider', '#predict', '#link-step',
    '#save-drawing',
];

const question_in_page = asked_in_page;

// The line that the source marks at this step: the step's own, or the one the run left the file from.
function marked_line_in_page() {
    return Number(document.querySelector('#source .current, #source .left')?.dataset.line ?? 0);
}

export async function check_lesson(driver, { url, parent_url, version, axe_source, screenshots, prefix }) {
    const failures = [];
    const check = (condition, what) => {
        if (!condition) {
            failures.push(what);
        }
    };
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    const reader = (method, ...args) => driver.evaluate((m, a) => globalThis.kelbo12_steps_reader[m](...a), method, args);
    const said = (id) => driver.evaluate((i) => document.getElementById(i).textContent, id);
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

    async function ended(what) {
        const deadline = Date.now() + 30000;
        while ((await driver.evaluate(() => document.getElementById('status')?.dataset.status ?? null)) === null) {
            if (Date.now() > deadline) {
                throw new Error(`${what}: the run did not end within 30 s`);
            }
            await pause(50);
        }
        return reader('now');
    }
    async function loaded(what) {
        await driver.evaluate(listen_in_page);
        await driver.evaluate(install_reader);
        await driver.evaluate(install_predict_reader);
        return ended(what);
    }
    // A new address in the same page is only a move within it, which the page's own rewrite of its
    // address, still waiting, may undo: the page is left first, and the address opened anew.
    // It opens on a step that may not be the last, where no status is said: it has landed once the
    // terminal shows the step drawn.
    async function open_at(fragment, what) {
        await driver.open('about:blank');
        await driver.open(`${url}#${fragment}`);
        await driver.evaluate(listen_in_page);
        await driver.evaluate(install_reader);
        await driver.evaluate(install_predict_reader);
        const deadline = Date.now() + 30000;
        while ((await driver.evaluate(() => document.getElementById('drawing').dataset.step ?? null)) === null) {
            if (Date.now() > deadline) {
                throw new Error(`${what}: the page never showed a step`);
            }
            await pause(50);
        }
        return reader('now');
    }
    async function axe(what) {
        const violations = await axe_violations_said(driver, axe_source);
        failures.push(...violations.map((v) => `${what}: axe: ${v}`));
    }
    async function heard(what) {
        failures.push(...(await driver.evaluate(heard_in_page)).map((p) => `${what}: ${p}`));
    }

    // Every step of the road shown, from the first, with Predict off.
    async function walk_plainly() {
        await driver.evaluate(() => {
            document.getElementById('predict').checked = false;
            document.getElementById('predict').dispatchEvent(new Event('change'));
        });
        await driver.click('#step-first');
        const first = { ...(await reader('now')), line: await driver.evaluate(marked_line_in_page) };
        const total = Number(/of (\d+)$/.exec(first.position)[1]);
        const all = [first];
        for (let i = 1; i < total; ++i) {
            await driver.click('#step-forward');
            all.push(await reader('now'));
            all[i].line = await driver.evaluate(marked_line_in_page);
        }
        return all;
    }
    const without_line = ({ line, ...shown }) => shown;
    // What differs between two steps shown, said briefly.
    const differs = (a, b) =>
        Object.keys(b)
            .filter((key) => !same(a[key], b[key]))
            .map((key) => `${key}: ${JSON.stringify(a[key]).slice(0, 300)} where ${JSON.stringify(b[key]).slice(0, 300)} was expected`)
            .join('; ');
    let source_lines = [];
    const position_of = (shown) => Number(/^step (\d+)/.exec(shown.position)[1]) - 1;

    // The answer that the drawing of STEP gives to a question about OWNER.
    function answer_in(step, owner) {
        const target = owner in step.drawn.refs ? step.drawn.refs[owner] : step.drawn.cells.find((c) => c.address === owner)?.next;
        return target === null ? 'null' : target;
    }

    // Steps from the first to the last by Forward with Predict on, answering
    // each question right, but for the WRONG-th, by the keyboard or a click.
    async function predict_road(plain, what, { wrong = -1, click = false } = {}) {
        await driver.click('#step-first');
        await driver.evaluate(() => {
            const on = document.getElementById('predict');
            if (!on.checked) {
                on.click();
            }
        });
        const due = questions_due(plain, source_lines);
        let asked = 0;
        let right = 0;
        for (let i = 1; i < plain.length; ++i) {
            await driver.click('#step-forward');
            const question = await driver.evaluate(question_in_page);
            check(
                (question !== null) === (due[i] !== null),
                `${what}: stepping onto ${plain[i].position} (${plain[i].words}) ${question === null ? 'asks nothing' : `asks "${question?.words}"`}`,
            );
            if (question === null) {
                check(
                    same(without_line(await reader('now')), without_line(plain[i])),
                    `${what}: with Predict on and no question, ${plain[i].position} is not shown as it is without`,
                );
                continue;
            }
            if (due[i] === null) {
                // Asked where nothing is due: left unanswered, and the step reached again without it.
                for (const id of ['#step-back', '#step-forward', '#step-forward']) {
                    await driver.click(id);
                }
                continue;
            }
            const open = await reader('now');
            check(
                same(without_line(open), without_line(plain[i - 1])),
                `${what}: while the question for ${plain[i].position} is open, the page shows ${JSON.stringify(open)}\nnot the step before ${JSON.stringify(plain[i - 1])}`,
            );
            check(question.focus_on_choice, `${what}: the question for ${plain[i].position} does not take the focus to its choices`);
            for (const fault of question_faults(question, plain[i - 1], due[i])) {
                failures.push(`${what}, ${plain[i].position}: ${fault}`);
            }
            const failure = due[i] !== 'link';
            const answer = failure ? failure_answer(due[i]) : answer_in(plain[i], question.owner);
            if (!failure) {
                // The question names the line of the step it asks about, as the source marks it, and quotes that line.
                const quoted = await driver.evaluate((n) => document.querySelector(`#source [data-line="${n}"]`)?.textContent.replace(/^ *\d+ /, '').trim(), plain[i].line);
                check(
                    question.words.startsWith(`Line ${plain[i].line} runs next: ${quoted} `),
                    `${what}: the question for ${plain[i].position}, on line ${plain[i].line}, reads "${question.words}"`,
                );
                const cells = plain[i - 1].drawn.cells.map((c) => c.address);
                check(
                    same(question.choices, [...cells, 'null']),
                    `${what}: the choices for ${plain[i].position} are ${question.choices}, not the drawing's cells ${cells} and null`,
                );
            }
            const chosen = asked === wrong ? question.choices.find((c) => c !== answer) : answer;
            if (click && chosen !== 'null' && question.owner !== '' && asked % 3 === 1) {
                await driver.click(`#drawing .cell[data-address="${chosen}"] .body`);
            } else {
                // The focus is on the first choice, none chosen: Space chooses it, and the arrows move on.
                await driver.press('Space', false);
                for (let k = 0; k < question.choices.length && (await driver.evaluate(question_in_page)).checked !== chosen; ++k) {
                    await driver.press('ArrowDown', false);
                }
                await driver.press('Enter', false);
            }
            asked += 1;
            right += chosen === answer ? 1 : 0;
            const shown = await reader('now');
            const verdict = await said('predict-said');
            check(
                same(without_line(shown), without_line(plain[i])),
                `${what}: answered, ${plain[i].position} is not shown: ${shown.position}`,
            );
            const expected = chosen === answer ? 'Right:' : 'Not this time';
            check(
                verdict.startsWith(expected) && verdict.includes(plain[i].words),
                `${what}: answered ${chosen} for ${plain[i].position}, the page says "${verdict}", not ${expected} with "${plain[i].words}"`,
            );
            if (failure) {
                check(/ Why: /.test(verdict), `${what}: after the failure question the page does not say why: "${verdict}"`);
            }
        }
        return { asked, right };
    }

    async function predict_checks(plain) {
        const due = questions_due(plain, source_lines);
        const links_of_run = due.filter((kind) => kind === 'link').length;
        // The stores whose line spells them (lines 24, 43 to 45, 56 and 68) are drawn as links, and asked nothing.
        const spelled = plain.flatMap((s, i) => (due[i] === null && s.drawn.marked.some((m) => m.startsWith('next of ') || s.drawn.ref_names.includes(m)) ? [s.line] : []));
        check(
            [24, 43, 44, 45, 56, 68].every((line) => spelled.includes(line)),
            `${desktop.name}: the links drawn but not due are at lines ${[...new Set(spelled)]}, not the stores of nullptr`,
        );
        const all_right = await predict_road(plain, `${desktop.name}, the normal run predicted`, { click: true });
        const end = await said('predict-said');
        check(
            all_right.asked === links_of_run && end.includes(`The end of the road: ${links_of_run} of ${links_of_run} predictions right.`),
            `${desktop.name}: all ${links_of_run} links predicted, the page ends with "${end}" (${all_right.asked} asked)`,
        );
        // Asked once for each run: none again after First, Back, Last or Play.
        const first_asked = due.indexOf('link');
        await driver.evaluate((value) => {
            const slider = document.getElementById('step-slider');
            slider.value = String(value);
            slider.dispatchEvent(new Event('input'));
        }, first_asked);
        for (const id of ['#step-forward', '#step-back', '#step-forward']) {
            await driver.click(id);
        }
        check(
            (await driver.evaluate(question_in_page)) === null && (await reader('now')).position === plain[first_asked].position,
            `${desktop.name}: a step asked once is asked again`,
        );
        await driver.click('#step-last');
        await driver.click('#step-first');
        await driver.click('#step-play');
        await pause(1500);
        await driver.click('#step-play');
        check((await driver.evaluate(question_in_page)) === null, `${desktop.name}: Play asks`);
        // Run again starts anew: one answer wrong on purpose, and the tally says so.
        await run_again();
        check((await said('predict-said')) === '', `${desktop.name}: after Run again the tally is still said`);
        const one_wrong = await predict_road(plain, `${desktop.name}, one wrong`, { wrong: 4 });
        const tally = await said('predict-said');
        const expected = `The end of the road: ${one_wrong.right} of ${one_wrong.asked} predictions right.`;
        check(
            one_wrong.asked > 4 && tally.includes(expected),
            `${desktop.name}: one wrong, the page ends with "${tally}", not "${expected}"`,
        );
        // Anew again: a question asked (head->next = new_cell, reached by the slider, which does
        // not ask), for the keyboard, axe and its screenshot.
        await run_again();
        const first_link = plain.findIndex((s) => s.words.includes('head->next = new_cell;'));
        await driver.evaluate((value) => {
            const slider = document.getElementById('step-slider');
            slider.value = String(value);
            slider.dispatchEvent(new Event('input'));
        }, first_link);
        check((await driver.evaluate(question_in_page)) === null, `${desktop.name}: the slider asks`);
        await driver.click('#step-forward');
        await keyboard_walk(`${desktop.name}, a question open`, [...controls, 'input.', '#answer', '#source']);
        await axe(`${desktop.name}, a question open`);
        await reader('painted');
        await driver.screenshot(join(screenshots, `${prefix}${desktop.name}-question.png`));
        // Back from the open question leaves it unanswered, and the step is not asked again.
        await driver.click('#step-back');
        check((await driver.evaluate(question_in_page)) === null, `${desktop.name}: Back leaves the question open`);
        await driver.click('#step-forward');
        await driver.click('#step-forward');
        check(
            (await driver.evaluate(question_in_page)) === null && same(without_line(await reader('now')), without_line(plain[first_link])),
            `${desktop.name}: the step whose question was left is asked again`,
        );
    }
    async function run_again() {
        await driver.evaluate(() => delete document.getElementById('status').dataset.status);
        await driver.click('#run-again');
        await ended(`${desktop.name}, run again`);
    }

    async function failure_road_checks() {
        await driver.evaluate(() => {
            document.getElementById('road').value = document.querySelector('#road option[data-fault="null:4"]').value;
        });
        await run_again();
        const plain = await walk_plainly();
        const road = await predict_road(plain, `${desktop.name}, check 4 (line 96) finds null, predicted`);
        const end = await said('predict-said');
        check(
            road.asked > 0 && end.includes(`The end of the road: ${road.right} of ${road.asked} predictions right.`),
            `${desktop.name}: the failure road predicted ends with "${end}"`,
        );
        const lesson = { driver, reader, check, said, same, without_line, run_again, axe, screenshots, prefix, desktop, source_lines, pause, open_at };
        await check_hidden_road(lesson, plain);
        await check_failure_questions(lesson);
    }

    // Links: to a step on a failure road, from this version and another, and ones that name nothing.
    async function link_checks() {
        const fragment = `v=${version}&road=heap:3&step=20`;
        await open_at(fragment, 'a link to step 20 of the heap refusing cell 3');
        const plain = await walk_plainly();
        const opened = await open_at(fragment, 'a link to step 20 again');
        const chosen = await driver.evaluate(() => document.querySelector('#road option:checked').dataset.fault ?? null);
        check(
            chosen === 'heap:3' && same(without_line(opened), without_line(plain[19])),
            `${desktop.name}: the link ${fragment} opens ${opened.position} of road ${chosen}, not step 20 of heap:3: ${differs(without_line(opened), without_line(plain[19]))}`,
        );
        check((await said('lesson-note')) === '', `${desktop.name}: a link from this version says "${await said('lesson-note')}"`);
        // Stepping keeps the address current, and adds nothing to the history.
        const history_before = await driver.evaluate(() => history.length);
        await driver.click('#step-forward');
        await driver.click('#step-forward');
        await pause(500);
        const [hash, history_after] = await driver.evaluate(() => [location.hash, history.length]);
        check(
            hash === `#v=${version}&road=heap:3&step=22` && history_after === history_before,
            `${desktop.name}: two steps on, the address is ${hash} and the history ${history_before} → ${history_after}`,
        );
        // "Link to this step", copied or shown, and the link opens where it was made.
        await driver.click('#link-step');
        await pause(300);
        const link = await driver.evaluate(() => {
            const shown = document.getElementById('link-text');
            const note = document.getElementById('lesson-note').textContent;
            if (!shown.hidden) {
                return { link: shown.value, selected: shown.selectionEnd - shown.selectionStart === shown.value.length && document.activeElement === shown };
            }
            return { link: /copied: (\S+)$/.exec(note)?.[1] ?? note, selected: true };
        });
        check(
            link.link === `${url}#v=${version}&road=heap:3&step=22` && link.selected,
            `${desktop.name}: "Link to this step" gives ${JSON.stringify(link)}`,
        );
        const again = await open_at(link.link.slice(link.link.indexOf('#') + 1), 'the link made');
        check(same(without_line(again), without_line(plain[21])), `${desktop.name}: the link made opens ${again.position}, not step 22`);
        // Another road chosen but not yet run: the address still names the road shown.
        await driver.evaluate(() => {
            document.getElementById('road').value = document.querySelector('#road option[data-fault="null:4"]').value;
        });
        await driver.click('#step-forward');
        await pause(500);
        const unchanged = await driver.evaluate(() => location.hash);
        check(
            unchanged === `#v=${version}&road=heap:3&step=23`,
            `${desktop.name}: with another road chosen and not run, the address reads ${unchanged}`,
        );
        const cases = [
            { fragment: `v=0.9&road=heap:3&step=20`, step: 20, road: 'heap:3', note: /version 0\.9 of kelbo12, and this is .*: its steps may differ/ },
            { fragment: `v=${version}&road=heap:3&step=999`, step: plain.length, road: 'heap:3', note: /last step is shown/ },
            { fragment: `v=${version}&road=heap:99&step=3`, step: 'last', road: null, note: /no road "heap:99": the normal run is shown, at its last step/ },
            { fragment: `v=${version}&road=null:4&step=x3`, step: 'last', road: null, note: /no step "x3": the normal run is shown, at its last step/ },
        ];
        for (const c of cases) {
            const shown = await open_at(c.fragment, c.fragment);
            const [road, total] = await driver.evaluate(() => [
                document.querySelector('#road option:checked').dataset.fault ?? null,
                document.getElementById('step-position').textContent,
            ]);
            const last = Number(/of (\d+)$/.exec(total)[1]);
            const step = c.step === 'last' ? last : c.step;
            const note = await said('lesson-note');
            check(
                road === c.road && position_of(shown) === step - 1 && c.note.test(note),
                `${desktop.name}: ${c.fragment} opens ${shown.position} on road ${road}, saying "${note}"`,
            );
        }
        await check_links_to_write_roads(driver, { check, open_at, said, url, version, what: desktop.name });
    }

    // The jump to line 96 from the source, by the keyboard, wrapping round; and the slider.
    async function jump_checks(plain) {
        const at_96 = plain.flatMap((s, i) => (s.line === 96 ? [i] : []));
        check(at_96.length > 0, `${desktop.name}: no step of the normal run is at line 96`);
        await driver.click('#step-last');
        await driver.evaluate(() => document.getElementById('source').focus());
        await driver.press('ArrowDown', false);
        const cursor = () => driver.evaluate(() => Number(document.querySelector('#source .cursor')?.dataset.line ?? 0));
        const from = await cursor();
        check(
            from === plain[plain.length - 1].line,
            `${desktop.name}: the line cursor starts at line ${from}, not the last step's ${plain[plain.length - 1].line}`,
        );
        for (let k = 0; k < 40 && (await cursor()) > 96; ++k) {
            await driver.press('ArrowUp', false);
        }
        check(
            (await said('lesson-note')).startsWith('Line 96: '),
            `${desktop.name}: on line 96 the cursor says "${await said('lesson-note')}"`,
        );
        for (const [n, index] of [...at_96, at_96[0]].entries()) {
            await driver.press('Enter', false);
            const shown = await reader('now');
            check(
                same(without_line(shown), without_line(plain[index])),
                `${desktop.name}: Enter ${n + 1} on line 96 shows ${differs(shown, without_line(plain[index]))}`,
            );
            check(
                (await said('lesson-note')) === `Line 96: step ${index + 1} of ${plain.length}.`,
                `${desktop.name}: the jump says "${await said('lesson-note')}"`,
            );
        }
        // A click (or a touch) on the line goes there too.
        await driver.click('#step-first');
        await driver.click('#source [data-line="96"]');
        const clicked = await reader('now');
        check(
            same(without_line(clicked), without_line(plain[at_96[0]])),
            `${desktop.name}: a click on line 96 shows ${differs(clicked, without_line(plain[at_96[0]]))}`,
        );
        await driver.evaluate(() => document.getElementById('source').focus());
        await check_jump_to_last_line(driver, plain, { check, reader, said, same, without_line, what: desktop.name });
        // Line 1 is no step's.
        const lines = new Set(plain.map((s) => s.line));
        for (let k = 0; k < 120 && (await cursor()) > 1; ++k) {
            await driver.press('ArrowUp', false);
        }
        const before = await reader('now');
        await driver.press('Enter', false);
        check(!lines.has(1), `${desktop.name}: a step of the road is at line 1, which the check of a line no step reaches needs`);
        check(
            (await said('lesson-note')) === 'No step of this road is at line 1.' && same(await reader('now'), before),
            `${desktop.name}: Enter on line 1 says "${await said('lesson-note')}"`,
        );
        // A jump back while the terminal still takes a jump's writes: it shows what was written by then.
        await driver.evaluate(() => {
            document.getElementById('step-first').click();
            document.getElementById('step-last').click();
            document.getElementById('step-first').click();
        });
        const quick = await reader('now');
        check(
            same(without_line(quick), without_line(plain[0])),
            `${desktop.name}: First, Last and First at once show ${differs(quick, without_line(plain[0]))}`,
        );
        // The slider: its arrow keys step, and it says where it is.
        await driver.click('#step-last');
        await driver.evaluate(() => document.getElementById('step-slider').focus());
        await driver.press('ArrowLeft', false);
        const back_one = await reader('now');
        const valuetext = await driver.evaluate(() => document.getElementById('step-slider').getAttribute('aria-valuetext'));
        check(
            same(without_line(back_one), without_line(plain[plain.length - 2])) && valuetext === `step ${plain.length - 1} of ${plain.length}, ${plain[plain.length - 2].words}`,
            `${desktop.name}: the slider's ArrowLeft shows ${differs(back_one, without_line(plain[plain.length - 2]))}, said "${valuetext}"`,
        );
        await driver.press('Home', false);
        check(same(without_line(await reader('now')), without_line(plain[0])), `${desktop.name}: the slider's Home does not show step 1`);
    }

    // Tab walks the step view's controls, the question's choices and answer among them when one is open.
    async function keyboard_walk(what, expected) {
        await driver.evaluate(() => {
            document.getElementById('step-view').insertAdjacentHTML('afterbegin', '<span id="walk-before" tabindex="0"></span>');
            document.getElementById('source').insertAdjacentHTML('afterend', '<span id="walk-after" tabindex="0"></span>');
            document.getElementById('walk-before').focus();
        });
        const walked = [];
        for (let i = 0; i <= expected.length; ++i) {
            await driver.press('Tab', false);
            walked.push(await driver.evaluate(focused_in_page));
        }
        const back = [];
        for (let i = 0; i <= expected.length; ++i) {
            await driver.press('Tab', true);
            back.push(await driver.evaluate(focused_in_page));
        }
        await driver.evaluate(() => ['walk-before', 'walk-after'].forEach((id) => document.getElementById(id).remove()));
        check(same(walked, [...expected, '#walk-after']), `${what}: Tab walks ${walked.join(' → ')}`);
        check(same(back, [...[...expected].reverse(), '#walk-before']), `${what}: Shift+Tab walks ${back.join(' → ')}`);
    }

    async function save_drawing_check(plain) {
        await driver.click('#step-last');
        const saved = await driver.evaluate(async () => {
            let blob;
            let name;
            const create = URL.createObjectURL;
            const click = HTMLAnchorElement.prototype.click;
            URL.createObjectURL = (b) => {
                blob = b;
                return create.call(URL, b);
            };
            HTMLAnchorElement.prototype.click = function () {
                name = this.download;
            };
            document.getElementById('save-drawing').click();
            URL.createObjectURL = create;
            HTMLAnchorElement.prototype.click = click;
            const text = await blob.text();
            const svg = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
            return {
                name,
                type: blob.type,
                root: svg.localName,
                title: svg.querySelector('title')?.textContent ?? null,
                desc: svg.querySelector('desc')?.textContent ?? null,
                styled: svg.querySelector('style') !== null,
                cells: [...svg.querySelectorAll('.cell')].map((c) => c.dataset.address),
                outside: /href="(?!#)|url\((?!#)/.test(text),
            };
        });
        const last = plain[plain.length - 1];
        check(
            saved.name === `kelbo12-step-${plain.length}.svg` && saved.type === 'image/svg+xml' && saved.root === 'svg',
            `${desktop.name}: "Save drawing" saves ${JSON.stringify(saved)}`,
        );
        check(
            saved.title?.includes(`step ${plain.length} of ${plain.length}`) && saved.desc?.includes(last.words) && saved.desc.includes(last.drawing_words),
            `${desktop.name}: the saved drawing's title "${saved.title}" and desc "${saved.desc}"`,
        );
        check(
            saved.styled && !saved.outside && same(saved.cells, last.drawn.cells.map((c) => c.address)),
            `${desktop.name}: the saved drawing is not whole on its own: ${JSON.stringify(saved)}`,
        );
    }

    // Printed: one drawing for each distinct state of the normal run, in order, each with its
    // step's line and words and what the terminal gained; and nothing of the controls.
    async function print_checks(plain) {
        const { states } = named_states(plain);
        const distinct = states.flatMap((s, i) => (i === 0 || s !== states[i - 1] ? [i] : []));
        await driver.evaluate(() => new Promise((resolve) => {
            const made = () => (document.getElementById('handout').dataset.states !== undefined ? resolve() : setTimeout(made, 20));
            made();
        }));
        await driver.media('print');
        const drawn = await driver.evaluate(() =>
            [...document.querySelectorAll('#handout svg')].filter((svg) => svg.getBoundingClientRect().width > 0).map((svg) => ({
                cells: [...svg.querySelectorAll('.cell')].map((c) => `${c.dataset.address}=${c.dataset.value}→${c.dataset.next}`).join(' '),
                refs: [...svg.querySelectorAll('.reference')].map((r) => `${r.dataset.name}=${r.dataset.target}`).join(' '),
            })),
        );
        await driver.media(null);
        const said_drawn = (d) => `${d.cells} | ${d.refs}`;
        const expected = distinct.map((i) => ({
            cells: plain[i].drawn.cells.map((c) => `${c.address}=${c.value ?? ''}→${c.next === 'unset' ? '' : (c.next ?? 'null')}`).join(' '),
            refs: [...Object.entries(plain[i].drawn.refs), ...Object.entries(plain[i].drawn.helper_refs)]
                .map(([name, target]) => `${name}=${target ?? 'null'}`)
                .join(' '),
        }));
        check(
            same(drawn, expected),
            `the handout's drawings are\n  ${drawn.map(said_drawn).join('\n  ')}\n` +
                `not the ${expected.length} distinct states\n  ${expected.map(said_drawn).join('\n  ')}`,
        );
        const pdf = join(screenshots, `${prefix}handout.pdf`);
        await driver.pdf(pdf);
        const text = execFileSync('pdftotext', ['-raw', '-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
        // At 96 dots an inch, one pixel for each CSS pixel of the printed page.
        execFileSync('pdftoppm', ['-png', '-r', '96', '-f', '1', '-l', '1', '-singlefile', pdf, join(screenshots, `${prefix}handout-page-1`)]);
        let from = 0;
        let terminal = '';
        distinct.forEach((i, k) => {
            const gained = plain[i].narration.slice(terminal.length).replace(/\s+/g, ' ').trim();
            terminal = plain[i].narration;
            const heading = `State ${k + 1} of ${distinct.length}, at step ${i + 1} of ${plain.length}`;
            for (const part of [heading, plain[i].words.replace(/\s+/g, ' '), gained]) {
                const found = text.indexOf(part, from);
                check(found >= 0, `the printed handout does not hold "${part}" after what comes before it (state ${k + 1})`);
                from = found >= 0 ? found + part.length : from;
            }
        });
        // The run's end, after its last distinct state: its step and words.
        const end = `The end, at step ${plain.length} of ${plain.length} ${plain.at(-1).words.replace(/\s+/g, ' ')}`;
        check(text.indexOf(end, from) >= 0, `the printed handout does not end with "${end}"`);
        for (const control of ['Run again', 'Forward', 'Predict', 'Link to this step', 'Save drawing', 'Road:', 'First']) {
            check(!text.includes(control), `the printed handout shows "${control}"`);
        }
    }

    // In a parent page's iframe: the step view alone, stepped there by the keyboard.
    async function embed_checks(transcript) {
        // Tall enough for the screenshot to show the iframe whole.
        await driver.set_size(desktop.width, 720, false);
        await driver.open(parent_url);
        await driver.enter_frame('iframe');
        await loaded('embedded');
        failures.push(...terminal_faults(await driver.evaluate(terminal_in_page), transcript, true).map((f) => `embedded: ${f}`));
        const view = await driver.evaluate(() => {
            const shown = (selector) => {
                const r = document.querySelector(selector).getBoundingClientRect();
                return r.width > 0 && r.height > 0 && r.x >= 0 && r.right <= innerWidth + 0.5;
            };
            return {
                shown: ['.step-controls', '#source', '.drawing-frame', '#terminal-frame'].filter((s) => !shown(s)),
                hidden: ['header', 'footer', '.controls', '#predict', '#link-step', '#save-drawing', '#step-words'].filter((s) => {
                    const r = document.querySelector(s).getBoundingClientRect();
                    return r.width > 1 && r.height > 1;
                }),
                width: document.documentElement.scrollWidth,
                height: document.documentElement.scrollHeight,
                size: [innerWidth, innerHeight],
            };
        });
        check(
            view.shown.length === 0 && view.hidden.length === 0 && view.width <= view.size[0] && view.height <= view.size[1],
            `embedded: not shown ${view.shown}, shown ${view.hidden}, ${view.width}x${view.height} px in ${view.size}`,
        );
        await axe('embedded');
        await reader('painted');
        await driver.leave_frame();
        await driver.screenshot(join(screenshots, `${prefix}embedded.png`));
        await driver.evaluate(() => document.getElementById('before-frame').focus());
        await driver.press('Tab', false);
        await driver.enter_frame('iframe');
        const focused = await driver.evaluate(focused_in_page);
        check(focused === '#step-first', `embedded: Tab from the parent page goes to ${focused}, not the first step control`);
        await driver.press('Enter', false);
        for (let i = 0; i < 3; ++i) {
            await driver.press('ArrowRight', false);
        }
        const stepped = await reader('now');
        check(stepped.position.startsWith('step 4 of '), `embedded: First and three ArrowRight show ${stepped.position}`);
        await pause(400);
        const hash = await driver.evaluate(() => location.hash);
        check(hash.startsWith('#embed&') && hash.endsWith('&step=4'), `embedded: the address reads ${hash}`);
        await heard('embedded');
        await driver.leave_frame();
    }

    // On a phone: the question for head->next = new_cell, reached by the slider, answered by touch.
    async function phone_question(plain) {
        await driver.set_size(phone.width, phone.height, true);
        await driver.open(url);
        await loaded(phone.name);
        await driver.click('#predict');
        const before = plain.findIndex((s) => s.words.includes('head->next = new_cell;')) - 1;
        await driver.evaluate((value) => {
            const slider = document.getElementById('step-slider');
            slider.value = String(value);
            slider.dispatchEvent(new Event('input'));
        }, before + 1);
        await driver.click('#step-forward');
        const question = await driver.evaluate(question_in_page);
        const answer = answer_in(plain[before + 1], question?.owner);
        check(
            question !== null && question.owner === plain[before].drawn.refs.head,
            `${phone.name}: the question for head->next = new_cell is ${JSON.stringify(question)}`,
        );
        await driver.evaluate(() => document.getElementById('question').scrollIntoView({ block: 'start' }));
        const legend = legend_fault(await driver.evaluate(legend_in_page), 2);
        check(legend === null, `${phone.name}: ${legend}`);
        await axe(`${phone.name}, a question open`);
        await reader('painted');
        await driver.screenshot(join(screenshots, `${prefix}${phone.name}-question.png`));
        // A touch, where the driver can touch, on the choice; then on Answer.
        const touch = driver.tap ?? driver.click;
        await touch(`#choices input[value="${answer}"]`);
        await touch('#answer');
        const verdict = await said('predict-said');
        check(
            verdict.startsWith('Right:') && verdict.includes(plain[before + 1].words),
            `${phone.name}: ${answer} by touch says "${verdict}"`,
        );
        await heard(phone.name);
    }

    try {
        await driver.set_size(desktop.width, desktop.height, false);
        await driver.open(url);
        await loaded(desktop.name);
        source_lines = await driver.evaluate(() => document.getElementById('kelbo12-source').textContent.replace(/^\n/, '').split('\n'));
        const plain = await walk_plainly();
        failures.push(...(await check_no_tally_unanswered(driver, desktop.name)));
        await keyboard_walk(`${desktop.name}, no question`, controls.concat('#source'));
        await predict_checks(plain);
        await driver.click('#step-first');
        await jump_checks(plain);
        failures.push(...(await check_cursor_scroll(driver, desktop.name)));
        await save_drawing_check(plain);
        if (driver.pdf !== undefined) {
            await print_checks(plain);
        }
        await failure_road_checks();
        failures.push(...(await check_run_again_while_running(driver, desktop.name)));
        failures.push(...(await check_handout_heading(driver, desktop.name)));
        failures.push(...(await check_keys_in_controls(driver, plain, desktop.name)));
        await heard(desktop.name);
        await link_checks();
        failures.push(...(await check_link_to_last_step(driver, { open_at, version }, desktop.name)));
        await heard(`${desktop.name}, links`);
        await embed_checks(plain.at(-1).narration);
        await phone_question(plain);
    } catch (error) {
        failures.push(error.stack ?? error.message);
    }
    failures.push(...driver.problems());
    return { failures };
}
