// The step view's extension points (web/extension_points.js) under Node: each
// declared event reaches every listener, in the order they attached; an event
// that is not declared throws, whether listened to or emitted; Forward is held
// when any hold asks it, and every hold is asked until one does.
import assert from 'node:assert/strict';

import { event_types, extension_points } from '../../web/extension_points.js';

const points = extension_points();
const heard = [];
for (const type of event_types) {
    points.on(type, (...details) => heard.push(`first ${type} ${details.join(' ')}`));
    points.on(type, (...details) => heard.push(`second ${type} ${details.join(' ')}`));
}
points.emit('step', 4);
points.emit('run');
assert.deepEqual(heard, ['first step 4', 'second step 4', 'first run ', 'second run ']);
assert.deepEqual([...event_types], ['run', 'roads', 'step', 'program', 'stopped']);

for (const call of [() => points.on('shown', () => {}), () => points.emit('forward')]) {
    assert.throws(call, /the step view has no event "(shown|forward)": its events are run, roads, step, program, stopped/);
}
assert.throws(() => {
    points.on = () => {};
}, TypeError, 'a feature cannot replace an extension point');

assert.equal(points.held(3), false, 'with no hold, Forward goes on');
const asked = [];
points.hold_forward((next) => {
    asked.push(`a ${next}`);
    return false;
});
points.hold_forward((next) => {
    asked.push(`b ${next}`);
    return next === 7;
});
assert.equal(points.held(6), false);
assert.equal(points.held(7), true);
assert.deepEqual(asked, ['a 6', 'b 6', 'a 7', 'b 7']);
console.log(`${event_types.length} events, each to every listener in order; an unknown event throws; Forward held by a hold`);
