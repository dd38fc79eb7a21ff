// The steps that only repeat what an earlier step did: its place, its report,
// its writes and the state before and after it are an earlier step's. A walk round a
// cycle of cells does so at every turn after its second, for ever.
const repeated_of = new WeakMap();

const state_key = (state) =>
    JSON.stringify([state.cells.map((cell) => [cell.address, cell.value, cell.next]), state.frames.map((frame) => [frame.name, frame.locals])]);

// Whether step INDEX of STEPS repeats an earlier one; worked out once for each run's steps.
export function repeats(steps, index) {
    let repeated = repeated_of.get(steps);
    if (repeated === undefined) {
        const seen = new Set();
        repeated = steps.map((step) => {
            const place = step.place ?? step.within?.place;
            const key = `${step.kind} ${place?.file}:${place?.line} ${step.args.join(' ')} ${JSON.stringify(step.pieces)} ${state_key(step.before)} ${state_key(step.state)}`;
            const again = seen.has(key);
            seen.add(key);
            return again;
        });
        repeated_of.set(steps, repeated);
    }
    return repeated[index] === true;
}
