// The drawing of the list as a step leaves it, in SVG drawn by hand: each
// cell the run has made, with its address, its value and its next as an
// arrow or a null mark, and the calls in progress: kelbo12's frame with its
// references head, new_cell and current, and a helper's frame with its own, as
// named boxes with their arrows. What the step changed is outlined, or drawn
// heavier. Where the frame is wide the cells stand in a row, the frames
// beneath, and a reference's arrow that would cross another goes round under
// the boxes (web/routing.js); where it is narrow, in a column, the frames
// beside. Every element stands where it is drawn (no transforms), so that
// what is drawn can be read back from it.
import { cell_named, changed_said, entry_name, place_said, said_of_frames, script_frame } from './steps.js';
import { routed } from './routing.js';

const namespace = 'http://www.w3.org/2000/svg';
const cell_width = 132;
const value_width = 76;
const cell_height = 44;
const box_width = 132;
const name_width = 88;
const box_height = 34;
// A helper's frame: wide enough for its label, "create_cell, called from line 90".
const helper_frame_width = 256;
// In the row layout, room under the boxes for the lanes of the arrows that go round (web/routing.js).
const lane_room = 16;

function add(parent, tag, attributes, text) {
    const node = document.createElementNS(namespace, tag);
    for (const [name, value] of Object.entries(attributes)) {
        node.setAttribute(name, String(value));
    }
    if (text !== undefined) {
        node.textContent = text;
    }
    parent.append(node);
    return node;
}

// Slots 0 to 2 hold the entry function's references, slot 3 a helper's.
function layout(count, wide) {
    if (wide) {
        const gap = 52;
        const slots = Math.max(count, 4);
        return {
            width: Math.max(16 + slots * (cell_width + gap) - gap + 16, 16 + 3 * (cell_width + gap) + helper_frame_width),
            height: 176 + lane_room,
            cell: (i) => ({ x: 16 + i * (cell_width + gap), y: 44 }),
            box: (i) => ({ x: 16 + i * (cell_width + gap), y: 116 }),
            // A frame's outline around its boxes, its label beneath them and their lanes.
            frame: (first, last, width) => ({ x: 16 + first * (cell_width + gap) - 8, y: 108, width, height: 62 + lane_room }),
            label_lines: 1,
            // The gaps between the four columns of boxes and after the last, two lanes beneath the boxes.
            room: {
                gaps: [1, 2, 3, 4].map((i) => 16 + i * (cell_width + gap) - gap / 2),
                lanes: [116 + box_height + 7, 116 + box_height + 14],
                top: 112,
            },
        };
    }
    const gap = 46;
    const slots = Math.max(count, 4);
    return {
        width: 368,
        height: 24 + slots * (cell_height + gap) + 14,
        cell: (i) => ({ x: 186, y: 24 + i * (cell_height + gap) }),
        box: (i) => ({ x: 10, y: 29 + i * (cell_height + gap) }),
        frame: (first, last) => ({
            x: 4,
            y: 21 + first * (cell_height + gap),
            width: 176,
            height: (last - first) * (cell_height + gap) + box_height + 44,
        }),
        label_lines: 2,
    };
}

function arrow(parent, d, from, to, changed) {
    return add(parent, 'path', {
        class: changed ? 'arrow changed' : 'arrow',
        d,
        'marker-end': changed ? 'url(#arrow-head-changed)' : 'url(#arrow-head)',
        'data-from': from,
        'data-to': to,
    });
}

function next_arrow(parent, wide, slots, at, target, ends, changed) {
    const [from_slot, to_slot] = slots;
    const [from, to] = ends;
    if (to_slot === from_slot) {
        return self_arrow(parent, wide, at, ends, changed);
    }
    if (wide) {
        const start = { x: at.x + value_width + (cell_width - value_width) / 2, y: at.y + cell_height / 2 };
        if (to_slot === from_slot + 1) {
            return arrow(parent, `M${start.x} ${start.y} L${target.x} ${target.y + cell_height / 2}`, from, to, changed);
        }
        // Any other way round goes over the row, to the target's right end, clear of its address.
        const end = { x: target.x + cell_width - 16, y: target.y };
        const d = `M${start.x} ${start.y} C${start.x} ${at.y - 50} ${end.x} ${end.y - 50} ${end.x} ${end.y}`;
        return arrow(parent, d, from, to, changed);
    }
    const start = { x: at.x + value_width + (cell_width - value_width) / 2, y: at.y + cell_height };
    if (to_slot === from_slot + 1) {
        return arrow(parent, `M${start.x} ${start.y} L${start.x} ${target.y}`, from, to, changed);
    }
    const side = at.x + cell_width;
    const a = at.y + cell_height / 2;
    const b = target.y + cell_height / 2;
    return arrow(parent, `M${side} ${a} C${side + 44} ${a} ${side + 44} ${b} ${side} ${b}`, from, to, changed);
}

// A cell whose next refers to itself: a loop out of its right side and back
// onto its top (a row) or its right edge (a column), in the gap beside it.
function self_arrow(parent, wide, at, [from, to], changed) {
    const x = at.x + value_width + (cell_width - value_width) / 2;
    const side = at.x + cell_width;
    const d = wide
        ? `M${x} ${at.y + cell_height / 2} C${side + 46} ${at.y + cell_height / 2} ${side + 34} ${at.y - 46} ${side - 14} ${at.y}`
        : `M${x} ${at.y + cell_height} C${x} ${at.y + cell_height + 30} ${side + 44} ${at.y + cell_height + 12} ${side} ${at.y + 12}`;
    return arrow(parent, d, from, to, changed);
}

// A path through POINTS, its corners rounded.
function path_through(points) {
    const said = (p) => `${Math.round(p[0] * 100) / 100} ${Math.round(p[1] * 100) / 100}`;
    const toward = (from, to) => {
        const length = Math.hypot(to[0] - from[0], to[1] - from[1]);
        const t = Math.min(4, length / 2) / length;
        return [from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t];
    };
    const corners = points.slice(1, -1).map((p, i) => `L${said(toward(p, points[i]))} Q${said(p)} ${said(toward(p, points[i + 2]))}`);
    return [`M${said(points[0])}`, ...corners, `L${said(points.at(-1))}`].join(' ');
}

// Where the cells stand in a row, each reference's way to its cell, by its frame and name (web/routing.js).
function ways_of(place, frames, slot_of) {
    const wanted = frames.flatMap((frame) =>
        frame.names.flatMap((name, n) => {
            const target = frame.targets[name];
            if (target === null || !slot_of.has(target)) {
                return [];
            }
            const at = place.box(frame.first + n);
            const cell = place.cell(slot_of.get(target));
            const x = at.x + name_width + (box_width - name_width) / 2;
            const outline = frame_box(place, frame);
            return [
                {
                    key: `${frame.name} ${name}`,
                    x,
                    top: at.y,
                    bottom: at.y + box_height,
                    frame: [outline.x, outline.x + outline.width],
                    cell: cell.x,
                    cell_bottom: cell.y + cell_height,
                    land: 18 + 36 * (frame.first + n),
                },
            ];
        }),
    );
    const ways = routed(wanted, place.room);
    return new Map(wanted.map((want, i) => [want.key, ways[i]]));
}

// An outline around what a step changed, apart from the shapes that are read back.
function outline(parent, x, y, width, height, what) {
    add(parent, 'rect', { class: 'change-outline', x: x - 4, y: y - 4, width: width + 8, height: height + 8, rx: 6, 'data-changed': what });
}

// The boxes of the references of one frame, each with its arrow or null mark.
function reference_boxes(parent, arrows, context, frame) {
    const { place, wide, slot_of, changes } = context;
    frame.names.forEach((name, n) => {
        const i = frame.first + n;
        const at = place.box(i);
        const target = frame.targets[name];
        const changed = changes?.kind === 'ref' && changes.frame === frame.name && changes.name === name;
        const group = add(parent, 'g', { class: 'reference', 'data-name': name, 'data-frame': frame.name, 'data-target': target ?? 'null' });
        add(group, 'rect', { class: 'box', x: at.x, y: at.y, width: box_width, height: box_height, rx: 4 });
        add(group, 'line', { class: 'divider', x1: at.x + name_width, y1: at.y, x2: at.x + name_width, y2: at.y + box_height });
        add(group, 'text', { class: 'name', x: at.x + name_width / 2, y: at.y + box_height / 2 + 5 }, name);
        const middle = at.x + name_width + (box_width - name_width) / 2;
        if (target === null || !slot_of.has(target)) {
            add(group, 'text', { class: changed ? 'null changed' : 'null', x: middle, y: at.y + box_height / 2 + 5 }, 'null');
            if (changed) {
                outline(context.changes_group, at.x + name_width, at.y, box_width - name_width, box_height, `null of ${name}`);
            }
            return;
        }
        const cell = place.cell(slot_of.get(target));
        if (wide) {
            const way = context.ways.get(`${frame.name} ${name}`);
            add(group, 'circle', { class: 'dot', cx: middle, cy: way.round ? at.y + box_height - 8 : at.y + 8, r: 4 });
            arrow(arrows, path_through(way.points), name, target, changed);
        } else {
            add(group, 'circle', { class: 'dot', cx: middle, cy: at.y + box_height / 2, r: 4 });
            const end = { x: cell.x, y: cell.y + 8 + 9 * i };
            arrow(arrows, `M${at.x + box_width} ${at.y + box_height / 2} L${end.x} ${end.y}`, name, target, changed);
        }
    });
}

// Where a frame's outline stands.
function frame_box(place, frame) {
    const last = frame.first + Math.max(frame.names.length, 1) - 1;
    return place.frame(frame.first, last, frame.first === 0 ? 3 * (cell_width + 52) - 52 + 16 : helper_frame_width);
}

// A frame's outline and its label: its name, and the line it was called from,
// or that it has ended, or is not called yet.
function frame_outline(parent, context, frame) {
    const { place } = context;
    const r = frame_box(place, frame);
    const group = add(parent, 'g', { class: frame.running ? 'frame' : 'frame ended', 'data-frame': frame.name });
    add(group, 'rect', { class: 'frame-outline', x: r.x, y: r.y, width: r.width, height: r.height, rx: 8 });
    const lines = place.label_lines === 1 ? [`${frame.name}, ${frame.said}`] : frame.said_short;
    lines.forEach((text, i) => {
        add(group, 'text', { class: 'frame-label', x: r.x + 8, y: r.y + r.height - 8 - 15 * (lines.length - 1 - i) }, text);
    });
}

// The frames drawn: the entry function's, running, ended or not yet called,
// and the innermost helper's while it runs, or as a raise left it.
function frames_drawn(state, source_path) {
    const called = (frame) => `called from ${place_said(frame.from, source_path)}`;
    // Two short lines where the frame is narrow: its name, and where it was called from.
    const short = (name, frame) => {
        const place = place_said(frame.from, source_path);
        return `called from ${place}`.length <= 22 ? [name, `called from ${place}`] : [`${name}, called from`, place];
    };
    const ended = (name) => state.ended.find((frame) => frame.name === name);
    const gone = (frame) => (frame.how === 'raise' ? 'left by the raise' : 'returned');
    const script = script_frame(state);
    const script_ended = ended(entry_name);
    const drawn = [
        script !== undefined
            ? { name: entry_name, first: 0, names: Object.keys(script.locals), targets: script.locals, running: true, said: called(script), said_short: short(entry_name, script) }
            : {
                  name: entry_name,
                  first: 0,
                  names: [],
                  targets: {},
                  running: false,
                  said: script_ended === undefined ? 'not called yet' : `${gone(script_ended)}: its references are gone`,
                  said_short: script_ended === undefined ? [entry_name, 'not called yet'] : [`${entry_name}, ${gone(script_ended)}`, 'references gone'],
              },
    ];
    const helper = state.frames.find((frame) => frame.from !== null && frame.name !== entry_name);
    if (helper !== undefined) {
        drawn.push({ name: helper.name, first: 3, names: Object.keys(helper.locals), targets: helper.locals, running: true, said: called(helper), said_short: short(helper.name, helper) });
    } else {
        const left = state.ended.find((frame) => frame.name !== entry_name);
        if (left !== undefined) {
            drawn.push({ name: left.name, first: 3, names: [], targets: {}, running: false, said: gone(left), said_short: [left.name, gone(left)] });
        }
    }
    return drawn;
}

// A field not yet stored into: its value is indeterminate, drawn as not set.
const not_set = '?';

export function draw(svg, state, frame_width, changes, source_path) {
    const wide = frame_width >= 520;
    const placed = state.order.map((address) => state.cells.find((cell) => cell.address === address));
    const apart = new Set(state.apart);
    const place = layout(placed.length, wide);
    svg.replaceChildren();
    svg.setAttribute('viewBox', `0 0 ${place.width} ${place.height}`);
    svg.setAttribute('width', String(place.width));
    svg.setAttribute('height', String(place.height));
    svg.dataset.layout = wide ? 'row' : 'column';
    const defs = add(svg, 'defs', {});
    for (const [id, name] of [['arrow-head', 'arrow-head'], ['arrow-head-changed', 'arrow-head changed']]) {
        const head = add(defs, 'marker', {
            id,
            viewBox: '0 0 10 10',
            refX: 9,
            refY: 5,
            markerWidth: 8,
            markerHeight: 8,
            markerUnits: 'userSpaceOnUse',
            orient: 'auto-start-reverse',
        });
        add(head, 'path', { d: 'M0 0 L10 5 L0 10 z', class: name });
    }

    const slot_of = new Map(placed.map((cell, i) => [cell.address, i]));
    const frames = add(svg, 'g', { class: 'frames' });
    const cells = add(svg, 'g', { class: 'cells' });
    const arrows = add(svg, 'g', { class: 'arrows' });
    const changes_group = add(svg, 'g', { class: 'changes' });
    placed.forEach((cell, i) => {
        const at = place.cell(i);
        const mine = changes?.cell === cell.address ? changes.kind : undefined;
        const group = add(cells, 'g', {
            class: apart.has(cell.address) ? 'cell apart' : 'cell',
            'data-address': cell.address,
            'data-value': cell.value ?? '',
            'data-next': cell.next === undefined ? '' : (cell.next ?? 'null'),
        });
        add(group, 'text', { class: 'address', x: at.x, y: at.y - 7 }, apart.has(cell.address) ? `${cell.address}, apart` : cell.address);
        add(group, 'rect', { class: 'body', x: at.x, y: at.y, width: cell_width, height: cell_height, rx: 4 });
        add(group, 'line', { class: 'divider', x1: at.x + value_width, y1: at.y, x2: at.x + value_width, y2: at.y + cell_height });
        add(
            group,
            'text',
            { class: cell.value === undefined ? 'value unset' : 'value', x: at.x + value_width / 2, y: at.y + cell_height / 2 + 5 },
            cell.value === undefined ? not_set : String(cell.value),
        );
        if (mine === 'cell') {
            outline(changes_group, at.x, at.y, cell_width, cell_height, `cell ${cell.address}`);
        } else if (mine === 'value') {
            outline(changes_group, at.x, at.y, value_width, cell_height, `value of ${cell.address}`);
        }
        const next_middle = at.x + value_width + (cell_width - value_width) / 2;
        if (cell.next === undefined) {
            add(group, 'text', { class: 'next-unset unset', x: next_middle, y: at.y + cell_height / 2 + 5 }, not_set);
            return;
        }
        if (cell.next === null || !slot_of.has(cell.next)) {
            add(group, 'text', { class: mine === 'next' ? 'null changed' : 'null', x: next_middle, y: at.y + cell_height / 2 + 5 }, 'null');
            if (mine === 'next') {
                outline(changes_group, at.x + value_width, at.y, cell_width - value_width, cell_height, `null of ${cell.address}`);
            }
            return;
        }
        add(group, 'circle', { class: 'dot', cx: next_middle, cy: wide ? at.y + cell_height / 2 : at.y + cell_height - 6, r: 4 });
        const to = slot_of.get(cell.next);
        next_arrow(arrows, wide, [i, to], at, place.cell(to), [cell.address, cell.next], mine === 'next');
    });

    const boxes = add(svg, 'g', { class: 'references' });
    const drawn = frames_drawn(state, source_path);
    const ways = wide ? ways_of(place, drawn, slot_of) : new Map();
    const context = { place, wide, slot_of, changes, changes_group, ways };
    for (const frame of drawn) {
        frame_outline(frames, context, frame);
        reference_boxes(boxes, arrows, context, frame);
    }
}

function said_cell(state, address) {
    const cell = state.cells.find((c) => c.address === address);
    return `cell at ${address} (${cell.value === undefined ? 'value not set' : cell.value}${cell.next === undefined ? ', next not set' : ''})`;
}

// The drawing in words, as a screen reader hears it at each step:
// "head → cell at 0x11010 (14) → cell at 0x11020 (21) → null; new_cell → the cell of 21; current → the cell of 21".
export function said_of_drawing(state) {
    const parts = [];
    if (state.cells.length === 0) {
        parts.push('no cells yet');
    }
    const script = script_frame(state);
    const cell_of = (address) => state.cells.find((c) => c.address === address);
    if (script !== undefined && Object.hasOwn(script.locals, 'head')) {
        const last = state.chain.length > 0 ? cell_of(state.chain.at(-1)).next : script.locals.head;
        const end = last === undefined ? 'not set' : last === null ? 'null' : `back to ${cell_named(state, last)}`;
        parts.push(['head', ...state.chain.map((address) => said_cell(state, address)), end].join(' → '));
    }
    for (const [name, address] of Object.entries(script?.locals ?? {})) {
        if (name !== 'head') {
            parts.push(`${name} → ${cell_named(state, address)}`);
        }
    }
    // Once head is gone with its frame, a cell may still be the next of another.
    const head_there = script !== undefined && Object.hasOwn(script.locals, 'head');
    for (const address of state.unreachable) {
        const unreached = head_there ? 'not reachable from head' : 'reached only from another cell';
        parts.push(`${unreached}: ${said_cell(state, address)} → ${cell_named(state, cell_of(address).next)}`);
    }
    for (const address of state.apart) {
        parts.push(`apart, nothing refers to it: ${said_cell(state, address)} → ${cell_named(state, cell_of(address).next)}`);
    }
    return parts.join('; ');
}

// The drawing in words with the calls in progress and what the step changed, as the step view says it.
export function drawing_said_of(step, source_path) {
    const changed = changed_said(step);
    return [said_of_drawing(step.state), said_of_frames(step.state, source_path), ...(changed === undefined ? [] : [`changed: ${changed}`])].join('; ');
}
