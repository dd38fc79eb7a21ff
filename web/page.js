// Runs kelbo12, inlined in the page, through a WASI shim, and shows its
// standard output and standard error in a terminal as a terminal would. The
// run is recorded as it goes (the step module's reports of what the program
// does, and every write with what became of it) and the step view replays that
// record: the source line, a drawing of the cells, the calls in progress and
// their references, what the step changed, and the terminal as the program had
// left it at each step, with the text that the step wrote marked.
import { ConsoleStdout, File, OpenFile, WASI } from '@bjorn3/browser_wasi_shim';
import { Terminal } from '@xterm/xterm';
import { draw, drawing_said_of } from './drawing.js';
import { fold_record, roads_of, unreadable_report, words_of_step } from './steps.js';
import { record_end, recording_imports } from './wasi_record.js';
import { install_predict } from './predict.js';
import { install_step_address } from './step_address.js';
import { install_jump } from './jump.js';
import { install_handout } from './handout.js';
import { install_save_drawing } from './save_drawing.js';
import { install_embed } from './embed.js';
import { install_program_choice } from './program_choice.js';
import { install_mark_the_bug } from './mark_the_bug.js';
import { install_worksheet } from './worksheet.js';
import { hidden_name, hidden_value, install_hidden_road, token_of } from './hidden_road.js';
import { extension_points } from './extension_points.js';
import { heard_of_step } from './heard.js';
import { show_words } from './glossary.js';
import { install_state_view } from './state_view.js';

// The terminal's columns are fitted to its frame (fit_terminal, below).
const least_rows = 13;

const terminal = new Terminal({
    cols: 80,
    rows: least_rows,
    // A line end starts a new row at the left edge, as a terminal's line discipline makes it.
    convertEol: true,
    disableStdin: true,
    cursorBlink: false,
    cursorInactiveStyle: 'none',
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: 14,
    // xterm sizes a row by the font's ascent and descent as canvas rounds them,
    // which in Chromium is less than DejaVu Sans Mono's line box: at 1 the row
    // cuts off the underscore, which hangs lowest. One tenth more holds it in
    // every engine, and keeps the terminal in view under the step view.
    lineHeight: 1.1,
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

// The terminal has the columns that its frame has room for, as a terminal
// window of that width has, and a longer line wraps onto the next row, as it
// does there; it has rows enough for the normal run's transcript whole at that
// width, so that nothing of it scrolls out of view. Nothing slides sideways.
const frame = document.getElementById('terminal-frame');
let transcript_lines = [];
function fit_terminal() {
    const screen = frame.querySelector('.xterm-screen');
    const column = screen.getBoundingClientRect().width / terminal.cols;
    const style = getComputedStyle(frame);
    const room = frame.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    if (!(column > 0 && room > 0)) {
        return;
    }
    // A pixel spare: xterm rounds the screen's width to whole pixels.
    const cols = Math.max(20, Math.floor((room - 1) / column));
    const needed = transcript_lines.reduce((sum, line) => sum + Math.max(1, Math.ceil(line.length / cols)), 0);
    const rows = Math.max(least_rows, needed);
    if (cols !== terminal.cols || rows !== terminal.rows) {
        terminal.resize(cols, rows);
    }
}
// Drawn again in the next frame, not inside the observer: a drawing that
// changes its frame's height while the observer is told of its width would be
// a loop, which the browser reports.
function in_next_frame(work) {
    let asked = false;
    return () => {
        if (!asked) {
            asked = true;
            requestAnimationFrame(() => {
                asked = false;
                work();
            });
        }
    };
}
// Fitted when its frame's width changes, read from an empty line across the
// frame, whose size the terminal's own rows do not change: an observer told of
// a size that its own work changes is a loop, which the browser reports. The
// width of a column changes with the screen's pixel ratio and with the font.
new ResizeObserver(fit_terminal).observe(document.getElementById('terminal-width'));
function on_pixel_ratio() {
    matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener(
        'change',
        () => {
            fit_terminal();
            on_pixel_ratio();
        },
        { once: true },
    );
}
on_pixel_ratio();
document.fonts.ready.then(fit_terminal);

const element = (id) => document.getElementById(id);
const status_line = element('status');
const narration = element('narration');
// What a listener hears of a step: its short words, and what the step wrote.
const step_heard = element('step-heard');
const terminal_heard = element('terminal-heard');
const run_again = element('run-again');
const road_choice = element('road');
const refuse_report = element('refuse-report');
const source_view = element('source');
const svg = element('drawing');

function bytes_of(id) {
    const text = atob(element(id).textContent.trim());
    return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

// The module is the program built with its step reports on, deflated in the page.
async function inflated(bytes) {
    return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'))).arrayBuffer();
}
const compiled = inflated(bytes_of('kelbo12-module')).then((bytes) => WebAssembly.compile(bytes));
const source_path = element('kelbo12-source').dataset.path;
const source_lines = element('kelbo12-source').textContent.replace(/^\n/, '').replace(/\n$/, '').split('\n');
const source = { path: source_path, lines: source_lines };
// The program that the next run runs, and the one that the run shown ran: the
// script as written, or a faulty version of it, with its own source (web/program_choice.js).
const script_program = { id: '', source, address: '' };
let chosen_program = script_program;
let ran_program = script_program;
const shown_path = () => ran_program.source.path;

// The page takes the standard streams' writes itself (web/wasi_record.js): the shim's consoles, which
// make them character devices as a terminal's are, see none.
const ignored = () => {};
const standard_error = 2;

// Runs the module once on ROAD ({ fault, refuse_from, refuse_through, refuse_report })
// and resolves to its record: reports, writes and the exit, in the order they happened.
// refuse_from: the first refused write of standard output (its count from 1);
// refuse_through: the last one (refuse_from alone refuses that one write).
async function record_run(road, program = script_program) {
    const record = [];
    const environment = road.fault ? [`KELBO12_FAULT=${road.fault}`] : [];
    if (program.id !== '') {
        environment.push(`KELBO12_PROGRAM=${program.id}`);
    }
    const wasi = new WASI(['kelbo12'], environment, [new OpenFile(new File([])), new ConsoleStdout(ignored), new ConsoleStdout(ignored)]);
    let memory;
    let output_writes = 0;
    function refused(fd) {
        if (fd === standard_error) {
            return road.refuse_report === true;
        }
        output_writes += 1;
        const last = road.refuse_through ?? road.refuse_from;
        return road.refuse_from !== undefined && output_writes >= road.refuse_from && output_writes <= last;
    }
    const { fd_write, report } = recording_imports(record, {
        memory: () => memory,
        other_write: wasi.wasiImport.fd_write,
        refused,
    });
    const instance = await WebAssembly.instantiate(await compiled, {
        wasi_snapshot_preview1: { ...wasi.wasiImport, fd_write },
        kelbo12_steps: { report },
    });
    memory = instance.exports.memory;
    record_end(record, () => wasi.start(instance));
    return record;
}

// The normal run's record tells how many cells, checks and writes a road can refuse.
let roads = [];

function fill_road_choice(normal) {
    roads = roads_of(normal.record, normal.steps);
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
    road_choice.children[0].after(new Option(hidden_name, hidden_value));
    road_choice.value = chosen !== '' && Number(chosen) < roads.length ? chosen : '0';
    points.emit('roads');
}

let shown_source;
function show_source(shown) {
    shown_source = shown;
    const lines = shown.lines.map((text, i) => {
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

// A hidden run, a hidden road or a hidden version, keeps its length back until it is named.
const run_hidden = () => ran_road.hidden === true || ran_program.hidden === true;
function position_said() {
    return run_hidden() ? `step ${at + 1}` : `step ${at + 1} of ${steps.length}`;
}

// The step's line is marked; on a step inside a helper, the script's line
// that called it too, more quietly; on a step outside the file, the line where
// the run last was in it stays in view, marked as left.
function mark_source(step) {
    for (const marked of source_view.querySelectorAll('.current, .left, .caller')) {
        marked.classList.remove('current', 'left', 'caller');
        marked.removeAttribute('aria-current');
    }
    const line = source_view.querySelector(`[data-line="${step.shown_line}"]`);
    if (line === null) {
        return;
    }
    if (step.line !== undefined) {
        line.classList.add('current');
        line.setAttribute('aria-current', 'step');
        if (step.caller_line !== undefined) {
            source_view.querySelector(`[data-line="${step.caller_line}"]`)?.classList.add('caller');
        }
    } else {
        line.classList.add('left');
    }
    // The panel, not the page, scrolls to put the line in its middle.
    const top = line.offsetTop - source_view.clientHeight / 2 + line.offsetHeight / 2;
    source_view.scrollTo({ top: Math.max(0, top), behavior: 'instant' });
}

// What the terminal shows at a step: the writes delivered by then, in order,
// those of the step itself in reverse video. Text marked by the step before is
// unmarked by writing the whole again.
const mark_on = '\x1b[7m';
const mark_off = '\x1b[27m';
let shown_marked = 0;

// Reset in turn with the writes still queued for the terminal, not before them.
function reset_terminal() {
    terminal.write('\x1bc');
    narration.textContent = '';
    shown_writes = 0;
    shown_marked = 0;
}

function show_terminal(step) {
    const delivered = step.writes;
    const own = step.first_write ?? delivered;
    if (shown_marked < shown_writes || own < shown_writes) {
        reset_terminal();
    }
    const decoder = new TextDecoder();
    let text = '';
    for (let i = shown_writes; i < delivered; ++i) {
        const marked = i >= own;
        if (marked) {
            terminal.write(mark_on);
        }
        terminal.write(written[i]);
        if (marked) {
            terminal.write(mark_off);
        }
        text += decoder.decode(written[i], { stream: true });
    }
    if (text !== '') {
        narration.append(text);
    }
    // The step's own writes alone are heard, not what the terminal wrote again.
    const own_decoder = new TextDecoder();
    terminal_heard.textContent = written
        .slice(own, delivered)
        .map((bytes) => own_decoder.decode(bytes, { stream: true }))
        .join('');
    shown_writes = delivered;
    shown_marked = Math.min(own, delivered);
}

let written = [];
// Whether standard error took the report.
let reported = false;

function status_of(step) {
    if (step.stopped !== undefined) {
        return 'Stopped by the page: the program itself would go on.';
    }
    if (step.status === undefined) {
        return 'The run has not ended at this step.';
    }
    const failure = reported ? ' (a failure, reported above)' : ' (a failure; its report was lost)';
    return `Exit status ${step.status}${step.status === 0 ? ' (a normal run)' : failure}`;
}

// The status is a live region: it is written, and so heard, only when it changes.
function show_status(step) {
    const said = status_of(step);
    if (status_line.textContent !== said) {
        status_line.textContent = said;
    }
    if (step.stopped !== undefined) {
        status_line.dataset.status = 'stopped';
    } else if (step.status === undefined) {
        delete status_line.dataset.status;
    } else {
        status_line.dataset.status = String(step.status);
    }
}

// How many words the live regions say of the step shown.
let words_heard = 0;

// How many times a step has been shown.
let showings = 0;
// Whether the step at which the page stopped the run has been shown yet.
let stop_shown = false;

function go_to(index) {
    if (steps.length === 0) {
        return;
    }
    at = Math.min(Math.max(index, 0), steps.length - 1);
    const step = steps[at];
    element('step-position').textContent = position_said();
    show_words(element('step-words'), step, words_of(step));
    step_heard.textContent = heard_of_step(step, position_said(), source_path, ran_road.hidden === true);
    element('drawing-words').textContent = drawing_said(step);
    draw(svg, step.state, svg.parentElement.clientWidth, step.changed, shown_path());
    svg.dataset.step = String(at + 1);
    mark_source(step);
    show_terminal(step);
    const status_heard = status_line.textContent === status_of(step) ? '' : status_of(step);
    words_heard = `${step_heard.textContent} ${terminal_heard.textContent} ${status_heard}`.split(/\s+/).filter((word) => word !== '').length;
    // The status is said once the terminal shows that step's writes; the
    // terminal's frame then names the step that it shows. Only the latest
    // showing's: an earlier showing of the same step, with writes of another
    // queued after it (First, Last, First), would name it too early.
    const shown = ++showings;
    terminal.write('', () => {
        if (shown === showings) {
            show_status(step);
            frame.dataset.step = String(at + 1);
        }
    });
    points.emit('step', at);
    if (step.stopped !== undefined && !stop_shown) {
        stop_shown = true;
        points.emit('stopped', step.stopped);
    }
}

const drawing_said = (step) => drawing_said_of(step, shown_path());

let playing;

// For listening, a step stays until its announcement has been heard, at a slow
// reader's 150 words a minute, and a second more; normal is slower where the
// reader asked for less motion.
const paces = { slow: 2500, normal: 1200 };
function pace() {
    const speed = element('play-speed').value;
    if (speed === 'listen') {
        return 1000 + 400 * words_heard;
    }
    return speed === 'normal' && reduced_motion.matches ? paces.slow : paces[speed];
}

function pause() {
    if (playing !== undefined) {
        clearTimeout(playing);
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
    const step_on = () => {
        const every = pace();
        element('step-play').dataset.pace = String(every);
        playing = setTimeout(() => {
            go_to(at + 1);
            if (at >= steps.length - 1) {
                pause();
            } else {
                step_on();
            }
        }, every);
    };
    step_on();
}

// While the program runs, "Run again" does nothing; it is marked so rather
// than disabled, since a disabled button would lose the keyboard's focus.
let running = false;
// The road of the run shown: the road chosen may since have changed. A hidden
// road's is its name alone, and a token for its address, until it is named.
let ran_road = {};
let named_road = {};

// Running: the road's record, the normal run's first where the roads are not yet known,
// which is folded then to count them, and so comes with its steps.
async function record_of_chosen_road() {
    let normal;
    if (roads.length === 0) {
        const record = await record_run({});
        normal = { record, steps: fold_record(record, source) };
        fill_road_choice(normal);
        const decoder = new TextDecoder();
        const text = record.map((event) => (event.type === 'write' && !event.refused ? decoder.decode(event.bytes, { stream: true }) : '')).join('');
        transcript_lines = text.split('\n');
        fit_terminal();
    }
    const program = chosen_program;
    // A version runs the normal road alone: the roads, the hidden one too, are the script's.
    const hidden = program.id !== '' || road_choice.value !== hidden_value ? undefined : (opening.road ?? Math.floor(Math.random() * roads.length));
    opening.road = undefined;
    const road =
        program.id === ''
            ? { ...roads[hidden ?? Number(road_choice.value)], refuse_report: refuse_report.checked }
            : { ...roads[0], refuse_report: false };
    named_road = road;
    ran_road = hidden === undefined ? road : { name: hidden_name, hidden: true, token: token_of(hidden), refuse_report: road.refuse_report };
    // The first run is the normal road's, unless another was chosen before it ended.
    const first_is_road = normal !== undefined && program.id === '' && road_choice.value === '0' && !road.refuse_report;
    return { program, ...(first_is_road ? normal : { record: await record_run(road, program) }) };
}

// Folding: the record into its steps, and the writes that reached the streams.
function fold({ program, record, steps: folded }) {
    steps = folded ?? fold_record(record, program.source);
    ran_program = program;
    written = record.filter((event) => event.type === 'write' && !event.refused).map((event) => event.bytes);
    reported = record.some((event) => event.type === 'write' && event.fd === standard_error && !event.refused);
}

// Showing: the page opens on the run done, the last step (a hidden run's
// first, or the one its address names), its status said once every write has
// reached the terminal.
async function show_run() {
    reset_terminal();
    if (shown_source !== ran_program.source) {
        show_source(ran_program.source);
    }
    stop_shown = false;
    // What the features noted of the run before (a jump, a link) is not of this run.
    element('lesson-note').textContent = '';
    points.emit('program', ran_program);
    points.emit('run');
    // A step that the address asks for is shown first, once.
    const wanted = opening.step;
    opening.step = undefined;
    go_to(wanted === undefined ? (run_hidden() ? 0 : steps.length - 1) : Math.min(wanted, steps.length) - 1);
    await new Promise((resolve) => terminal.write('', resolve));
}

// A record that the step view cannot read stops it, and says why.
function stop_view(failure) {
    steps = [];
    at = -1;
    status_line.textContent = `The step view stopped: ${failure.message ?? failure}`;
    status_line.dataset.status = '';
    element('step-words').textContent = status_line.textContent;
    element('step-position').textContent = 'no steps';
}

async function run() {
    running = true;
    pause();
    run_again.setAttribute('aria-disabled', 'true');
    status_line.textContent = 'Running…';
    delete status_line.dataset.status;
    try {
        fold(await record_of_chosen_road());
    } catch (failure) {
        stop_view(failure);
        ran();
        // A record that the view cannot read is said on the page; anything else goes on to the console too.
        if (!(failure instanceof unreadable_report)) {
            throw failure;
        }
        return;
    }
    await show_run();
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
        if (!points.held(at + 1)) {
            go_to(at + 1);
        }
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
new ResizeObserver(
    in_next_frame(() => {
        if (at >= 0) {
            draw(svg, steps[at].state, svg.parentElement.clientWidth, steps[at].changed, shown_path());
        }
    }),
).observe(svg.parentElement);

// What the lesson's features take from the page: its steps and where it is,
// the way to a step, and its declared extension points (web/extension_points.js).
// It is frozen: a feature attaches through them, and replaces nothing.
const points = extension_points();
// The step that the page opens on, where its address names one (counted from
// 1), and the road that a hidden road's address names (its index).
const opening = { step: undefined, road: undefined };
const words_of = (step) => words_of_step(step, shown_path(), ran_road.hidden === true);
const lesson = Object.freeze({
    steps: () => steps,
    at: () => at,
    go_to,
    written: () => written,
    roads: () => roads,
    ran: () => ran_road,
    run_hidden,
    road_choice,
    refuse_report,
    version: element('kelbo12-source').dataset.version,
    // The source of the run shown: the script's, or a version's.
    get source_path() {
        return ran_program.source.path;
    },
    get source_lines() {
        return ran_program.source.lines;
    },
    script: source,
    program: () => ran_program,
    // The program that the next run runs, as a road chosen is.
    choose_program(program) {
        chosen_program = program ?? script_program;
    },
    source_view,
    svg,
    pause,
    words_of,
    // The hidden road named, at its end.
    reveal_road() {
        ran_road = named_road;
        go_to(at);
    },
    // The hidden version named, once its bug is found or given up: its address then names it too.
    reveal_program() {
        ran_program = { ...ran_program, hidden: false, address: ran_program.id };
        points.emit('program', ran_program);
        go_to(at);
    },
    drawing_said,
    on: points.on,
    hold_forward: points.hold_forward,
    opening,
});
install_embed();
install_predict(lesson);
install_step_address(lesson);
install_jump(lesson);
install_handout(lesson);
install_save_drawing(lesson);
install_state_view(lesson);
install_hidden_road(lesson);
install_mark_the_bug(lesson, install_program_choice(lesson));
install_worksheet(lesson);

show_source(source);
run();
