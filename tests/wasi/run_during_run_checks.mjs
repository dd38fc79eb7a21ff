// "Run again" while the program runs does nothing, even when the road chosen
// has changed since that run began: the run goes on to its end on the road it
// began with, and the page shows that road's run and names it (the address,
// the handout's heading), not the road chosen since. Here the heap refusing
// cell 3 is run, check 4 chosen, and "Run again" pressed again at once.

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// In the page: what shows once no run is going on and the handout is made, or null before.
function rested_in_page() {
    const status = document.getElementById('status');
    const handout = document.getElementById('handout');
    if (
        status.dataset.status === undefined ||
        document.getElementById('run-again').hasAttribute('aria-disabled') ||
        handout.dataset.states === undefined
    ) {
        return null;
    }
    return {
        status: status.textContent,
        narration: document.getElementById('narration').textContent,
        position: document.getElementById('step-position').textContent,
        address: location.hash,
        heading: handout.querySelector('h1')?.textContent ?? null,
    };
}

export async function check_run_again_while_running(driver, what) {
    const failures = [];
    const pressed = await driver.evaluate(() => {
        const road = document.getElementById('road');
        const run = document.getElementById('run-again');
        const option = (fault) => road.querySelector(`option[data-fault="${fault}"]`);
        document.getElementById('refuse-report').checked = false;
        delete document.getElementById('status').dataset.status;
        road.value = option('heap:3').value;
        run.click();
        const busy = run.getAttribute('aria-disabled');
        road.value = option('null:4').value;
        run.click();
        return { busy, ran: option('heap:3').textContent };
    });
    if (pressed.busy !== 'true') {
        failures.push(`${what}: while the program runs, "Run again" is not marked unavailable (aria-disabled ${pressed.busy})`);
    }
    // At rest twice, the address's wait (200 ms) apart: a second run would have begun and ended between.
    const rested = async () => {
        for (const deadline = Date.now() + 30000; Date.now() < deadline; await pause(50)) {
            const shown = await driver.evaluate(rested_in_page);
            if (shown !== null) {
                return shown;
            }
        }
        throw new Error(`${what}: the run did not end within 30 s`);
    };
    await rested();
    await pause(600);
    const shown = await rested();
    const ran = /raised STORAGE_ERROR : heap exhausted\n$/.test(shown.narration) && !shown.narration.includes('CONSTRAINT_ERROR');
    if (!ran || !shown.status.startsWith('Exit status 1')) {
        failures.push(`${what}: "Run again" pressed during the run of ${pressed.ran}, the page shows the run ${JSON.stringify(shown)}`);
    }
    if (!shown.address.includes('&road=heap:3&') || shown.heading !== `kelbo12, ${pressed.ran}`) {
        failures.push(
            `${what}: the run of ${pressed.ran}, with check 4 chosen during it, is named by the address ${shown.address} ` +
                `and the handout's heading "${shown.heading}"`,
        );
    }
    await driver.evaluate(() => {
        document.getElementById('road').value = '0';
    });
    return failures;
}
