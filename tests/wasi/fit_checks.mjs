// Whether what the page shows fits where it stands, through a driver as
// page_checks.mjs describes it: the Predict question's legend inside its
// fieldset; no arrow of a reference crossing another arrow, at any step of a
// run, judged from the paths' own geometry as the browser measures it; and the
// terminal showing a transcript whole in its visible rows, every column of
// them inside its frame, the frame inside the window.

import { each_step } from './step_walk.mjs';

// In the page: the open question's fieldset, its borders and padding, its
// legend, and how many lines the legend takes; null when no question is open.
export function legend_in_page() {
    const form = document.getElementById('question');
    if (form.hidden) {
        return null;
    }
    const fieldset = form.querySelector('fieldset');
    const legend = fieldset.querySelector('legend');
    const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
    const style = getComputedStyle(fieldset);
    const edge = (side) => parseFloat(style[`border${side}Width`]) + parseFloat(style[`padding${side}`]);
    const shown = legend.getBoundingClientRect();
    return {
        words: legend.textContent,
        fieldset: box(fieldset.getBoundingClientRect()),
        edges: { left: edge('Left'), top: edge('Top'), right: edge('Right'), bottom: edge('Bottom') },
        legend: box(shown),
        lines: shown.height / parseFloat(getComputedStyle(legend).lineHeight),
    };
}

// What is wrong with the legend as legend_in_page saw it, or null. LINES: the
// least number of lines that it must take, for the check to mean something.
export function legend_fault(seen, lines) {
    if (seen === null) {
        return 'no question is open';
    }
    const { fieldset: f, edges: e, legend: l } = seen;
    const inner = { left: f.left + e.left, top: f.top + e.top, right: f.right - e.right, bottom: f.bottom - e.bottom };
    const slack = 0.5;
    const out = ['left', 'top'].filter((side) => l[side] < inner[side] - slack).concat(['right', 'bottom'].filter((side) => l[side] > inner[side] + slack));
    if (out.length > 0) {
        return `the legend "${seen.words}" (${JSON.stringify(l)}) runs out of its fieldset's box within its border and padding (${JSON.stringify(inner)}) at its ${out.join(', ')}`;
    }
    if (seen.lines < lines - 0.1) {
        return `the legend "${seen.words}" takes ${seen.lines.toFixed(2)} lines, not the ${lines} or more of a long question`;
    }
    return null;
}

// In the page: at each step (the slider's walk, step_walk.mjs), each arrow of
// the drawing as points along its path SPACING apart, and the reference box
// that it leaves, if it leaves one.
function arrows_in_page(spacing) {
    return globalThis.kelbo12_each_step(() => {
        const svg = document.getElementById('drawing');
        const boxes = [...svg.querySelectorAll('.reference')].map((group) => ({ name: group.dataset.name, box: group.querySelector('.box').getBBox() }));
        const arrows = [...svg.querySelectorAll('.arrow')].map((path) => {
            const length = path.getTotalLength();
            const points = [];
            for (let at = 0; at < length; at += spacing) {
                const p = path.getPointAtLength(at);
                points.push([p.x, p.y]);
            }
            const end = path.getPointAtLength(length);
            points.push([end.x, end.y]);
            const [x, y] = points[0];
            const from = boxes.find(({ box: b }) => x >= b.x - 1 && x <= b.x + b.width + 1 && y >= b.y - 1 && y <= b.y + b.height + 1);
            return { from: from?.name ?? null, points };
        });
        return {
            step: document.getElementById('step-position').textContent,
            line: document.querySelector('#source .current')?.dataset.line ?? null,
            arrows,
        };
    });
}

// Whether the segments AB and CD meet, a touch or an overlap on one line included.
function segments_meet(a, b, c, d) {
    const side = (p, q, r) => Math.sign((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]));
    const on = (p, q, r) => Math.min(p[0], q[0]) <= r[0] && r[0] <= Math.max(p[0], q[0]) && Math.min(p[1], q[1]) <= r[1] && r[1] <= Math.max(p[1], q[1]);
    const [s1, s2, s3, s4] = [side(c, d, a), side(c, d, b), side(a, b, c), side(a, b, d)];
    if (s1 * s2 < 0 && s3 * s4 < 0) {
        return true;
    }
    return (s1 === 0 && on(c, d, a)) || (s2 === 0 && on(c, d, b)) || (s3 === 0 && on(a, b, c)) || (s4 === 0 && on(a, b, d));
}

export function paths_cross(one, other) {
    for (let i = 1; i < one.length; ++i) {
        for (let j = 1; j < other.length; ++j) {
            if (segments_meet(one[i - 1], one[i], other[j - 1], other[j])) {
                return true;
            }
        }
    }
    return false;
}

// At every step of the run shown: no arrow of a reference crosses or touches
// another arrow, a reference's or a cell's next. The steps on LINE (a line the
// run stops on where two references have arrows) must have been judged.
export async function check_arrows_apart(driver, what, line) {
    const failures = [];
    let judged = 0;
    let judged_on_line = 0;
    for (const { step, line: marked, arrows } of await each_step(driver, arrows_in_page, 2)) {
        const references = arrows.filter((a) => a.from !== null);
        const name = (a) => a.from ?? `the next from (${a.points[0].map(Math.round).join(', ')})`;
        references.forEach((a, i) => {
            for (const b of arrows.filter((other) => other !== a && (other.from === null || references.indexOf(other) > i))) {
                judged += 1;
                if (paths_cross(a.points, b.points)) {
                    failures.push(`${what}, ${step}: the arrows of ${name(a)} and ${name(b)} cross`);
                }
            }
        });
        if (marked === line && references.length >= 2) {
            judged_on_line += 1;
        }
    }
    if (judged === 0 || judged_on_line === 0) {
        failures.push(`${what}: no two arrows were judged (${judged} pairs, ${judged_on_line} steps on line ${line} with two references' arrows)`);
    }
    return failures;
}

// In the page: the terminal's visible rows, a wrapped row joined to the row
// it continues, and where its screen, its frame and the window are.
export function terminal_in_page() {
    const terminal = globalThis.kelbo12_terminal;
    const buffer = terminal.buffer.active;
    const lines = [];
    for (let i = 0; i < terminal.rows; ++i) {
        const line = buffer.getLine(buffer.viewportY + i);
        const text = line?.translateToString(false) ?? '';
        if (line?.isWrapped && lines.length > 0) {
            lines[lines.length - 1] += text;
        } else {
            lines.push(text);
        }
    }
    const frame = document.getElementById('terminal-frame');
    const style = getComputedStyle(frame);
    const border = (side) => parseFloat(style[`border${side}Width`]);
    const f = frame.getBoundingClientRect();
    const s = frame.querySelector('.xterm-screen').getBoundingClientRect();
    return {
        lines: lines.map((line) => line.trimEnd()),
        columns: terminal.cols,
        screen: { left: s.left, top: s.top, right: s.right, bottom: s.bottom },
        frame: { left: f.left + border('Left'), top: f.top + border('Top'), right: f.right - border('Right'), bottom: f.bottom - border('Bottom') },
        frame_scrolls: frame.scrollWidth > frame.clientWidth,
        window: { width: innerWidth, height: innerHeight },
    };
}

// What is wrong with the terminal as terminal_in_page saw it, TRANSCRIPT in
// view, or an empty list. IN_WINDOW: the frame must be in the window from top to
// bottom too (a page that does not scroll, as in a course's iframe).
export function terminal_faults(seen, transcript, in_window) {
    const faults = [];
    const lines = [...seen.lines];
    while (lines.length > 0 && lines.at(-1) === '') {
        lines.pop();
    }
    const expected = transcript.replace(/\n$/, '').split('\n');
    if (JSON.stringify(lines) !== JSON.stringify(expected)) {
        faults.push(`the terminal's visible rows (${seen.columns} columns) do not hold the transcript whole:\n${lines.map((l) => `  |${l}|`).join('\n')}`);
    }
    const { screen: s, frame: f, window: w } = seen;
    const slack = 0.5;
    if (s.left < f.left - slack || s.right > f.right + slack || s.top < f.top - slack || s.bottom > f.bottom + slack || seen.frame_scrolls) {
        faults.push(`the terminal's screen ${JSON.stringify(s)} is cut by its frame ${JSON.stringify(f)}${seen.frame_scrolls ? ', which scrolls sideways' : ''}`);
    }
    if (f.left < -slack || f.right > w.width + slack || (in_window && (f.top < -slack || f.bottom > w.height + slack))) {
        faults.push(`the terminal's frame ${JSON.stringify(f)} is cut by the window (${w.width}x${w.height})`);
    }
    return faults;
}
