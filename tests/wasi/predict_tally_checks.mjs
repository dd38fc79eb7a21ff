// With Predict on and nothing answered yet, reaching the road's end says no
// tally: there is nothing to count, and "0 of 0 links predicted" would tell
// the learner of answers never given. Last, Back, then Forward onto the last
// step, as a learner would try the end first.

export async function check_no_tally_unanswered(driver, what) {
    const failures = [];
    const predict_on = () => driver.evaluate(() => document.getElementById('predict').checked);
    const was_on = await predict_on();
    if (!was_on) {
        await driver.click('#predict');
    }
    for (const id of ['#step-last', '#step-back', '#step-forward']) {
        await driver.click(id);
    }
    const [position, said] = await driver.evaluate(() => [
        document.getElementById('step-position').textContent,
        document.getElementById('predict-said').textContent,
    ]);
    const [, at, of] = /^step (\d+) of (\d+)$/.exec(position) ?? [];
    if (at === undefined || at !== of) {
        failures.push(`${what}: with Predict on, Last, Back and Forward show ${position}, not the last step`);
    }
    if (said !== '') {
        failures.push(`${what}: with Predict on and nothing answered, Last, Back and Forward say "${said}"`);
    }
    if ((await predict_on()) !== was_on) {
        await driver.click('#predict');
    }
    return failures;
}
