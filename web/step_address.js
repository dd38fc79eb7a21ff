// The page's address names the program's version, the faulty version run if
// one is, the road, whether standard error refuses the report, and the step
// shown: "#v=1.0.0&road=heap:3&step=45", "#v=1.0.0&program=never_linked&road=normal&step=12".
// Opened, it lands there; stepping keeps it current without adding to the history.
import { hidden_value, index_of } from './hidden_road.js';

const element = (id) => document.getElementById(id);

// A road as its address names it: "normal", "heap:3", "null:4", "write:6",
// "write:18-end" (that write refused, and every one after it), or a hidden
// road's "hidden:TOKEN" until it is named.
export function road_id(road) {
    if (road.hidden) {
        return `hidden:${road.token}`;
    }
    if (road.fault !== undefined) {
        return road.fault;
    }
    if (road.refuse_from !== undefined) {
        return road.refuse_through === undefined ? `write:${road.refuse_from}` : `write:${road.refuse_from}-end`;
    }
    return 'normal';
}

// The fragment for step INDEX of the road chosen, its ":" and "-" left as they are, to be read.
export function address_of(view, index) {
    const part = (name, value) => `${name}=${encodeURIComponent(value).replace(/%3A/gi, ':')}`;
    const parts = document.documentElement.dataset.embed === undefined ? [] : ['embed'];
    const road = view.ran();
    parts.push(part('v', view.version));
    // A faulty version's id, or a hidden version's token (web/program_choice.js).
    if (view.program().address !== '') {
        parts.push(part('program', view.program().address));
    }
    parts.push(part('road', road_id(road)));
    if (road.refuse_report) {
        parts.push('report=refused');
    }
    parts.push(part('step', String(index + 1)));
    return parts.join('&');
}

export function install_step_address(view) {
    const note = element('lesson-note');
    const link_text = element('link-text');
    const asked = new URLSearchParams(location.hash.slice(1));
    const notes = [];
    let wanted = asked.has('step') ? Number(asked.get('step')) : undefined;
    if (asked.has('step') && !/^[1-9][0-9]*$/.test(asked.get('step'))) {
        notes.push(`There is no step "${asked.get('step')}": the normal run is shown, at its last step.`);
        asked.delete('road');
        wanted = undefined;
    }

    if (asked.has('road') || asked.has('step')) {
        const version = asked.get('v');
        if (version !== view.version) {
            notes.push(
                `This link was made with ${version === null ? 'another version' : `version ${version}`} of kelbo12, and this is ${view.version}: its steps may differ.`,
            );
        }
    }
    view.on('roads', () => {
        if (!asked.has('road')) {
            return;
        }
        const [kind, token] = asked.get('road').split(':');
        const hidden = kind === hidden_value ? index_of(token ?? '') : undefined;
        const named = () => view.roads().findIndex((road) => road_id(road) === asked.get('road'));
        const index = hidden === undefined ? named() : hidden < view.roads().length ? hidden : -1;
        if (index < 0) {
            notes.push(`There is no road "${asked.get('road')}": the normal run is shown, at its last step.`);
            wanted = undefined;
            view.opening.step = undefined;
        } else {
            view.road_choice.value = hidden === undefined ? String(index) : hidden_value;
            view.opening.road = hidden;
            view.refuse_report.checked = asked.get('report') === 'refused';
        }
        asked.delete('road');
    });
    // The step asked for is data that the view reads once; the first run's length tells whether it has one.
    view.opening.step = wanted;
    let first_run = true;
    view.on('run', () => {
        if (!first_run) {
            return;
        }
        first_run = false;
        const count = view.steps().length;
        if (wanted !== undefined && wanted > count) {
            const has = view.run_hidden() ? `fewer steps than ${wanted}` : `${count} steps, not ${wanted}`;
            notes.push(`This road has ${has}: its last step is shown.`);
        }
        note.textContent = notes.join(' ');
    });

    // A browser may refuse a page that rewrites its address too often (Firefox's
    // limit is some hundreds in ten seconds): the address follows the steps once they rest.
    let pending;
    view.on('step', (index) => {
        clearTimeout(pending);
        pending = setTimeout(() => history.replaceState(history.state, '', `#${address_of(view, index)}`), 200);
    });

    element('link-step').addEventListener('click', async () => {
        const link = `${location.href.replace(/#.*$/, '')}#${address_of(view, view.at())}`;
        link_text.hidden = true;
        try {
            await navigator.clipboard.writeText(link);
            note.textContent = `The link to this step is copied: ${link}`;
        } catch {
            // No clipboard here (plain http, or an iframe not let write to it): the link shown, to copy.
            link_text.value = link;
            link_text.hidden = false;
            link_text.focus();
            link_text.select();
            note.textContent = 'The link to this step is shown selected, to copy.';
        }
    });
}
