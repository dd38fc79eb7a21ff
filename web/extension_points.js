// The declared ways in which a feature of the page attaches to the step view:
// listeners of the view's events, and holds on Forward. No feature replaces
// another's function, so none depends on the order in which they are installed.
//   run      a run recorded and folded, before its first step is shown
//   roads    the roads counted from the normal run
//   step     a step shown (its index)
//   program  the program of the run shown: at each run, before its first
//            step, and again when a hidden version is named
//   stopped  the step at which the page stopped a run, shown the first time
export const event_types = Object.freeze(['run', 'roads', 'step', 'program', 'stopped']);

export function extension_points() {
    const listeners = new Map(event_types.map((type) => [type, []]));
    const holds = [];
    const of_type = (type) => {
        const found = listeners.get(type);
        if (found === undefined) {
            throw new Error(`the step view has no event "${type}": its events are ${event_types.join(', ')}`);
        }
        return found;
    };
    return Object.freeze({
        on(type, listener) {
            of_type(type).push(listener);
        },
        emit(type, ...details) {
            for (const listener of of_type(type)) {
                listener(...details);
            }
        },
        // A hold takes the index that Forward would show, and returns true to keep the view where it is.
        hold_forward(hold) {
            holds.push(hold);
        },
        held(next) {
            return holds.some((hold) => hold(next));
        },
    });
}
