// Runs kelbo12.wasm, inlined in the page, through a WASI shim, and shows its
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
// Within reach of the page's test, and of anyone curious in the browser's console.
globalThis.kelbo12_terminal = terminal;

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

async function run() {
    run_again.disabled = true;
    status_line.textContent = 'Running…';
    terminal.reset();
    narration.textContent = '';
    const decoder = new TextDecoder();
    const output = (bytes) => show(bytes, decoder);
    const wasi = new WASI(['kelbo12'], [], [new OpenFile(new File([])), new ConsoleStdout(output), new ConsoleStdout(output)]);
    const instance = await WebAssembly.instantiate(await compiled, { wasi_snapshot_preview1: wasi.wasiImport });
    let status;
    try {
        status = wasi.start(instance);
    } catch (failure) {
        status_line.textContent = `The program stopped: ${failure}`;
        status_line.dataset.status = '';
        run_again.disabled = false;
        throw failure;
    }
    // Every write has reached the terminal before the status is shown.
    await new Promise((resolve) => terminal.write('', resolve));
    status_line.textContent = `Exit status ${status}${status === 0 ? ' (a normal run)' : ' (a failure, reported above)'}`;
    status_line.dataset.status = String(status);
    run_again.disabled = false;
}

run_again.addEventListener('click', () => {
    run();
});
run();
