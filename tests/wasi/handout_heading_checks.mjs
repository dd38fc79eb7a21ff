// The printed handout's heading names the road run, and says ", and standard
// error refuses the report" exactly when that box was ticked for the run: on
// the road where the heap refuses cell 3, ticked and not. Where the driver
// can print (media), the heading is shown in print.

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function check_handout_heading(driver, what) {
    const failures = [];
    for (const refused of [true, false]) {
        const road = await driver.evaluate(() => {
            const select = document.getElementById('road');
            select.value = select.querySelector('option[data-fault="heap:3"]').value;
            delete document.getElementById('status').dataset.status;
            return select.querySelector('option:checked').textContent;
        });
        if ((await driver.evaluate(() => document.getElementById('refuse-report').checked)) !== refused) {
            await driver.click('#refuse-report');
        }
        await driver.click('#run-again');
        let heading = null;
        for (const deadline = Date.now() + 30000; heading === null && Date.now() < deadline; ) {
            await pause(50);
            heading = await driver.evaluate(() =>
                document.getElementById('status').dataset.status !== undefined && document.getElementById('handout').dataset.states !== undefined
                    ? document.querySelector('#handout h1').textContent
                    : null,
            );
        }
        const expected = `kelbo12, ${road}${refused ? ', and standard error refuses the report' : ''}`;
        if (heading !== expected) {
            failures.push(`${what}: with the report ${refused ? '' : 'not '}refused, the handout's heading is "${heading}", not "${expected}"`);
        }
        if (driver.media !== undefined) {
            await driver.media('print');
            const printed = await driver.evaluate(() => document.querySelector('#handout h1').getBoundingClientRect().height > 0);
            await driver.media(null);
            if (!printed) {
                failures.push(`${what}: the handout's heading is not shown in print`);
            }
        }
    }
    await driver.evaluate(() => {
        document.getElementById('road').value = '0';
    });
    return failures;
}
