// The arrow keys, Home and End step the view from anywhere in it but three
// controls, where they keep their own work: in the step slider they move the
// slider (which goes to its step and asks no question, even with Predict on),
// in the Predict choices they move the choice and leave the question open on
// the step before, and in the link's text they move the caret as in any
// read-only text. None of them steps the view there, or is lost.

// What the view shows: its step, the question if one is open, the focus (by id, or a choice's name), and the link's caret.
function view_in_page() {
    const form = document.getElementById('question');
    const text = document.getElementById('link-text');
    return {
        position: document.getElementById('step-position').textContent,
        question: form.hidden ? null : document.getElementById('question-words').textContent,
        checked: form.querySelector('input[name="choice"]:checked')?.value ?? null,
        focus: document.activeElement?.id || document.activeElement?.name || 'nothing',
        caret: [text.selectionStart, text.selectionEnd],
        outside: [document.getElementById('keys-outside')?.selectionStart, document.getElementById('keys-outside')?.selectionEnd],
    };
}

export async function check_keys_in_controls(driver, plain, what) {
    const failures = [];
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    const view = () => driver.evaluate(view_in_page);
    const step = (index) => `step ${index + 1} of ${plain.length}`;
    const slide_to = (index) =>
        driver.evaluate((value) => {
            const slider = document.getElementById('step-slider');
            slider.value = String(value);
            slider.dispatchEvent(new Event('input'));
        }, index + 1);
    // A run anew, with Predict on: no step asked yet.
    await driver.evaluate(() => delete document.getElementById('status').dataset.status);
    await driver.click('#run-again');
    for (const deadline = Date.now() + 30000; (await driver.evaluate(() => document.getElementById('status').dataset.status)) === undefined; ) {
        if (Date.now() > deadline) {
            throw new Error(`${what}: the run did not end within 30 s`);
        }
        await pause(50);
    }
    const predict_was = await driver.evaluate(() => document.getElementById('predict').checked);
    if (!predict_was) {
        await driver.click('#predict');
    }
    // The step after BEFORE asks where head's next will point.
    const asking = plain.findIndex((s) => s.words.includes('head->next = new_cell;'));
    const before = asking - 1;

    // The slider.
    await slide_to(before);
    await driver.evaluate(() => document.getElementById('step-slider').focus());
    const last = plain.length - 1;
    const on_slider = [['ArrowRight', asking], ['ArrowLeft', before], ['ArrowUp', asking], ['ArrowDown', before], ['End', last], ['Home', 0]];
    for (const [key, index] of on_slider) {
        await driver.press(key, false);
        const shown = await view();
        if (shown.position !== step(index) || shown.question !== null || shown.focus !== 'step-slider') {
            failures.push(
                `${what}: ${key} in the step slider shows ${shown.position}${shown.question === null ? '' : `, asking "${shown.question}"`}, ` +
                    `the focus on ${shown.focus}, not ${step(index)} with the focus kept`,
            );
        }
    }

    // The Predict choices.
    await slide_to(before);
    await driver.click('#step-forward');
    const asked = await view();
    const choices = await driver.evaluate(() => [...document.querySelectorAll('#choices input[name="choice"]')].map((r) => r.value));
    if (asked.question === null || choices.length < 2) {
        failures.push(`${what}: Forward onto ${step(asking)} with Predict on asks nothing (${JSON.stringify(asked)})`);
    } else {
        const in_choices = [['ArrowRight', choices[1]], ['ArrowLeft', choices[0]], ['End', null], ['Home', null]];
        for (const [key, choice] of in_choices) {
            const was = (await view()).checked;
            await driver.press(key, false);
            const shown = await view();
            const expected = choice ?? was;
            if (shown.position !== step(before) || shown.question === null || shown.focus !== 'choice' || shown.checked !== expected) {
                failures.push(
                    `${what}: ${key} in the Predict choices shows ${shown.position}, ${shown.question === null ? 'the question gone' : 'the question open'}, ` +
                        `${shown.checked} chosen, the focus on ${shown.focus}; not ${step(before)}, the question open, ${expected} chosen`,
                );
            }
        }
        await driver.click('#step-back');
    }

    // The link's text, shown where the clipboard refuses it.
    await driver.evaluate(() => {
        Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: () => Promise.reject(new Error('no clipboard')) } });
    });
    // The click lands where the button was when the driver found it: the status,
    // said once the terminal shows the step (Back just went to), can reflow the
    // controls' row and move it, later under load. So: once that is said, and the
    // button has stayed put for three frames.
    await driver.evaluate(
        () => new Promise((resolve) => {
            const button = document.getElementById('link-step');
            const shown = () => document.getElementById('terminal-frame').dataset.step === document.getElementById('drawing').dataset.step;
            let last = '';
            let same = 0;
            const look = () => {
                const { x, y } = button.getBoundingClientRect();
                same = shown() && `${x},${y}` === last ? same + 1 : 0;
                last = `${x},${y}`;
                if (same >= 3) {
                    resolve();
                } else {
                    requestAnimationFrame(look);
                }
            };
            look();
        }),
    );
    await driver.click('#link-step');
    for (const deadline = Date.now() + 5000; (await view()).focus !== 'link-text' && Date.now() < deadline; ) {
        await pause(50);
    }
    await driver.evaluate(() => delete navigator.clipboard);
    const linked = await view();
    if (linked.focus !== 'link-text') {
        failures.push(`${what}: with no clipboard, "Link to this step" leaves the focus on ${linked.focus}, not the link's text`);
    }
    // The caret moves there as it does in a read-only text of the page's own outside the step view,
    // which each engine moves by these keys in its own way (Chromium not at all).
    const text_keys = ['End', 'ArrowLeft', 'Home', 'ArrowRight'];
    const carets = async () => {
        const seen = [];
        for (const key of text_keys) {
            await driver.press(key, false);
            seen.push(await view());
        }
        return seen;
    };
    const in_link = linked.focus === 'link-text' ? await carets() : [];
    await driver.evaluate((link) => {
        document.body.insertAdjacentHTML('beforeend', '<input id="keys-outside" type="text" readonly aria-label="outside">');
        const outside = document.getElementById('keys-outside');
        outside.value = link;
        outside.focus();
        outside.select();
    }, await driver.evaluate(() => document.getElementById('link-text').value));
    const outside = (await carets()).map((shown) => (shown.focus === 'keys-outside' ? shown.outside : null));
    await driver.evaluate(() => document.getElementById('keys-outside').remove());
    in_link.forEach((shown, i) => {
        if (shown.position !== linked.position || shown.focus !== 'link-text' || !same(shown.caret, outside[i])) {
            failures.push(
                `${what}: ${text_keys[i]} in the link's text shows ${shown.position}, the focus on ${shown.focus}, the caret at ${shown.caret}; ` +
                    `not ${linked.position}, the caret at ${outside[i]} as in a text outside the step view`,
            );
        }
    });
    if (!predict_was) {
        await driver.click('#predict');
    }
    return failures;
}
