// Two ways to jump: the step slider, and a line of the source as a target.
// In the source, Up and Down move a line cursor, and Enter (or a click or a
// touch on a line) goes to the next step at that line, wrapping around. A step
// outside the file is at the line that the file was left from.
const element = (id) => document.getElementById(id);

// The first step after AT, wrapping around, whose line is LINE; -1 if none is.
export function next_step_at(lines, at, line) {
    for (let k = 1; k <= lines.length; ++k) {
        const index = (at + k) % lines.length;
        if (lines[index] === line) {
            return index;
        }
    }
    return -1;
}

// "of 66": said only where the run is not hidden.
const of_total = (view) => (view.run_hidden() ? '' : ` of ${view.steps().length}`);

function install_slider(view) {
    const slider = element('step-slider');
    const said = (index) => `step ${index + 1}${of_total(view)}, ${view.words_of(view.steps()[index])}`;
    // On a hidden run the slider reaches only as far as the steps shown yet.
    let reached = 0;
    view.on('run', () => {
        reached = 0;
    });
    view.on('step', (index) => {
        reached = Math.max(reached, index + 1);
        slider.max = String(view.run_hidden() ? reached : view.steps().length);
        slider.value = String(index + 1);
        slider.setAttribute('aria-valuetext', said(index));
    });
    slider.addEventListener('input', () => {
        view.pause();
        view.go_to(Number(slider.value) - 1);
    });
}

function install_line_cursor(view) {
    const source = view.source_view;
    const note = element('lesson-note');
    let lines = [];
    let cursor = 0;
    view.on('run', () => {
        lines = view.steps().map((step) => step.shown_line);
    });
    function put_cursor(line) {
        cursor = Math.min(Math.max(line, 1), view.source_lines.length);
        source.querySelector('.cursor')?.classList.remove('cursor');
        const shown = source.querySelector(`[data-line="${cursor}"]`);
        shown.classList.add('cursor');
        const top = shown.offsetTop;
        if (top < source.scrollTop || top + shown.offsetHeight > source.scrollTop + source.clientHeight) {
            source.scrollTo({ top: Math.max(0, top - source.clientHeight / 2), behavior: 'instant' });
        }
        note.textContent = `Line ${cursor}: ${view.source_lines[cursor - 1].trim() || 'blank'}`;
    }
    function go_to_line(line) {
        const index = next_step_at(lines, view.at(), line);
        if (index < 0) {
            note.textContent = `No step of this road is at line ${line}.`;
            return;
        }
        view.pause();
        view.go_to(index);
        note.textContent = `Line ${line}: step ${index + 1}${of_total(view)}.`;
    }
    source.addEventListener('keydown', (event) => {
        if (event.altKey || event.ctrlKey || event.metaKey) {
            return;
        }
        if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
            event.preventDefault();
            const from = cursor === 0 ? lines[view.at()] || 1 : cursor;
            put_cursor(cursor === 0 ? from : from + (event.key === 'ArrowDown' ? 1 : -1));
        } else if (event.key === 'Enter' && cursor !== 0) {
            event.preventDefault();
            go_to_line(cursor);
        }
    });
    source.addEventListener('click', (event) => {
        const line = event.target.closest('.line');
        if (line !== null) {
            put_cursor(Number(line.dataset.line));
            go_to_line(cursor);
        }
    });
}

export function install_jump(view) {
    install_slider(view);
    install_line_cursor(view);
}
