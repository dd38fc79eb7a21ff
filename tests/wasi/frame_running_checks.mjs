// A frame's outline is dashed only when its call is not in progress. At each
// step of the script kelbo12's frame is drawn solid, and dashed at the run
// frame's steps before and after it; at a step inside a helper (the source
// marks its calling line) the helper's frame is drawn, solid, labelled with
// that line; at any other step no helper's frame is drawn.

import { each_step } from './step_walk.mjs';

// In the page: each step's frames as drawn (the slider's walk, step_walk.mjs).
function frames_in_page() {
    return globalThis.kelbo12_each_step(() => ({
        step: document.getElementById('step-position').textContent,
        in_script: document.getElementById('step-words').textContent.startsWith('line '),
        caller: document.querySelector('#source .caller')?.dataset.line ?? null,
        frames: [...document.querySelectorAll('#drawing .frame')].map((frame) => ({
            label: [...frame.querySelectorAll('.frame-label')].map((text) => text.textContent).join(' '),
            dashes: getComputedStyle(frame.querySelector('.frame-outline')).strokeDasharray,
        })),
    }));
}

export async function check_frames_running(driver, what) {
    const failures = [];
    const dashed = (frame) => frame.dashes !== 'none' && frame.dashes !== '';
    const said = (frames) => frames.map((f) => `"${f.label}"${dashed(f) ? ' dashed' : ' solid'}`).join(', ');
    let in_helpers = 0;
    for (const s of await each_step(driver, frames_in_page)) {
        const script = s.frames.filter((f) => /^kelbo12\b/.test(f.label));
        const helpers = s.frames.filter((f) => !/^kelbo12\b/.test(f.label));
        if (script.length !== 1 || dashed(script[0]) === s.in_script) {
            failures.push(
                `${what}, ${s.step}: ${s.in_script ? 'a step of the script' : 'a step outside the script'} draws the frames ${said(s.frames)}`,
            );
        }
        if (s.caller === null) {
            if (helpers.length > 0) {
                failures.push(`${what}, ${s.step}: no helper runs, but the drawing has the frames ${said(s.frames)}`);
            }
            continue;
        }
        in_helpers += 1;
        const called = helpers.filter((f) => new RegExp(`\\bfrom line ${s.caller}$`).test(f.label));
        if (helpers.length !== 1 || called.length !== 1 || dashed(called[0])) {
            failures.push(
                `${what}, ${s.step}: inside a helper called from line ${s.caller}, the drawing has the frames ${said(s.frames)}, ` +
                    'not the helper running (solid) from that line',
            );
        }
    }
    if (in_helpers === 0) {
        failures.push(`${what}: no step is inside a helper`);
    }
    return failures;
}
