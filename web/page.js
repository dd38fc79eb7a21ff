// Runs kelbo12, inlined in the page, through a WASI shim, and shows its
// standard output and standard error in a terminal as a terminal would. The
// run is recorded as it goes (the step module's reports of what the program
// does, and every write with what became of it) and the step view replays that
// record: the source line, a drawing of the cells and references, and the
// terminal as the program had left it at each step.
import { ConsoleStdout, File, OpenFile, WASI } from '@bjorn3/browser_wasi_shim';
import { Terminal } from '@xterm/xterm';
import { draw, said_of_drawing } from './drawing.js';
import { fold_record, roads_of, words_of_step } from './steps.js';
import { install_predict } from './predict.js';
import { install_step_address } from './step_address.js';
import { install_jump } from './jump.js';
import { install_handout } from './handout.js';
import { install_save_drawing } from './save_drawing.js';
import { install_embed } from './embed.js';

// The transcript's longest line is 141 characters: no line may wrap.
const columns = 141;
const rows = 13;

const terminal = new Terminal({
    cols: columns,
    rows,
    // A line end starts a new row at the left edge, as a terminal's line discipline makes it.
    convertEol: true,
    disableStdin: true,
    cursorBlink: false,
    cursorInactiveStyle: 'none',
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: 14,
    scrollback: 1000,
    theme: { background: '#000000', foreground: '#e6e6e6', cursor: '#000000' },
});
terminal.open(document.getElementById('terminal'));
// The terminal takes no input, and a screen reader hears its text from the
// narration: xterm's textarea, inside what is hidden from screen readers, stays
// out of the tab order, and Tab leaves the terminal even after a click into it.
terminal.textarea.tabIndex = -1;
terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
// Within reach of the page's test, and of anyone curious in the browser's console.
globalThis.kelbo12_terminal = terminal;

// Where the frame is narrower than the terminal (a phone), it takes the focus,
// so that the keyboard can slide it sideways with the arrow keys; where the
// terminal fits, there is nothing to slide and no stop for Tab.
const frame = document.getElementById('terminal-frame');
function let_keyboard_slide() {
    if (frame.scrollWidth > frame.clientWidth) {
        frame.tabIndex = 0;
    } else {
        frame.removeAttribute('tabindex');
    }
}
const sliding = new ResizeObserver(let_keyboard_slide);
sliding.observe(frame);
sliding.observe(document.getElementById('terminal'));

const element = (id) => document.getElementById(id);
const status_line = element('status');
const narration = element('narration');
const run_again = element('run-again');
const road_choice = element('road');
const refuse_report = element('refuse-report');
const source_view = element('source');
const svg = element('drawing');

function bytes_of(id) {
    const text = atob(element(id).textContent.trim());
    return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

// The module is the program built with its step reports on.
const compiled = WebAssembly.compile(bytes_of('kelbo12-module'));
const source_path = element('kelbo12-source').dataset.path;
const source_lines = element('kelbo12-source').textContent.replace(/^\n/, '').replace(/\n$/, '').split('\n');

// The page takes the standard streams' writes itself (fd_write below): the shim's consoles, which
// make them character devices as a terminal's are, see none.
const ignored = () => {};
const errno_io = 29;
const standard_output = 1;
const standard_error = 2;

// Runs the module once on ROAD ({ fault, refuse_from, refuse_through, refuse_report })
// and resolves to its record: reports, writes and the exit, in the order they happened.
// refuse_from: the first refused write of standard output (its count from 1);
// refuse_through: the last one (refuse_from alone refuses that one write).
async function record_run(road) {
    const record = [];
    const environment = road.fault ? [`KELBO12_FAULT=${road.fault}`] : [];
    const wasi = new WASI(['kelbo12'], environment, [new OpenFile(new File([])), new ConsoleStdout(ignored), new ConsoleStdout(ignored)]);
    let memory;
    const decoder = new TextDecoder();
    let output_writes = 0;
    function refused(fd) {
        if (fd === standard_error) {
            return road.refuse_report === true;
        }
        output_writes += 1;
        const last = road.refuse_through ?? road.refuse_from;
        return road.refuse_from !== undefined && output_writes >= road.refuse_from && output_writes <= last;
    }
    const imports = {
        ...wasi.wasiImport,
        // The standard streams are the page's: each write is noted whole, and refused where the road says.
        fd_write(fd, iovs, iovs_len, nwritten) {
            if (fd !== standard_output && fd !== standard_error) {
                return wasi.wasiImport.fd_write(fd, iovs, iovs_len, nwritten);
            }
            const view = new DataView(memory.buffer);
            const pieces = [];
            let length = 0;
            for (let i = 0; i < iovs_len; ++i) {
                const base = view.getUint32(iovs + 8 * i, true);
                const size = view.getUint32(iovs + 8 * i + 4, true);
                pieces.push(new Uint8Array(memory.buffer, base, size).slice());
                length += size;
            }
            const bytes = new Uint8Array(length);
            let at = 0;
            for (const piece of pieces) {
                bytes.set(piece, at);
                at += piece.length;
            }
            const refuse = refused(fd);
            record.push({ type: 'write', fd, bytes, refused: refuse });
            if (refuse) {
                return errno_io;
            }
            view.setUint32(nwritten, length, true);
            return 0;
        },
    };
    const report = (pointer, length) => {
        const text = decoder.decode(new Uint8Array(memory.buffer, pointer, length));
        record.push({ type: 'report', text });
    };
    const instance = await WebAssembly.instantiate(await compiled, {
        wasi_snapshot_preview1: imports,
        kelbo12_steps: { report },
    });
    memory = instance.exports.memory;
    const status = wasi.start(instance);
    record.push({ type: 'exit', status });
    return record;
}

// The normal run's record tells how many cells, checks and writes a road can refuse.
let roads = [];

function fill_road_choice(normal) {
    roads = roads_of(normal);
    const chosen = road_choice.value;
    road_choice.replaceChildren();
    const group_of = new Map();
    for (const [index, road] of roads.entries()) {
        const option = document.createElement('option');
        option.value = String(index);
        option.textContent = road.name;
        // What the road does, for the page's test to choose it by.
        for (const key of ['fault', 'refuse_from', 'refuse_through']) {
            if (road[key] !== undefined) {
                option.dataset[key] = String(road[key]);
            }
        }
        if (road.group === undefined) {
            road_choice.append(option);
            continue;
        }
        if (!group_of.has(road.group)) {
            const group = document.createElement('optgroup');
            group.label = road.group;
            group_of.set(road.group, group);
            road_choice.append(group);
        }
        group_of.get(road.group).append(option);
    }
    road_choice.value = chosen !== '' && Number(chosen) < roads.length ? chosen : '0';
    lesson.roads_known.forEach((listener) => listener());
}

function show_source() {
    const lines = source_lines.map((text, i) => {
        const line = document.createElement('span');
        line.className = 'line';
        line.dataset.line = String(i + 1);
        const number = document.createElement('span');
        number.className = 'number';
        number.textContent = String(i + 1).padStart(3, ' ');
        line.append(number, ` ${text}\n`);
        return line;
    });
    source_view.replaceChildren(...lines);
}

const reduced_motion = matchMedia('(prefers-reduced-motion: reduce)');
let steps = [];
let at = -1;
let shown_writes = 0;

function position_said() {
    return `step ${at + 1} of ${steps.length}`;
}

// The step's line is marked; on a step outside the file, the line where the
// run last was in it stays in view, marked as left.
function mark_source(index) {
    for (const marked of source_view.querySelectorAll('.current, .left')) {
        marked.classList.remove('current', 'left');
        marked.removeAttribute('aria-current');
    }
    let shown = index;
    while (shown >= 0 && steps[shown].file !== source_path) {
        shown -= 1;
    }
    const line = shown < 0 ? null : source_view.querySelector(`[data-line="${steps[shown].line}"]`);
    if (line === null) {
        return;
    }
    if (shown === index) {
        line.classList.add('current');
        line.setAttribute('aria-current', 'step');
    } else {
        line.classList.add('left');
    }
    // The panel, not the page, scrolls to put the line in its middle.
    const top = line.offsetTop - source_view.clientHeight / 2 + line.offsetHeight / 2;
    source_view.scrollTo({ top: Math.max(0, top), behavior: 'instant' });
}

// What the terminal shows at a step: the writes delivered by then, in order.
function show_terminal(step) {
    const delivered = step.writes;
    if (delivered < shown_writes) {
        // Reset in turn with the writes still queued for the terminal, not before them.
        terminal.write('\x1bc');
        narration.textContent = '';
        shown_writes = 0;
    }
    const decoder = new TextDecoder();
    let text = '';
    for (let i = shown_writes; i < delivered; ++i) {
        terminal.write(written[i]);
        text += decoder.decode(written[i], { stream: true });
    }
    if (text !== '') {
        narration.textContent += text;
    }
    shown_writes = delivered;
}

let written = [];
// Whether standard error took the report.
let reported = false;

function show_status(step) {
    if (step.status === undefined) {
        status_line.textContent = 'The run has not ended at this step.';
        delete status_line.dataset.status;
        return;
    }
    const failure = reported ? ' (a failure, reported above)' : ' (a failure; its report was lost)';
    status_line.textContent = `Exit status ${step.status}${step.status === 0 ? ' (a normal run)' : failure}`;
    status_line.dataset.status = String(step.status);
}

function go_to(index) {
    if (steps.length === 0) {
        return;
    }
    at = Math.min(Math.max(index, 0), steps.length - 1);
    const step = steps[at];
    element('step-position').textContent = position_said();
    element('step-words').textContent = words_of_step(step, source_path, source_lines);
    element('drawing-words').textContent = said_of_drawing(step.state);
    draw(svg, step.state, svg.parentElement.clientWidth);
    svg.dataset.step = String(at + 1);
    mark_source(at);
    show_terminal(step);
    // The status is said once the terminal shows that step's writes; the
    // terminal's frame then names the step that it shows.
    const shown = at;
    terminal.write('', () => {
        if (shown === at) {
            show_status(step);
            frame.dataset.step = String(at + 1);
        }
    });
    lesson.shown.forEach((listener) => listener(at));
}

let playing;

function pace() {
    // Slower where the reader asked for less motion: each step stays longer in view.
    return reduced_motion.matches ? 2500 : 1200;
}

function pause() {
    if (playing !== undefined) {
        clearInterval(playing);
        playing = undefined;
    }
    element('step-play').textContent = 'Play';
    element('step-play').setAttribute('aria-pressed', 'false');
}

function play() {
    if (at >= steps.length - 1) {
        go_to(0);
    }
    element('step-play').textContent = 'Pause';
    element('step-play').setAttribute('aria-pressed', 'true');
    const every = pace();
    element('step-play').dataset.pace = String(every);
    playing = setInterval(() => {
        go_to(at + 1);
        if (at >= steps.length - 1) {
            pause();
        }
    }, every);
}

// While the program runs, "Run again" does nothing; it is marked so rather
// than disabled, since a disabled button would lose the keyboard's focus.
let running = false;
// The road of the run shown: the road chosen may since have changed.
let ran_road = {};

async function run() {
    running = true;
    pause();
    run_again.setAttribute('aria-disabled', 'true');
    status_line.textContent = 'Running…';
    delete status_line.dataset.status;
    let record;
    try {
        let normal;
        if (roads.length === 0) {
            normal = await record_run({});
            fill_road_choice(normal);
        }
        const road = { ...roads[Number(road_choice.value)], refuse_report: refuse_report.checked };
        ran_road = road;
        // The first run is the normal road's, unless another was chosen before it ended.
        const first_is_road = normal !== undefined && road_choice.value === '0' && !road.refuse_report;
        record = first_is_road ? normal : await record_run(road);
    } catch (failure) {
        status_line.textContent = `The program stopped: ${failure}`;
        status_line.dataset.status = '';
        ran();
        throw failure;
    }
    steps = fold_record(record);
    written = record.filter((event) => event.type === 'write' && !event.refused).map((event) => event.bytes);
    reported = record.some((event) => event.type === 'write' && event.fd === standard_error && !event.refused);
    terminal.reset();
    narration.textContent = '';
    shown_writes = 0;
    lesson.recorded.forEach((listener) => listener());
    // The page opens on the run done: the last step (or the one its address
    // names), its status said once every write has reached the terminal.
    go_to(lesson.opening(steps.length));
    await new Promise((resolve) => terminal.write('', resolve));
    ran();
}

function ran() {
    running = false;
    run_again.removeAttribute('aria-disabled');
}

run_again.addEventListener('click', () => {
    if (!running) {
        run();
    }
});

const step_by = {
    'step-first': () => 0,
    'step-back': () => at - 1,
    'step-forward': () => at + 1,
    'step-last': () => steps.length - 1,
};
function step_with(id) {
    pause();
    if (id === 'step-forward') {
        lesson.forward();
    } else {
        go_to(step_by[id]());
    }
}
for (const id of Object.keys(step_by)) {
    element(id).addEventListener('click', () => step_with(id));
}
element('step-play').addEventListener('click', () => {
    if (playing === undefined) {
        play();
    } else {
        pause();
    }
});
// Within the step view the arrow keys step, and Home and End go to the ends.
const keys = { ArrowLeft: 'step-back', ArrowRight: 'step-forward', Home: 'step-first', End: 'step-last' };
element('step-view').addEventListener('keydown', (event) => {
    const id = keys[event.key];
    // A choice, a radio group or the slider keeps its own arrow keys.
    if (id === undefined || event.altKey || event.ctrlKey || event.metaKey || event.target.matches('select, input')) {
        return;
    }
    event.preventDefault();
    step_with(id);
});
// The drawing takes the frame's width: laid out again when that changes.
new ResizeObserver(() => {
    if (at >= 0) {
        draw(svg, steps[at].state, svg.parentElement.clientWidth);
    }
}).observe(svg.parentElement);

// What the lesson's features take from the page: its steps and where it is,
// the way to a step, and word of each step shown and each run recorded.
const lesson = {
    steps: () => steps,
    at: () => at,
    go_to,
    written: () => written,
    roads: () => roads,
    ran: () => ran_road,
    road_choice,
    refuse_report,
    version: element('kelbo12-source').dataset.version,
    source_path,
    source_lines,
    source_view,
    svg,
    pause,
    words_of: (step) => words_of_step(step, source_path, source_lines),
    forward: () => go_to(at + 1),
    opening: (count) => count - 1,
    roads_known: [],
    recorded: [],
    shown: [],
};
install_embed(lesson);
install_predict(lesson);
install_step_address(lesson);
install_jump(lesson);
install_handout(lesson);
install_save_drawing(lesson);

show_source();
run();
