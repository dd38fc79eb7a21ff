// Runs the program's module, inlined in the page, through a WASI shim, and shows its
// standard output and standard error in a terminal as a terminal would.
import { ConsoleStdout, File, OpenFile, WASI } from '@bjorn3/browser_wasi_shim';
import { Terminal } from '@xterm/xterm';

// The transcript's longest line is 141 characters: no line may wrap.
const columns = 141;
const rows = 14;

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

const status_line = document.getElementById('status');
const narration = document.getElementById('narration');
const run_again = document.getElementById('run-again');

function module_bytes() {
    const text = atob(document.getElementById('kelbo12-module').textContent.trim());
    return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

const compiled = WebAssembly.compile(module_bytes());

function show(bytes, decoder) {
    terminal.write(bytes);
    narration.textContent += decoder.decode(bytes, { stream: true });
}

// While the program runs, "Run again" does nothing; it is marked so rather
// than disabled, since a disabled button would lose the keyboard's focus.
let running = false;

async function run() {
    running = true;
    run_again.setAttribute('aria-disabled', 'true');
    status_line.textContent = 'Running…';
    terminal.reset();
    narration.textContent = '';
    const decoder = new TextDecoder();
    const output = (bytes) => show(bytes, decoder);
    const wasi = new WASI(['kelbo12'], [], [new OpenFile(new File([])), new ConsoleStdout(output), new ConsoleStdout(output)]);
    // The module reports each step of the run as it takes it, one ASCII record
    // a call (its kelbo12_steps.report import): they are kept in order here.
    const record = [];
    globalThis.kelbo12_record = record;
    let memory;
    const report = (pointer, length) => {
        record.push(String.fromCharCode(...new Uint8Array(memory.buffer, pointer, length)));
    };
    const instance = await WebAssembly.instantiate(await compiled, {
        wasi_snapshot_preview1: wasi.wasiImport,
        kelbo12_steps: { report },
    });
    memory = instance.exports.memory;
    let status;
    try {
        status = wasi.start(instance);
    } catch (failure) {
        status_line.textContent = `The program stopped: ${failure}`;
        status_line.dataset.status = '';
        ran();
        throw failure;
    }
    // Every write has reached the terminal before the status is shown.
    await new Promise((resolve) => terminal.write('', resolve));
    status_line.textContent = `Exit status ${status}${status === 0 ? ' (a normal run)' : ' (a failure, reported above)'}`;
    status_line.dataset.status = String(status);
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
run();
