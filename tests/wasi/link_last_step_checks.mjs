// A link to a road's last step opens that step and says nothing of the road
// being shorter; one step past it opens the last step and says so. The road
// is the one where the heap refuses cell 3, its steps counted from a link to
// its first.

// OPEN_AT(fragment, what): the page loaded anew at the address's fragment, once it shows a step.
export async function check_link_to_last_step(driver, { open_at, version }, what) {
    const failures = [];
    const shown = () =>
        driver.evaluate(() => [document.getElementById('step-position').textContent, document.getElementById('lesson-note').textContent]);
    const link = (step) => `v=${version}&road=heap:3&step=${step}`;
    await open_at(link(1), `${what}: a link to step 1`);
    const [first] = await shown();
    const count = Number(/^step 1 of (\d+)$/.exec(first)?.[1]);
    if (!(count > 1)) {
        failures.push(`${what}: a link to step 1 of the heap refusing cell 3 shows ${first}`);
        return failures;
    }
    const cases = [
        { step: count, note: '' },
        { step: count + 1, note: `This road has ${count} steps, not ${count + 1}: its last step is shown.` },
    ];
    for (const c of cases) {
        await open_at(link(c.step), `${what}: ${link(c.step)}`);
        const [position, note] = await shown();
        if (position !== `step ${count} of ${count}` || note !== c.note) {
            failures.push(`${what}: the link ${link(c.step)} shows ${position}, saying "${note}", not step ${count} saying "${c.note}"`);
        }
    }
    return failures;
}
