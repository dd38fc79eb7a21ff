// The whole state of the step shown, on demand and not live: a disclosure
// button and the section that it shows. A screen reader walks a list and a
// table with keys of its own, so each part has the structure of what it holds:
// the chain from head, whose order is its meaning, as an ordered list; the
// cells that head does not reach, in no order, as a list; the frames, innermost
// first, each with its references; and the cells as a table, a row each in the
// drawing's order, so that address, value and next are read as columns. S, in
// the step view, opens it and takes the focus there; S there takes it back.
// What it writes into the page is the fold's: names, addresses, numbers and
// file paths, each of a pattern that the fold checked, and the page's own words.
import { entry_name, ordinal_of, place_said, script_frame } from './steps.js';
import { cell_heard } from './heard.js';

const element = (id) => document.getElementById(id);
const list = (tag, items) => `<${tag}>${items.map((item) => `<li>${item}</li>`).join('')}</${tag}>`;
const cell_of = (state, address) => state.cells.find((cell) => cell.address === address);
const holds = (state, address) => (address === null ? 'is null' : address === undefined ? 'is not set' : `refers to ${cell_heard(state, address)}`);
const value_of = (cell) => cell.value ?? 'not set';

function chain_part(state) {
    const script = script_frame(state);
    if (!Object.hasOwn(script?.locals ?? {}, 'head')) {
        return `<p>There is no head ${state.ended.some((frame) => frame.name === entry_name) ? 'any more' : 'yet'}.</p>`;
    }
    const count = state.chain.length;
    if (count === 0) {
        return `<p>head ${holds(state, script.locals.head)}: no cells.</p>`;
    }
    const last = cell_of(state, state.chain.at(-1)).next;
    const end = last === null ? 'null' : last === undefined ? 'a next not set' : `back to ${cell_heard(state, last)}`;
    const values = state.chain.map((address) => value_of(cell_of(state, address)));
    return `<p>From head, ${count} ${count === 1 ? 'cell' : 'cells'}:</p>${list('ol', values)}<p>then ${end}.</p>`;
}

function unreached_part(state) {
    const items = [
        ...state.unreachable.map((address) => `${cell_heard(state, address)}: its next ${holds(state, cell_of(state, address).next)}`),
        ...state.apart.map((address) => `${cell_heard(state, address)}: nothing refers to it`),
    ];
    return items.length === 0 ? '<p>None.</p>' : list('ul', items);
}

function frames_part(state, source_path) {
    const items = state.frames.map((frame) => {
        const names = Object.keys(frame.locals);
        if (frame.from === null) {
            return 'the run frame';
        }
        const called = `${frame.name}, called from ${place_said(frame.from, source_path)}`;
        return names.length === 0 ? `${called}: no references yet` : called + list('ul', names.map((name) => `${name} ${holds(state, frame.locals[name])}`));
    });
    const ended = state.ended.map((frame) => `<p>${frame.name} has ${frame.how === 'raise' ? 'been left by the raise' : 'returned'}: its references are gone.</p>`);
    return list('ol', items) + ended.join('');
}

function cells_part(state) {
    if (state.cells.length === 0) {
        return '<p>No cells yet.</p>';
    }
    const rows = state.order.map((address) => {
        const cell = cell_of(state, address);
        const next = cell.next === null ? 'null' : cell.next === undefined ? 'not set' : `${cell.next}, ${cell_heard(state, cell.next)}`;
        return `<tr><th scope="row">${ordinal_of(state, address)}</th><td>${address}</td><td>${value_of(cell)}</td><td>${next}</td></tr>`;
    });
    const head = ['cell', 'address', 'value', 'next'].map((name) => `<th scope="col">${name}</th>`).join('');
    return `<table><thead><tr>${head}</tr></thead><tbody>${rows.join('')}</tbody></table>`;
}

export function install_state_view(view) {
    const toggle = element('state-toggle');
    const section = element('state-view');
    function fill() {
        const step = view.steps()[view.at()];
        if (section.hidden || step === undefined) {
            return;
        }
        const { state } = step;
        section.innerHTML =
            `<h2 id="state-heading">The whole state at ${element('step-position').textContent}</h2>` +
            `<h3>The chain from head</h3>${chain_part(state)}<h3>Cells not reachable from head</h3>${unreached_part(state)}` +
            `<h3>Frames, innermost first</h3>${frames_part(state, view.source_path)}<h3>The cells</h3>${cells_part(state)}`;
    }
    function open(shown) {
        section.hidden = !shown;
        toggle.setAttribute('aria-expanded', String(shown));
        fill();
    }
    toggle.addEventListener('click', () => open(section.hidden));
    view.on('step', fill);
    let came_from = toggle;
    function on_key(event) {
        if (event.key.toLowerCase() !== 's' || event.altKey || event.ctrlKey || event.metaKey || event.target.matches('select, input, textarea')) {
            return;
        }
        event.preventDefault();
        if (section.contains(event.target)) {
            came_from.focus();
        } else {
            came_from = event.target;
            open(true);
            section.focus();
        }
    }
    for (const from of [element('step-view'), toggle, section]) {
        from.addEventListener('keydown', on_key);
    }
}
