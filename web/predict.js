// Predict: stepping forward onto a step that sets a reference or a cell's
// next first asks where it will point, and on a road that names its failure,
// onto the step that fails, what the program does then. The view stays on the
// step before until the answer is given, so that nothing of the step (its
// words, its drawing, its terminal) gives it away.
import { cell_named, entry_name } from './steps.js';
import { repeats } from './state_repeats.js';
import { failure_answer, failure_asked, failure_at, failure_choices, failure_said, failure_told } from './failure_question.js';

const element = (id) => document.getElementById(id);

// A store whose line spells what it stores ("= nullptr;") asks nothing.
const spelled = (step) => step.args[1] === 'null' && /=\s*nullptr\s*;\s*$/.test(step.statement);

// The question that stepping onto STEP asks, or none; on a HIDDEN run, no failure's. A link's answer
// is the address it will hold, or "null"; a failure's, what the program does.
// A link that repeats an earlier step (a walk round a cycle) asks nothing again.
export function question_of(steps, index, hidden) {
    const step = steps[index];
    if (step === undefined) {
        return null;
    }
    const [first, second] = step.args;
    const link = step.kind === 'next' || (step.kind === 'ref' && step.changed.frame === entry_name);
    // A link into a drawing of no cell has one answer, null: no question.
    if (link && !spelled(step) && step.before.order.length > 0 && !repeats(steps, index)) {
        return { kind: 'link', owner: first, reference: step.kind === 'ref', answer: second };
    }
    const failure = hidden ? null : failure_at(steps, index);
    return failure === null ? null : { kind: 'failure', failure, answer: failure_answer(failure) };
}

// The choices, in the order that the drawing before the step shows them: each cell, and null, each named as the words name it.
function choices_of(question, state) {
    if (question.kind === 'failure') {
        return failure_choices(question.failure);
    }
    return [...state.order, null].map((address) => ({ value: address ?? 'null', said: cell_named(state, address) }));
}

function said_of(question, chosen, step) {
    if (question.kind === 'failure') {
        return failure_said(question.failure, chosen);
    }
    return cell_named(step.before, chosen === 'null' ? null : chosen);
}

function asked_in_words(question, step, view) {
    if (question.kind === 'failure') {
        return failure_asked(step, question.failure, view.source_path);
    }
    const owner = question.reference ? question.owner : `the next of ${cell_named(step.before, question.owner)}`;
    const line = step.line === undefined ? '' : `Line ${step.line} runs next: ${step.statement} `;
    return `${line}Where will ${owner} point?`;
}

export function install_predict(view) {
    const form = element('question');
    const legend = element('question-words');
    const choices = element('choices');
    const said = element('predict-said');
    const on = element('predict');
    let asked = new Set();
    let right = 0;
    let answered = 0;
    // The question open: the step it is for, and where the focus was.
    let open = null;

    const tally = () => `${right} of ${answered} predictions right`;

    function close() {
        open = null;
        form.hidden = true;
        legend.textContent = '';
        choices.replaceChildren();
        view.svg.classList.remove('asking');
    }

    function start_anew() {
        close();
        asked = new Set();
        right = 0;
        answered = 0;
        said.textContent = '';
    }

    function mark_chosen() {
        const chosen = choices.querySelector('input:checked')?.value;
        for (const cell of view.svg.querySelectorAll('.cell')) {
            cell.classList.toggle('chosen', cell.dataset.address === chosen);
        }
    }

    function ask(index) {
        const steps = view.steps();
        const question = question_of(steps, index, view.run_hidden());
        asked.add(index);
        open = { index, question, focus: document.activeElement };
        legend.textContent = asked_in_words(question, steps[index], view);
        form.dataset.owner = question.owner ?? '';
        // None is chosen for the learner.
        const buttons = choices_of(question, steps[index].before).map((choice) => {
            const label = document.createElement('label');
            const radio = document.createElement('input');
            Object.assign(radio, { type: 'radio', name: 'choice', value: choice.value });
            label.append(radio, ` ${choice.said}`);
            return label;
        });
        choices.replaceChildren(...buttons);
        form.hidden = false;
        said.textContent = '';
        view.svg.classList.add('asking');
        mark_chosen();
        choices.querySelector('input').focus();
    }

    function answer(chosen) {
        if (chosen === undefined) {
            said.textContent = 'Choose an answer first.';
            return;
        }
        const { index, question, focus } = open;
        close();
        const steps = view.steps();
        const good = chosen === question.answer;
        answered += 1;
        right += good ? 1 : 0;
        view.go_to(index);
        const words = view.words_of(steps[index]);
        const why = question.kind === 'failure' ? ` ${failure_told(steps, index, question.failure)}` : '';
        const verdict = good ? 'Right' : `Not this time (you said ${said_of(question, chosen, steps[index])})`;
        const count = index === steps.length - 1 ? `The end of the road: ${tally()}.` : `${tally()}.`;
        said.textContent = `${verdict}: ${words}${why} ${count}`;
        if (focus instanceof HTMLElement && focus.isConnected) {
            focus.focus();
        }
    }

    // Forward onto a step with a question asks it first, and holds the view where it is.
    let forwarded_to = -1;
    view.hold_forward((next) => {
        if (open !== null) {
            (choices.querySelector('input:checked') ?? choices.querySelector('input')).focus();
            return true;
        }
        if (on.checked && !asked.has(next) && question_of(view.steps(), next, view.run_hidden()) !== null) {
            ask(next);
            return true;
        }
        forwarded_to = next;
        return false;
    });

    form.addEventListener('submit', (event) => {
        event.preventDefault();
        if (open !== null) {
            answer(choices.querySelector('input:checked')?.value);
        }
    });
    choices.addEventListener('change', mark_chosen);
    // Enter on a choice answers, in every engine alike.
    choices.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && open !== null) {
            event.preventDefault();
            answer(choices.querySelector('input:checked')?.value);
        }
    });
    // A click or a touch on a cell in the drawing answers with it.
    view.svg.addEventListener('click', (event) => {
        const cell = event.target.closest?.('.cell');
        if (open === null || open.question.kind !== 'link' || cell === null || cell === undefined) {
            return;
        }
        answer(cell.dataset.address);
    });
    view.on('run', start_anew);
    // Any other way to a step (back, first, last, play, a jump) leaves the question unasked;
    // Forward onto the last step says the tally.
    view.on('step', (index) => {
        if (open !== null) {
            close();
        }
        if (on.checked && index === forwarded_to && index === view.steps().length - 1 && answered > 0) {
            said.textContent = `The end of the road: ${tally()}.`;
        }
        forwarded_to = -1;
    });
    on.addEventListener('change', () => {
        if (!on.checked) {
            close();
        }
    });
}
