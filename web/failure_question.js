// The question before a failure: on a road that names its failure, the step
// before the one that fails asks what the program does when that thing fails,
// before any of that step's words are shown. What fails is read from the steps:
// a write that a stream refuses, a check that finds null, and the heap's
// refusal, which is its raise of STORAGE_ERROR where the cell was asked for.
import { cell_named, place_said } from './steps.js';

const refused = (step) => step.kind === 'write' && step.pieces.some((piece) => piece.refused);

// What fails at STEP: 'heap', 'write', 'report' (standard error's), 'check', or null.
function failure_of(step) {
    if (step === undefined) {
        return null;
    }
    if (refused(step)) {
        return step.fd === 2 ? 'report' : 'write';
    }
    if (step.kind === 'check' && step.args[2] === 'null') {
        return 'check';
    }
    return step.kind === 'raise' && step.args[0] === 'STORAGE_ERROR' ? 'heap' : null;
}

// What learners expect; a report that cannot go out has its own.
const expected = {
    on: 'the line goes on as if nothing had happened',
    null: 'a null comes back, and the script goes on',
    report: 'the run ends with a failure report on standard error, and exit status 1',
};
const expected_of_report = {
    on: 'the run ends as if nothing had failed, with exit status 0',
    out: 'the report goes to standard output instead',
    lost: 'the run ends with exit status 1, and the report is lost',
};

// The failure that stepping onto INDEX meets, the first of its kind on the road, or null.
export function failure_at(steps, index) {
    const kind = failure_of(steps[index]);
    return kind !== null && !steps.slice(0, index).some((step) => failure_of(step) === kind) ? kind : null;
}

export const failure_choices = (kind) =>
    Object.entries(kind === 'report' ? expected_of_report : expected).map(([value, said]) => ({ value, said }));
export const failure_answer = (kind) => (kind === 'report' ? 'lost' : 'report');
export const failure_said = (kind, chosen) => (kind === 'report' ? expected_of_report : expected)[chosen];

function premise(step, kind) {
    const [name, held] = step.args;
    switch (kind) {
        case 'heap':
            return 'the heap has no storage for the cell';
        case 'write':
            return 'standard output refuses this write';
        case 'report':
            return 'standard error refuses the failure report';
        default:
            return name === '-' ? 'access_check is made to find null' : `access_check(${name}) is made to find null, though ${name} refers to ${cell_named(step.before, held)}`;
    }
}

export function failure_asked(step, kind, source_path) {
    const place = step.place ?? step.within?.place;
    const where = step.line === undefined ? `Next, at ${place_said(place, source_path)}, outside the script.` : `Line ${step.line} runs next: ${step.statement}`;
    return `${where} On this road ${premise(step, kind)}. What does the program do?`;
}

// What followed the failure at INDEX, from the steps after it: the report, the status, and why.
export function failure_told(steps, index, kind) {
    const later = steps.slice(index);
    const report = later.find((step) => step.fd === 2);
    const raised = later.find((step) => step.kind === 'raise')?.args[0];
    const named = later.filter((step) => step.kind === 'raise' && step.index < (report?.index ?? Infinity)).at(-1)?.args[0];
    const status = steps.at(-1).status;
    if (kind === 'report') {
        return `The run ends with exit status ${status}, its report lost. Why: standard error was the last place left to say it; the status still tells the failure.`;
    }
    const text = new TextDecoder().decode(new Uint8Array(report?.pieces.flatMap((piece) => piece.bytes) ?? [])).trim();
    const why = {
        heap: 'the heap gives no null when it has no storage: it raises STORAGE_ERROR',
        write: `a refused write is not lost in silence: it raises ${raised}`,
        check: 'access_check lets no read through null go on: it raises CONSTRAINT_ERROR',
    }[kind];
    const turned = named !== raised ? ` Shutting down fails too, and a file that cannot be closed is the program's fault: the report names ${named}.` : '';
    return (
        `The last-chance handler writes “${text}” to standard error, and the run ends with exit status ${status}. ` +
        `Why: ${why}, which nothing in the script catches, so the handler shuts the run down and reports it.${turned}`
    );
}
