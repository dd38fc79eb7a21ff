// What Predict asks, and the hidden road, checked in a browser through the
// lesson's driver and helpers (lesson_checks.mjs hands them in). A road is
// first walked with Predict off; what each step shows then tells where a
// question is due: a link (a script's reference, or a next, drawn changed)
// whose line does not spell it (a store of nullptr) and whose drawing before
// has a cell to choose; and the first failure of each kind that the road
// makes, asked on the step before it, before any of its words are shown.
import { join } from 'node:path';

// What each failure's step says, walked plainly.
const failure_words = {
    heap: /STORAGE_ERROR is raised/,
    write: /standard output refuses/,
    check: /fail on purpose/,
    report: /standard error refuses/,
};
const nullptr_store = /=\s*nullptr\s*;\s*$/;

// In the page: a reader of Predict's question and of all that the page holds, as
// globalThis.kelbo12_predict_reader; it stays until the page is loaded again.
export function install_predict_reader() {
    // The question open, if one is, with its choices and where the focus is.
    function asked() {
        const form = document.getElementById('question');
        if (form.hidden) {
            return null;
        }
        const focused = document.activeElement;
        const radios = [...form.querySelectorAll('input[name="choice"]')];
        return {
            words: document.getElementById('question-words').textContent,
            owner: form.dataset.owner,
            choices: radios.map((radio) => radio.value),
            said: radios.map((radio) => radio.parentElement.textContent.trim()),
            checked: form.querySelector('input[name="choice"]:checked')?.value ?? null,
            focus_on_choice: focused !== null && focused.name === 'choice',
        };
    }
    // Of PARTS, those that a reader, or a look at the controls, could find: in
    // the address, the title, each text node, each attribute and each control's
    // value, hidden or not; not in the scripts, nor what LEFT_OUT selects; of a
    // menu, only in what it shows chosen.
    function found(parts, left_out = 'script') {
        const pieces = [document.title, location.href];
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
            const element = node.nodeType === Node.TEXT_NODE ? node.parentElement : node;
            if (element.closest(`script, option:not(:checked), ${left_out}`) !== null) {
                continue;
            }
            if (node.nodeType === Node.TEXT_NODE) {
                pieces.push(node.data);
            } else if (element.localName !== 'optgroup') {
                pieces.push(...[...element.attributes].map((a) => `${a.name}=${a.value}`));
                if (typeof element.value === 'string' && element.value !== '') {
                    pieces.push(`value=${element.value}`);
                }
            }
        }
        const text = pieces.join('\n');
        return parts.filter((part) => text.includes(part));
    }
    // COUNT steps by Forward, each question answered with its first choice:
    // what each shows, the question, and which of PARTS the page held, with
    // the question open and then with the step shown.
    async function forward(count, parts) {
        const reader = globalThis.kelbo12_steps_reader;
        const seen = [];
        for (let i = 0; i < count; ++i) {
            document.getElementById('step-forward').click();
            const question = asked();
            const held = question === null ? [] : found(parts);
            if (question !== null) {
                document.querySelector('#choices input').checked = true;
                document.getElementById('answer').click();
            }
            await reader.settled();
            seen.push({ shown: reader.snapshot(), question, held: [...held, ...found(parts)] });
        }
        return seen;
    }
    globalThis.kelbo12_predict_reader = { asked, found, forward };
}

export const asked_in_page = () => globalThis.kelbo12_predict_reader.asked();

// For each step of a road walked plainly: null, 'link', or the kind of failure due there.
export function questions_due(plain, source_lines, { failures = true } = {}) {
    const met = new Set();
    return plain.map((step, i) => {
        const kind = failures ? Object.keys(failure_words).find((k) => failure_words[k].test(step.words)) : undefined;
        if (kind !== undefined && !met.has(kind)) {
            met.add(kind);
            return kind;
        }
        const link = step.drawn.marked.some((mark) => step.drawn.ref_names.includes(mark) || mark.startsWith('next of '));
        const spelled = nullptr_store.test(source_lines[step.line - 1] ?? '');
        return i > 0 && link && !spelled && plain[i - 1].drawn.cells.length > 0 ? 'link' : null;
    });
}

// A question's own faults: one choice, one chosen for the learner, a cell named otherwise than the drawing before shows it.
export function question_faults(question, before, due) {
    const faults = [];
    if (question.choices.length < 2) {
        faults.push(`it has ${question.choices.length} choice`);
    }
    if (question.checked !== null) {
        faults.push(`"${question.checked}" is chosen before the learner chose`);
    }
    if (due === 'link') {
        const named = question.choices.map((value) => {
            const cell = before.drawn.cells.find((c) => c.address === value);
            return cell === undefined ? 'null' : cell.value === null ? `the cell at ${value}` : `the cell of ${cell.value}`;
        });
        if (JSON.stringify(named) !== JSON.stringify(question.said)) {
            faults.push(`its choices say ${question.said.join(' | ')}, not ${named.join(' | ')}`);
        }
    } else {
        const expected = due === 'report' ? ['on', 'out', 'lost'] : ['on', 'null', 'report'];
        if (JSON.stringify(question.choices) !== JSON.stringify(expected)) {
            faults.push(`the failure question offers ${question.choices}, not ${expected}`);
        }
        const report = due !== 'report' && /failure report on standard error.*exit status 1/.test(question.said[2]);
        if (!(/as if nothing/.test(question.said[0]) && (due === 'report' || (/null comes back/.test(question.said[1]) && report)))) {
            faults.push(`the failure question's choices say ${question.said.join(' | ')}`);
        }
    }
    return faults;
}

// The answer that a failure question's road gives: its report, or its report lost.
export const failure_answer = (due) => (due === 'report' ? 'lost' : 'report');

// The report that the road's plain walk shows on standard error.
export function report_of(plain) {
    const step = plain.find((s) => /standard error (takes|refuses) the report/.test(s.words));
    return /“([^”]+)”/.exec(step?.words ?? '')?.[1] ?? null;
}

// What the failure at INDEX does, which may be nowhere on the page while its question is open:
// its step's words, the raises after it, the report.
export function telling(plain, index) {
    const told = [plain[index].words, ...plain.slice(index).filter((s) => / is raised, /.test(s.words)).map((s) => s.words)];
    const report = report_of(plain);
    return [...told, ...(report === null ? [] : [report])];
}

// The roads of the failure questions besides the check's: the heap's, and a refused write whose report is lost too.
const failure_roads = [
    { option: '[data-fault="heap:3"]', refuse_report: false, name: 'the heap refuses cell 3', shot: 'heap-failure-question' },
    { option: '[data-refuse_from="6"]:not([data-refuse_through])', refuse_report: true, name: 'write 6 refused, and the report' },
];

// The road walked plainly, Predict off, from its first step by Forward, in the page at once.
async function walked_plainly(driver, reader) {
    await driver.evaluate(() => {
        const on = document.getElementById('predict');
        on.checked = false;
        on.dispatchEvent(new Event('change'));
        document.getElementById('step-first').click();
    });
    const first = await reader('now');
    const rest = await reader('walk', 'step-forward', Number(/of (\d+)$/.exec(first.position)[1]) - 1);
    return [first, ...rest].map((step) => ({ ...step, line: Number(step.marked ?? 0) }));
}

// Each failure question of a road, reached by the slider (which asks nothing) and one Forward.
export async function check_failure_questions(lesson) {
    const { driver, reader, check, said, same, without_line, run_again, axe, screenshots, prefix, desktop, source_lines } = lesson;
    for (const road of failure_roads) {
        const what = `${desktop.name}, ${road.name}`;
        await driver.evaluate(
            (option, refused) => {
                document.getElementById('road').value = document.querySelector(`#road option${option}`).value;
                document.getElementById('refuse-report').checked = refused;
            },
            road.option,
            road.refuse_report,
        );
        await run_again();
        const plain = await walked_plainly(driver, reader);
        const due = questions_due(plain, source_lines);
        const failures = due.flatMap((kind, i) => (kind !== null && kind !== 'link' ? [i] : []));
        const kinds = failures.map((i) => due[i]);
        check(
            same(kinds, road.refuse_report ? ['write', 'report'] : ['heap']),
            `${what}: the failures met are ${kinds}, read from ${failures.map((i) => plain[i].words).join(' / ')}`,
        );
        await driver.click('#predict');
        for (const index of failures) {
            await driver.evaluate((value) => {
                const slider = document.getElementById('step-slider');
                slider.value = String(value);
                slider.dispatchEvent(new Event('input'));
            }, index);
            await driver.click('#step-forward');
            const question = await driver.evaluate(asked_in_page);
            const shown = await reader('now');
            check(
                question !== null && same(without_line(shown), without_line(plain[index - 1])),
                `${what}: Forward onto ${plain[index].position} (${plain[index].words}) asks ${question?.words ?? 'nothing'}, showing ${shown.position}`,
            );
            if (question === null) {
                continue;
            }
            for (const fault of question_faults(question, plain[index - 1], due[index])) {
                check(false, `${what}, ${plain[index].position}: ${fault}`);
            }
            const early = await driver.evaluate((parts) => globalThis.kelbo12_predict_reader.found(parts, '#handout'), telling(plain, index));
            check(early.length === 0, `${what}: while the question is open, the page already says ${early.join(' / ')}`);
            if (road.shot !== undefined) {
                await axe(`${what}, its failure question open`);
                await reader('painted');
                await driver.screenshot(join(screenshots, `${prefix}${desktop.name}-${road.shot}.png`));
            }
            // Answer without a choice: said so, and the question stays.
            await driver.click('#answer');
            check(
                (await said('predict-said')) === 'Choose an answer first.' && (await driver.evaluate(asked_in_page)) !== null,
                `${what}: Answer with nothing chosen says "${await said('predict-said')}"`,
            );
            await driver.click(`#choices input[value="${failure_answer(due[index])}"]`);
            await driver.click('#answer');
            const verdict = await said('predict-said');
            const report = due[index] === 'report' ? 'its report lost' : report_of(plain);
            check(
                verdict.startsWith('Right: ') && verdict.includes(plain[index].words) && verdict.includes(report) && verdict.includes(' Why: '),
                `${what}: the answer for ${plain[index].position} says "${verdict}", not the step, "${report}" and why`,
            );
            check(
                same(without_line(await reader('now')), without_line(plain[index])),
                `${what}: answered, the page does not show ${plain[index].position}`,
            );
        }
        // No question after the last failure: not at the raise, not at the report.
        for (let i = failures.at(-1) + 1; i < plain.length; ++i) {
            await driver.click('#step-forward');
            const question = await driver.evaluate(asked_in_page);
            check(question === null, `${what}: ${plain[i].position} (${plain[i].words}) asks "${question?.words}"`);
        }
        await driver.click('#predict');
    }
    await driver.evaluate(() => {
        document.getElementById('road').value = '0';
        document.getElementById('refuse-report').checked = false;
    });
}

// In the page: the saved drawing's title, as "Save drawing" would give it.
async function saved_title_in_page() {
    let blob;
    const create = URL.createObjectURL;
    const click = HTMLAnchorElement.prototype.click;
    URL.createObjectURL = (b) => {
        blob = b;
        return create.call(URL, b);
    };
    HTMLAnchorElement.prototype.click = () => {};
    document.getElementById('save-drawing').click();
    URL.createObjectURL = create;
    HTMLAnchorElement.prototype.click = click;
    return new DOMParser().parseFromString(await blob.text(), 'image/svg+xml').querySelector('title')?.textContent ?? null;
}

// The road menu's roads, in its order: each one's index, name, kind (its group) and address.
function roads_in_page() {
    return [...document.querySelectorAll('#road option')]
        .filter((option) => /^[0-9]+$/.test(option.value))
        .map((option) => {
            const { fault, refuse_from: from, refuse_through: through } = option.dataset;
            const id = fault ?? (from === undefined ? 'normal' : `write:${from}${through === undefined ? '' : '-end'}`);
            return { value: option.value, name: option.textContent, kind: option.parentElement.label ?? '', id };
        });
}

// The hidden road: its pick made the road of PLAIN (the check 4 road) by the page's Math.random, once;
// then picked at random, and opened again from its address.
export async function check_hidden_road(lesson, plain) {
    const { driver, reader, check, said, same, without_line, screenshots, prefix, desktop, source_lines, pause, open_at } = lesson;
    const roads = await driver.evaluate(roads_in_page);
    const road = roads.find((r) => r.id === 'null:4');
    const what = `${desktop.name}, a hidden road`;
    async function run_hidden(pick) {
        await driver.evaluate(
            (k, count) => {
                if (k !== null) {
                    const random = Math.random;
                    Math.random = () => {
                        Math.random = random;
                        return (k + 0.5) / count;
                    };
                }
                document.getElementById('road').value = 'hidden';
                delete document.getElementById('drawing').dataset.step;
                document.getElementById('run-again').click();
            },
            pick,
            roads.length,
        );
        await shown_first();
    }
    async function shown_first() {
        const deadline = Date.now() + 30000;
        while ((await driver.evaluate(() => document.getElementById('drawing').dataset.step ?? null)) !== '1') {
            if (Date.now() > deadline) {
                throw new Error(`${what}: the page never showed its first step`);
            }
            await pause(50);
        }
        await reader('settled');
    }
    const total = plain.length;
    // What would give the road away: its name, its kind, its address, the words of a check made to fail; and its length.
    const named_by = [road.name, road.kind, `road=${road.id}`, 'on purpose', 'made to find null'];
    const length_by = [`of ${total}`, `${total} steps`, `max=${total}`];
    const due = questions_due(plain, source_lines, { failures: false });
    await run_hidden(Number(road.value));
    // The address follows once the step rests: the road before this one (the same, named) is gone from it then.
    await pause(400);
    await driver.evaluate(() => {
        const on = document.getElementById('predict');
        if (!on.checked) {
            on.click();
        }
    });
    const first = await reader('now');
    check(first.position === 'step 1', `${what}: it opens at "${first.position}", not at its first step, unnumbered`);
    const forward = (count, parts) => driver.evaluate((n, p) => globalThis.kelbo12_predict_reader.forward(n, p), count, parts);
    const all = [...named_by, ...length_by];
    const found = (await driver.evaluate((p) => globalThis.kelbo12_predict_reader.found(p), all)).map((part) => `${part} (step 1)`);
    // Forward to the end, the saved drawing's title taken at step 6; at the end its length is plain.
    const walked = [{ shown: first }, ...(await forward(5, all))];
    const saved = await driver.evaluate(saved_title_in_page);
    found.push(...all.filter((part) => saved.includes(part)).map((part) => `${part} (the saved drawing)`));
    walked.push(...(await forward(total - 7, all)), ...(await forward(1, named_by)));
    for (let i = 1; i < total; ++i) {
        const { shown, question, held } = walked[i];
        found.push(...held.map((part) => `${part} (${shown.position})`));
        check((question !== null) === (due[i] === 'link'), `${what}: ${plain[i].position} asks "${question?.words ?? 'nothing'}"`);
        for (const fault of question === null ? [] : question_faults(question, plain[i - 1], 'link')) {
            check(false, `${what}, ${plain[i].position}: ${fault}`);
        }
        const neutral = due[i] === null && /fail on purpose/.test(plain[i].words);
        const expected = { ...without_line(plain[i]), position: `step ${i + 1}`, words: shown.words, shown_words: shown.shown_words };
        check(same(shown, expected), `${what}: ${shown.position} is not the check 4 road's ${plain[i].position}`);
        check(
            neutral ? /finds null, though head refers to the cell of 14: it fails/.test(shown.words) : shown.words === plain[i].words,
            `${what}: ${shown.position} says "${shown.words}", where the named road says "${plain[i].words}"`,
        );
    }
    check(found.length === 0, `${what}: before it is named the page holds ${found.join(', ')}`);
    // The end: the learner says which road it was, from the menu of the roads by kind.
    const end = await driver.evaluate(() => ({
        open: !document.getElementById('hidden-end').hidden,
        chosen: document.getElementById('hidden-guess').value,
        offered: [...document.querySelectorAll('#hidden-guess option')].map((o) => [o.value, o.textContent, o.parentElement.label ?? '']),
    }));
    const offered = [['', 'choose a road', ''], ...roads.map((r) => [r.value, r.name, r.kind])];
    check(end.open && end.chosen === '' && same(end.offered, offered), `${what}: at its end the page offers ${JSON.stringify(end).slice(0, 400)}`);
    await lesson.axe(`${what}, at its end`);
    await reader('painted');
    await driver.screenshot(join(screenshots, `${prefix}${desktop.name}-hidden-road-end.png`));
    await driver.click('#hidden-end button');
    check((await said('hidden-said')) === 'Choose a road first.', `${what}: Answer with no road chosen says "${await said('hidden-said')}"`);
    const near = roads.find((r) => r.id === 'null:5');
    await driver.evaluate((value) => {
        document.getElementById('hidden-guess').value = value;
    }, near.value);
    await driver.click('#hidden-end button');
    const verdict = await said('hidden-said');
    check(
        verdict === `The kind is right, the step not, 1 of 2: it was ${road.name}; you said ${near.name}.`,
        `${what}: check 5 said for check 4 is scored "${verdict}"`,
    );
    await reader('painted');
    await driver.screenshot(join(screenshots, `${prefix}${desktop.name}-hidden-road-named.png`));
    // Named: its length, its address, its handout and its saved drawing say it.
    await pause(400);
    const named = await driver.evaluate(() => ({
        position: document.getElementById('step-position').textContent,
        max: document.getElementById('step-slider').max,
        hash: location.hash,
    }));
    named.saved = await driver.evaluate(saved_title_in_page);
    const heading = await driver.evaluate(
        () => new Promise((resolve) => {
            const made = () => (document.getElementById('handout').dataset.states > '0' ? resolve(document.querySelector('#handout h1').textContent) : setTimeout(made, 20));
            made();
        }),
    );
    check(
        named.position === `step ${total} of ${total}` && named.max === String(total) && named.hash.includes('&road=null:4&') &&
            named.saved === `kelbo12, ${road.name}: step ${total} of ${total}` && heading === `kelbo12, ${road.name}`,
        `${what}: named, the page shows ${JSON.stringify(named)}, its handout "${heading}"`,
    );

    // At random; its address opens it again, hidden, and the right road scores 2 of 2.
    await run_hidden(null);
    await pause(400);
    const hash = await driver.evaluate(() => location.hash);
    check(/&road=hidden:[0-9a-z]+&step=1$/.test(hash), `${what}, at random: the address reads ${hash}`);
    const guess_first = async (value) => {
        await driver.click('#step-last');
        await driver.evaluate((v) => {
            document.getElementById('hidden-guess').value = v;
            document.querySelector('#hidden-end button').click();
        }, value);
        return said('hidden-said');
    };
    const given = await guess_first(roads[0].value);
    const picked = roads.find((r) => given.includes(`: it was ${r.name}`) && (given.endsWith(`${r.name}.`) || given.includes(`${r.name}; you said`)));
    const score = picked === roads[0] ? 'Right, 2 of 2' : 'Not this time, 0 of 2';
    check(picked !== undefined && given.startsWith(score), `${what}, at random: the normal run said is scored "${given}"`);
    await open_at(hash.slice(1), `${what}, opened again`);
    const again = await guess_first(picked?.value ?? '');
    check(again === `Right, 2 of 2: it was ${picked?.name}.`, `${what}, opened again: its own road said is scored "${again}"`);
    await driver.evaluate(() => {
        document.getElementById('road').value = '0';
    });
}
