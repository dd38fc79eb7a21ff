// Two controls of the step view as a person meets them: Play runs on to the
// last step and stops there, its button saying Play again; and a window made
// narrow at the first step lays the drawing out anew, as at any other step.
export async function check_play_to_the_end(driver, all, { check, reader, same, what }) {
    await driver.click('#step-first');
    await reader('walk', 'step-forward', all.length - 2);
    await driver.click('#step-play');
    const deadline = Date.now() + 8000;
    let button = '';
    while (Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 200));
        button = await driver.evaluate(() => document.getElementById('step-play').textContent);
        if (button === 'Play') {
            break;
        }
    }
    const shown = await reader('now');
    check(
        button === 'Play' && same(shown, all.at(-1)),
        `${what}: Play from the step before the last ends at ${shown.position} with its button reading "${button}"`,
    );
}

export async function check_layout_anew_at_the_first_step(driver, { check, reader, what, wide, narrow }) {
    await driver.click('#step-first');
    await reader('now');
    const layout = () => driver.evaluate(() => document.getElementById('drawing').dataset.layout);
    const before = await layout();
    await driver.set_size(narrow.width, narrow.height, narrow.phone);
    let after = before;
    for (let k = 0; k < 40 && after === before; ++k) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        after = await layout();
    }
    await driver.set_size(wide.width, wide.height, wide.phone);
    check(before === 'row' && after === 'column', `${what}: at the first step, the window made narrow leaves the drawing laid out as a ${after}, not a column`);
}
