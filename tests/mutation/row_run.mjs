// One row's command run under a time limit. Its process tree is watched while
// it runs, each process known by its id and start time, since the browsers
// that puppeteer starts leave the row's process group and outlive a killed
// parent as orphans: when the row ends, or its time is up, whatever of that
// tree is still running is killed, and nothing of it is left behind.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

const output_kept = 64 * 1024;
const watch_every_ms = 500;

// { pid: { parent, started } } of every process that runs, from /proc/<pid>/stat:
// one that has ended but is not yet reaped (a zombie) holds nothing and is left out.
function processes() {
    const found = new Map();
    for (const entry of readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) {
            continue;
        }
        try {
            const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
            // The fields after the command's name, which may hold spaces and parentheses.
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            if (fields[0] !== 'Z' && fields[0] !== 'X') {
                found.set(Number(entry), { parent: Number(fields[1]), started: fields[19] });
            }
        } catch {
            // It ended while it was read.
        }
    }
    return found;
}

// Adds to KNOWN (pid to start time) every running descendant of ROOT and
// of the processes already known, which may have lost their parent.
function watch_tree(root, known) {
    const all = processes();
    const children = new Map();
    for (const [pid, { parent }] of all) {
        children.set(parent, [...(children.get(parent) ?? []), pid]);
    }
    const alive = [...known].filter(([pid, started]) => all.get(pid)?.started === started).map(([pid]) => pid);
    const pending = root === undefined ? alive : [root, ...alive];
    const seen = new Set();
    while (pending.length > 0) {
        const pid = pending.pop();
        if (seen.has(pid) || !all.has(pid)) {
            continue;
        }
        seen.add(pid);
        if (!known.has(pid)) {
            known.set(pid, all.get(pid).started);
        }
        pending.push(...(children.get(pid) ?? []));
    }
}

function signal_all(pids, signal) {
    for (const pid of pids) {
        try {
            process.kill(pid, signal);
        } catch {
            // It ended in the meantime.
        }
    }
}

// Kills every known process that still runs (the same id and start time) and
// all that they started: each is stopped first, so that none starts another
// unseen, then all are killed, until none runs.
export async function end_known(known) {
    const alive = () => {
        const all = processes();
        return [...known].filter(([pid, started]) => all.get(pid)?.started === started).map(([pid]) => pid);
    };
    for (let round = 0; round < 50; ++round) {
        watch_tree(undefined, known);
        const running = alive();
        if (running.length === 0) {
            return;
        }
        signal_all(running, 'SIGSTOP');
        watch_tree(undefined, known);
        signal_all(alive(), 'SIGKILL');
        await sleep(100);
    }
}

const running_rows = new Set();
let ending = false;

// Resolves to { outcome: passed, failed, timeout or stopped, seconds, output };
// once the rows are being ended, none starts.
export async function run_row({ command, cwd, environment, timeout_seconds }) {
    const started = Date.now();
    if (ending) {
        return { outcome: 'stopped', seconds: 0, output: '' };
    }
    const known = new Map();
    const child = spawn(command[0], command.slice(1), { cwd, env: environment, stdio: ['ignore', 'pipe', 'pipe'] });
    const entry = { known };
    running_rows.add(entry);
    let output = '';
    const keep = (chunk) => {
        output = (output + chunk).slice(-output_kept);
    };
    child.stdout.on('data', keep);
    child.stderr.on('data', keep);
    let timed_out = false;
    const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    const closed = new Promise((resolve) => child.once('close', resolve));
    const failure = await new Promise((resolve) => {
        child.once('spawn', () => resolve(undefined));
        child.once('error', resolve);
    });
    if (failure !== undefined) {
        running_rows.delete(entry);
        return { outcome: 'failed', seconds: (Date.now() - started) / 1000, output: failure.message };
    }
    const deadline = started + timeout_seconds * 1000;
    let result;
    while (result === undefined) {
        watch_tree(child.pid, known);
        if (Date.now() > deadline) {
            timed_out = true;
            await end_known(known);
        }
        // Unreferenced, so that a timer left from the race keeps no one waiting at the end.
        result = await Promise.race([exited, sleep(watch_every_ms, undefined, { ref: false })]);
    }
    await end_known(known);
    // The rest of its output, unless something unknown still holds its pipes.
    await Promise.race([closed, sleep(5000, undefined, { ref: false })]);
    running_rows.delete(entry);
    const seconds = (Date.now() - started) / 1000;
    const outcome = timed_out ? 'timeout' : result.code === 0 ? 'passed' : 'failed';
    return { outcome, seconds, output };
}

// Ends every row still running, and starts no other, as the sampler stops early.
export async function end_all_rows() {
    ending = true;
    await Promise.all([...running_rows].map(({ known }) => end_known(known)));
}
