// The handout that printing the page gives: the chosen road's distinct
// states, one after another, each with its drawing, its line, its words and
// what the terminal gained since the state before it; then the run's end. It
// is made anew for each run, after the run is shown, and only printed.
import { draw, said_of_drawing } from './drawing.js';
import { script_frame } from './steps.js';

// A state of the list: its cells, a field not set told from one set to null,
// and the script's references. A helper's own reference (created, c) comes and
// goes with its call, and would print each state again with only that beside it.
const drawn_state = (state) =>
    JSON.stringify({
        cells: state.cells.map(({ address, value, next }) => ({ address, value: value ?? 'not set', next: next === undefined ? 'not set' : next })),
        refs: script_frame(state)?.locals ?? null,
    });
const same_state = (a, b) => drawn_state(a) === drawn_state(b);

// The steps whose state differs from the step before's, the first step first.
export function distinct_states(steps) {
    return steps.flatMap((step, i) => (i === 0 || !same_state(step.state, steps[i - 1].state) ? [i] : []));
}

function add(parent, tag, text, class_name) {
    const node = document.createElement(tag);
    if (text !== undefined) {
        node.textContent = text;
    }
    if (class_name !== undefined) {
        node.className = class_name;
    }
    parent.append(node);
    return node;
}

function entry(view, handout, heading, index, gained, with_drawing) {
    const step = view.steps()[index];
    const part = add(handout, 'section', undefined, 'handout-state');
    part.dataset.step = String(index + 1);
    add(part, 'h2', heading);
    add(part, 'p', view.words_of(step), 'handout-words');
    if (with_drawing) {
        const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
        svg.setAttribute('role', 'img');
        svg.setAttribute('aria-label', said_of_drawing(step.state));
        part.append(svg);
        draw(svg, step.state, 1000, step.changed, view.source_path);
        // Each drawing's arrow heads are its own: ids are the page's, one of each.
        for (const marker of svg.querySelectorAll('marker')) {
            const own = `handout-${index + 1}-${marker.id}`;
            for (const arrow of svg.querySelectorAll(`[marker-end="url(#${marker.id})"]`)) {
                arrow.setAttribute('marker-end', `url(#${own})`);
            }
            marker.id = own;
        }
    }
    if (gained !== '') {
        add(part, 'p', 'The terminal gained:', 'handout-gained-said');
        add(part, 'pre', gained, 'handout-gained');
    }
}

function make_handout(view, handout) {
    const steps = view.steps();
    const written = view.written();
    const decoder = new TextDecoder();
    const text_between = (from, to) => written.slice(from, to).map((bytes) => decoder.decode(bytes)).join('');
    handout.replaceChildren();
    const road = view.ran();
    add(handout, 'h1', `kelbo12, ${road.name}${road.refuse_report ? ', and standard error refuses the report' : ''}`);
    // A hidden run's states would tell it: they are printed once it is named.
    if (view.run_hidden()) {
        const named = road.hidden ? 'say which road it was' : 'find its bug or give up';
        add(handout, 'p', `Step through the run, ${named}, and print again.`);
        handout.dataset.states = '0';
        return;
    }
    const shown = distinct_states(steps);
    let writes = 0;
    shown.forEach((index, k) => {
        entry(view, handout, `State ${k + 1} of ${shown.length}, at step ${index + 1} of ${steps.length}`, index, text_between(writes, steps[index].writes), true);
        writes = steps[index].writes;
    });
    const last = steps.length - 1;
    if (shown[shown.length - 1] !== last) {
        entry(view, handout, `The end, at step ${last + 1} of ${steps.length}`, last, text_between(writes, steps[last].writes), false);
    }
    handout.dataset.states = String(shown.length);
}

export function install_handout(view) {
    const handout = document.getElementById('handout');
    let made;
    let hidden = false;
    const make = () => {
        delete handout.dataset.states;
        clearTimeout(made);
        hidden = view.run_hidden();
        // Made once the run is shown, so that it costs the first view nothing.
        made = setTimeout(() => make_handout(view, handout), 0);
    };
    view.on('run', make);
    // A hidden run's handout is made again once it is named.
    view.on('step', () => {
        if (hidden && !view.run_hidden()) {
            make();
        }
    });
}
