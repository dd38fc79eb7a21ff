// A cell that the heap has just given, at its step, before any reference is
// set to it, is drawn as the others are: no dashed outline, no "apart" beside
// its address, and its words say nothing of it being apart. A cell stands
// apart only once it was referred to and then by nothing.

import { each_step } from './step_walk.mjs';

// In the page: at each step where the heap gives a cell, what the drawing
// shows of that cell (the slider's walk, step_walk.mjs).
function new_cells_in_page() {
    return globalThis.kelbo12_each_step(() => {
        const words = document.getElementById('step-words').textContent;
        const address = / the heap gives the \w+ cell, at (0x[0-9a-f]+)/.exec(words)?.[1];
        if (address === undefined) {
            return null;
        }
        const cell = [...document.querySelectorAll('#drawing .cell')].find((group) =>
            group.querySelector('.address').textContent.startsWith(address),
        );
        return {
            step: document.getElementById('step-position').textContent,
            address,
            drawn: cell !== undefined,
            label: cell?.querySelector('.address').textContent ?? null,
            dashes: cell === undefined ? null : getComputedStyle(cell.querySelector('.body')).strokeDasharray,
            said_apart: document.getElementById('drawing-words').textContent.includes(`apart, nothing refers to it: cell at ${address}`),
        };
    });
}

// The normal run asks the heap for three cells.
const cells_made = 3;

// The failures of the normal run's steps at the size shown, each named with WHAT.
export async function check_new_cells_not_apart(driver, what) {
    const seen = await each_step(driver, new_cells_in_page);
    const failures = [];
    if (seen.length !== cells_made) {
        failures.push(`${what}: ${seen.length} steps say the heap gives a cell, not ${cells_made}`);
    }
    for (const cell of seen) {
        const solid = cell.dashes === 'none' || cell.dashes === '';
        if (!cell.drawn || cell.label !== cell.address || !solid || cell.said_apart) {
            failures.push(
                `${what}, ${cell.step}: the cell just made at ${cell.address} is drawn apart, as nothing refers to it ` +
                    `(${cell.drawn ? `its address reads "${cell.label}", its outline's dashes ${cell.dashes}` : 'it is not drawn'}` +
                    `${cell.said_apart ? ', and its words say "apart, nothing refers to it"' : ''})`,
            );
        }
    }
    return failures;
}
