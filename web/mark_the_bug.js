// Mark the bug, on a faulty version's run: the line under the source's line
// cursor (Up and Down in the source, a click or a touch on a line), or the
// step's own line where no cursor is, is marked as the bug, by the button or
// by M in the source. The page says whether that line is part of the
// version's edit; for lines left out, the lines on either side of the gap
// count. Once it is, or once the learner gives up, the page shows the
// version's lines beside the script's and says what goes wrong, and only then
// names a hidden version and its length. The tally counts the versions whose
// bug was found, and those found at the first mark.
import { lines_beside } from './lines_beside.js';

const element = (id) => document.getElementById(id);

function add(parent, tag, text) {
    const node = document.createElement(tag);
    node.textContent = text;
    parent.append(node);
    return node;
}

export function install_mark_the_bug(view, choice) {
    const exercise = element('exercise');
    const said = element('mark-said');
    const tally = element('bug-tally');
    const answer = element('bug-answer');
    // By the versions' ids: those found, found at the first mark, marked wrong once, and answered.
    const found = new Set();
    const first_try = new Set();
    const missed = new Set();
    const answered = new Set();
    let program = view.program();

    const say_tally = () => {
        tally.textContent = `Bugs found: ${found.size} of ${choice.count}, ${first_try.size} at the first try.`;
    };

    function show_answer() {
        const { version } = program;
        answer.replaceChildren();
        add(answer, 'h2', `The bug: ${version.name}`);
        answer.append(lines_beside(view.script, program.source, version.hunks));
        add(answer, 'p', version.explanation);
        answer.hidden = false;
        answered.add(program.id);
        choice.solved(program);
        if (program.hidden) {
            view.reveal_program();
        }
    }

    function mark() {
        const cursor = view.source_view.querySelector('.cursor')?.dataset.line;
        const line = Number(cursor ?? view.steps()[view.at()]?.shown_line ?? 0);
        if (line < 1) {
            said.textContent = 'Put the line cursor on a line first: Up and Down in the source, or a click on a line.';
            return;
        }
        const { id, version } = program;
        const named = `Line ${line}, ${view.source_lines[line - 1].trim() || 'a blank line'},`;
        if (!version.marked.includes(line)) {
            missed.add(id);
            said.textContent = `${named} is not part of the edit. Try another line, or give up.`;
            return;
        }
        if (!answered.has(id)) {
            found.add(id);
            if (!missed.has(id)) {
                first_try.add(id);
            }
            say_tally();
        }
        said.textContent = `${named} is part of the edit: that is the bug, “${version.name}”. What goes wrong follows.`;
        show_answer();
    }

    element('mark-bug').addEventListener('click', mark);
    element('give-up').addEventListener('click', () => {
        if (program.id === '') {
            return;
        }
        const lines = program.version.marked;
        said.textContent = `The bug, “${program.version.name}”, is at line${lines.length > 1 ? 's' : ''} ${lines.join(', ')}. What goes wrong follows.`;
        show_answer();
    });
    view.source_view.addEventListener('keydown', (event) => {
        if (program.id !== '' && event.key.toLowerCase() === 'm' && !event.altKey && !event.ctrlKey && !event.metaKey) {
            event.preventDefault();
            mark();
        }
    });
    // A run that the page stopped is a clue in itself: the learner is asked for the line behind it.
    view.on('stopped', () => {
        if (program.id !== '' && !answered.has(program.id)) {
            said.textContent = 'The page stopped this run, which would go on for ever: which line makes it so? Mark it.';
        }
    });
    view.on('run', () => {
        program = view.program();
        const version = program.id !== '';
        exercise.hidden = !version;
        answer.hidden = true;
        answer.replaceChildren();
        said.textContent = '';
        say_tally();
        if (version) {
            view.source_view.setAttribute('aria-keyshortcuts', 'M');
        } else {
            view.source_view.removeAttribute('aria-keyshortcuts');
        }
    });
}
