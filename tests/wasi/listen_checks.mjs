// What a screen reader would announce as the step view steps, and the whole
// state on demand. install_listener, run in the page, records every change of
// a live region (an element with aria-live, or the role status, alert or log)
// as a screen reader announces it (each region that the page has when it is
// put in): an atomic region (aria-atomic, or a status
// or an alert, which are atomic unless they say otherwise) says its whole text
// again, any other region only the text added to it; aria-live="off" and what
// is hidden say nothing. Each announcement is tagged with the step drawn when
// it was made. It also reads back the whole state as it is open
// (kelbo12_listener.state_view), for a step's snapshot. check_heard holds the
// announcements of a walk of every step to what a listener must hear,
// check_state_view holds the whole state to the drawing that steps_checks.mjs
// reads back, and check_state_keys and check_listening_pace try the keys and
// the slowest Play. The words are counted as bench/page_heard.mjs counts them.

// Words as they are counted here: whatever stands between spaces, an arrow too.
export function words_in(text) {
    return text.split(/\s+/).filter((word) => word !== '').length;
}

export function install_listener() {
    if (globalThis.kelbo12_listener !== undefined) {
        return;
    }
    const live_selector = '[aria-live], [role="status"], [role="alert"], [role="log"]';
    const region_of = (node) => (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement)?.closest(live_selector) ?? null;
    const atomic = (region) => {
        const said = region.getAttribute('aria-atomic');
        return said === null ? ['status', 'alert'].includes(region.getAttribute('role')) : said === 'true';
    };
    const silent = (element) =>
        element.hidden || element.getAttribute('aria-hidden') === 'true' || getComputedStyle(element).display === 'none';
    // A node's text as it is heard: hidden elements say nothing, and a block ends a word.
    const heard_text = (node) => {
        if (node.nodeType === Node.TEXT_NODE) {
            return node.nodeValue;
        }
        if (node.nodeType !== Node.ELEMENT_NODE || silent(node)) {
            return '';
        }
        const text = [...node.childNodes].map(heard_text).join('');
        return getComputedStyle(node).display === 'inline' ? text : ` ${text} `;
    };
    const heard = [];
    const step_drawn = () => document.getElementById('drawing')?.dataset.step ?? null;
    const observer = new MutationObserver((records) => {
        const changed = new Map();
        for (const record of records) {
            const region = region_of(record.target);
            if (region === null || region.getAttribute('aria-live') === 'off') {
                continue;
            }
            const added = record.type === 'characterData' ? [record.target] : [...record.addedNodes];
            if (!changed.has(region)) {
                changed.set(region, []);
            }
            changed.get(region).push(...added);
        }
        for (const [region, added] of changed) {
            const text = atomic(region) ? heard_text(region) : added.map(heard_text).join('');
            if (text.trim() !== '' && !silent(region)) {
                heard.push({ region: region.id, text, step: step_drawn() });
            }
        }
    });
    // The page's live regions as it has them once its run is shown: watching the whole page would
    // weigh on every redraw of the drawing and the terminal.
    for (const region of document.querySelectorAll(live_selector)) {
        observer.observe(region, { subtree: true, childList: true, characterData: true });
    }
    // What the whole state shows, or null where it is closed: its heading, and
    // each part's paragraphs, list items (a frame's own line, and its
    // references) and table rows, as their text.
    function state_view() {
        const section = document.getElementById('state-view');
        if (section.hidden) {
            return null;
        }
        const text = (node) => node.textContent.trim();
        const part = (title) => {
            const heading = [...section.querySelectorAll('h3')].find((h3) => h3.textContent === title);
            const nodes = [];
            for (let node = heading?.nextElementSibling; node && node.tagName !== 'H3'; node = node.nextElementSibling) {
                nodes.push(node);
            }
            const lists = nodes.filter((node) => ['OL', 'UL'].includes(node.tagName));
            return {
                said: nodes.filter((node) => node.tagName === 'P').map(text),
                list: lists[0]?.tagName ?? null,
                items: lists.flatMap((list) =>
                    [...list.children].map((item) => ({
                        own: [...item.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.nodeValue).join('').trim(),
                        inner: [...item.querySelectorAll('li')].map(text),
                    })),
                ),
                rows: nodes.flatMap((node) => (node.tagName === 'TABLE' ? [...node.querySelectorAll('tr')].map((row) => [...row.cells].map(text)) : [])),
            };
        };
        return {
            heading: text(section.querySelector('h2')),
            chain: part('The chain from head'),
            unreached: part('Cells not reachable from head'),
            frames: part('Frames, innermost first'),
            cells: part('The cells'),
        };
    }
    // The step's words' link to the glossary: "TERM|WHAT IT LEADS TO|WHERE IN THE WORDS", or null.
    function term() {
        const link = document.querySelector('#step-words a');
        if (link === null) {
            return null;
        }
        let at = 0;
        for (let node = link.previousSibling; node !== null; node = node.previousSibling) {
            at += node.textContent.length;
        }
        const target = document.querySelector(`#glossary ${link.hash}`);
        return `${link.textContent}|${target?.textContent ?? 'nothing'}|${at}`;
    }
    globalThis.kelbo12_listener = {
        // The announcements since the last take, and none kept.
        take: () => heard.splice(0, heard.length),
        state_view,
        term,
    };
}

// The words that the regions said at each step of a walk: WALK its snapshots
// (steps_checks.mjs) from the first step on, HEARD the announcements made on
// the way, STATUS_BEFORE the status said before it. The step's region names
// the step and its line; no step says more than 30 words in all, or names a
// reference twice; the terminal's says the step's own writes and nothing
// else; the status is said when it changes and only then.
export function check_heard(walk, heard, status_before, what) {
    const failures = [];
    const names = new Set(walk.flatMap((s) => [...Object.keys(s.drawn.refs), ...Object.keys(s.drawn.helper_refs)]));
    walk.forEach((s, i) => {
        const step = Number(/^step (\d+)/.exec(s.position)[1]);
        const at = heard.filter((h) => h.step === String(step));
        const all = at.map((h) => h.text).join(' ');
        const where = `${what}, ${s.position}`;
        const fail = (why) => failures.push(`${where}: ${why} (heard ${JSON.stringify(at.map((h) => [h.region, h.text.trim()]))})`);
        if (words_in(all) > 30) {
            fail(`${words_in(all)} words are announced`);
        }
        for (const name of names) {
            const count = all.match(new RegExp(`(?<![\\w.])${name}(?![\\w])`, 'g'))?.length ?? 0;
            if (count > 1) {
                fail(`${name} is named ${count} times`);
            }
        }
        const own_region = at.filter((h) => h.region === 'step-heard').map((h) => h.text.trim());
        const opening = `${s.position[0].toUpperCase()}${s.position.slice(1)}`;
        if (own_region.length !== 1 || !own_region[0].startsWith(opening) || (s.marked !== null && !own_region[0].includes(`line ${s.marked}`))) {
            fail(`the step's own region does not say "${opening}" once${s.marked === null ? '' : ` with line ${s.marked}`}`);
        }
        const earlier = i === 0 ? '' : walk[i - 1].narration;
        const own = s.narration.startsWith(earlier) ? s.narration.slice(earlier.length) : s.narration;
        const terminal = at.filter((h) => h.region === 'terminal-heard').map((h) => h.text);
        const same_words = (a, b) => a.split(/\s+/).join(' ').trim() === b.split(/\s+/).join(' ').trim();
        if (own.trim() === '' ? terminal.length > 0 : terminal.length !== 1 || !same_words(terminal[0], own)) {
            fail(`the terminal's region does not say the step's own writes, ${JSON.stringify(own)}, alone`);
        }
        const status = at.filter((h) => h.region === 'status').map((h) => h.text.trim());
        const before = i === 0 ? status_before : walk[i - 1].status_text;
        const expected = s.status_text === before ? [] : [s.status_text];
        if (JSON.stringify(status) !== JSON.stringify(expected)) {
            fail(`the status is announced ${JSON.stringify(status)}, where it went from "${before}" to "${s.status_text}"`);
        }
        const others = at.filter((h) => !['step-heard', 'terminal-heard', 'status'].includes(h.region));
        if (others.length > 0) {
            fail(`other regions announce: ${others.map((h) => `#${h.region}`).join(', ')}`);
        }
    });
    return failures;
}

// The term that each step's words leave to the glossary, linked there past the
// quoted line (DEMO_LINES, the script's): a road that makes a check fail, a
// raise, a check, the last-chance handler, and nothing else.
export function check_terms(walk, demo_lines, what) {
    const failures = [];
    for (const s of walk) {
        const expected = / fail on purpose/.test(s.words)
            ? 'road'
            : / is raised/.test(s.words)
              ? 'raised'
              : /access_check(\(\w+\))? finds/.test(s.words)
                ? 'access_check'
                : /reaches the last-chance handler/.test(s.words)
                  ? 'last-chance handler'
                  : null;
        const [said, defined, at] = s.term === null ? [null] : s.term.split('|');
        const quoted = s.marked === null ? '' : demo_lines[Number(s.marked) - 1].trim();
        const past_quote = at !== undefined && s.words.slice(0, Number(at)).includes(quoted) && s.words.slice(Number(at)).startsWith(said);
        if (said !== expected || (said !== null && (defined !== said || !past_quote))) {
            failures.push(`${what}, ${s.position}: the words "${s.words}" link ${s.term}, not ${expected} to its entry past the quoted line`);
        }
    }
    return failures;
}

// The whole state at each step of WALK, open, against the drawing of that
// step: the chain from head, value by value and in order, in an ordered list;
// every cell that head does not reach; each drawn frame with its references;
// and a row for each drawn cell, in the drawing's order, with its address,
// value and next. Cells are named as the page names them: by a value that no
// other cell has, else by the order the heap gave them, which is the order in
// which the walk first draws them.
export function check_state_view(walk, what) {
    const failures = [];
    const made = [];
    const ordinals = ['first', 'second', 'third', 'fourth', 'fifth'];
    for (const s of walk) {
        const fail = (why) => failures.push(`${what}, ${s.position}: the whole state ${why}`);
        const { cells, refs, helper_refs, frames } = s.drawn;
        for (const cell of cells) {
            if (!made.includes(cell.address)) {
                made.push(cell.address);
            }
        }
        const view = s.state_view;
        if (view === null) {
            fail('is closed');
            continue;
        }
        if (view.heading !== `The whole state at ${s.position}`) {
            fail(`is headed "${view.heading}"`);
        }
        const cell_of = (address) => cells.find((cell) => cell.address === address);
        const value_said = (cell) => (cell.value === null ? 'not set' : String(cell.value));
        const named = (address) => {
            const value = cell_of(address).value;
            const unique = value !== null && cells.filter((cell) => cell.value === value).length === 1;
            return unique ? `the cell of ${value}` : `the ${ordinals[made.indexOf(address)]} cell`;
        };
        const holds = (target) => (target === null ? 'is null' : target === 'unset' ? 'is not set' : `refers to ${named(target)}`);
        // The chain, as the drawing's arrows give it.
        const chain = [];
        for (let at = refs.head; typeof at === 'string' && at !== 'unset' && !chain.includes(at); at = cell_of(at).next) {
            chain.push(at);
        }
        const said_chain = view.chain.items.map((item) => item.own);
        if ('head' in refs) {
            const in_order = chain.length === 0 ? view.chain.list === null : view.chain.list === 'OL';
            if (!in_order || JSON.stringify(said_chain) !== JSON.stringify(chain.map((address) => value_said(cell_of(address))))) {
                fail(`says the chain ${JSON.stringify(said_chain)} in ${view.chain.list}, where the drawing's is ${JSON.stringify(chain)}`);
            }
        } else if (said_chain.length > 0 || !/^There is no head/.test(view.chain.said[0] ?? '')) {
            fail('says a chain where the drawing has no head');
        }
        // The other cells, each once.
        const unreached = cells.filter((cell) => !chain.includes(cell.address)).map((cell) => named(cell.address));
        const said_unreached = view.unreached.items.map((item) => item.own.split(':')[0]);
        if (JSON.stringify([...said_unreached].sort()) !== JSON.stringify([...unreached].sort())) {
            fail(`says ${JSON.stringify(said_unreached)} are not reachable from head, where the drawing has ${JSON.stringify(unreached)}`);
        }
        // Each running frame drawn, with each of its references; each ended frame said so.
        const frame_items = view.frames.items;
        for (const frame of frames) {
            const item = frame_items.find((it) => it.own.startsWith(`${frame.name}, called from`));
            const drawn_refs = frame.name === 'kelbo12' ? refs : helper_refs;
            if (frame.ended) {
                if (!frame.label.includes('not called yet') && !view.frames.said.some((p) => p.startsWith(`${frame.name} has `))) {
                    fail(`does not say that ${frame.name} has ended`);
                }
            } else if (item === undefined) {
                fail(`has no frame ${frame.name}`);
            } else {
                const expected = Object.entries(drawn_refs).map(([name, target]) => `${name} ${holds(target)}`);
                if (JSON.stringify([...item.inner].sort()) !== JSON.stringify([...expected].sort())) {
                    fail(`says the references of ${frame.name} are ${JSON.stringify(item.inner)}, not ${JSON.stringify(expected)}`);
                }
            }
        }
        // The table: its head, then a row per drawn cell in the drawing's order.
        const rows = view.cells.rows;
        const expected_rows = cells.map((cell) => [
            ordinals[made.indexOf(cell.address)],
            cell.address,
            value_said(cell),
            cell.next === null ? 'null' : cell.next === 'unset' ? 'not set' : `${cell.next}, ${named(cell.next)}`,
        ]);
        const table = cells.length === 0 ? [] : [['cell', 'address', 'value', 'next'], ...expected_rows];
        if (JSON.stringify(rows) !== JSON.stringify(table)) {
            fail(`has the rows ${JSON.stringify(rows)}, not ${JSON.stringify(table)}`);
        }
    }
    return failures;
}

// By keys alone, from the step view: S opens the whole state and takes the
// focus to it, where the chain is the first list, in order; S there takes the
// focus back; Enter on its button closes it and opens it again. It is left
// open. READER: steps_checks.mjs's, to go back to a step whose drawing has a
// chain from head, whose values the list must hold.
export async function check_state_keys(driver, reader, what) {
    const failures = [];
    let shown = await reader('now');
    for (let i = 0; i < 12 && typeof shown.drawn.refs.head !== 'string'; ++i) {
        [shown] = await reader('walk', 'step-back', 1);
    }
    const { cells, refs } = shown.drawn;
    const chain = [];
    for (let at = refs.head; typeof at === 'string' && at !== 'unset' && chain.length < cells.length; ) {
        const cell = cells.find((c) => c.address === at);
        chain.push(cell.value === null ? 'not set' : String(cell.value));
        at = cell.next;
    }
    const look = () =>
        driver.evaluate(() => {
            const focused = document.activeElement;
            const first_list = focused.querySelector?.('ol, ul') ?? null;
            return {
                focused: focused.id,
                expanded: document.getElementById('state-toggle').getAttribute('aria-expanded'),
                open: !document.getElementById('state-view').hidden,
                shortcut: document.getElementById('state-toggle').getAttribute('aria-keyshortcuts'),
                first_list: first_list === null ? null : { tag: first_list.tagName, items: [...first_list.children].map((li) => li.textContent) },
            };
        });
    await driver.evaluate(() => document.getElementById('step-forward').focus());
    await driver.press('S', false);
    const opened = await look();
    // Field by field: a driver may hand an object's keys back in another order.
    const said = (seen) => JSON.stringify([seen.focused, seen.expanded, seen.open, seen.shortcut, seen.first_list?.tag, seen.first_list?.items]);
    const expected = { focused: 'state-view', expanded: 'true', open: true, shortcut: 'S', first_list: { tag: 'OL', items: chain } };
    if (chain.length === 0 || said(opened) !== said(expected)) {
        failures.push(`${what}, ${shown.position}: S from Forward gives ${JSON.stringify(opened)}, not ${JSON.stringify(expected)}`);
    }
    await driver.press('S', false);
    const back = await look();
    if (back.focused !== 'step-forward' || !back.open) {
        failures.push(`${what}: S in the whole state gives ${JSON.stringify(back)}, not the focus back on Forward with it open`);
    }
    await driver.evaluate(() => document.getElementById('state-toggle').focus());
    await driver.press('Enter', false);
    const closed = await look();
    await driver.press('Enter', false);
    const again = await look();
    if (closed.open || closed.expanded !== 'false' || !again.open || again.expanded !== 'true' || again.focused !== 'state-toggle') {
        failures.push(`${what}: Enter twice on its button gives ${JSON.stringify(closed)}, then ${JSON.stringify(again)}`);
    }
    return failures;
}

// The whole state, open, in view for a screenshot at PATH; the page is scrolled back to its top after it.
export async function state_view_shot(driver, reader, path) {
    await driver.evaluate(() => document.getElementById('state-view').scrollIntoView({ block: 'start' }));
    await reader('painted');
    await driver.screenshot(path);
    await driver.evaluate(() => scrollTo(0, 0));
}

// Play at its slowest speed, for listening, from the last step (so from the
// first): the first step stays at least 400 ms for each word announced of it
// (150 words a minute, a slow reader's pace) and a second more.
export async function check_listening_pace(driver, what) {
    await driver.click('#step-last');
    await driver.evaluate(() => {
        globalThis.kelbo12_listener.take();
        document.getElementById('play-speed').value = 'listen';
    });
    await driver.click('#step-play');
    await new Promise((resolve) => setTimeout(resolve, 300));
    const { pace, heard } = await driver.evaluate(() => ({
        pace: Number(document.getElementById('step-play').dataset.pace),
        heard: globalThis.kelbo12_listener.take().filter((h) => h.step === '1'),
    }));
    await driver.click('#step-play');
    await driver.evaluate(() => {
        document.getElementById('play-speed').value = 'normal';
    });
    const words = words_in(heard.map((h) => h.text).join(' '));
    return words > 0 && pace >= 1000 + 400 * words
        ? []
        : [`${what}: played for listening, step 1 stays ${pace} ms for the ${words} words announced of it`];
}
