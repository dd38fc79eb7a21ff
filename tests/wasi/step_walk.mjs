// A walk over the run shown, each step moved to by the slider as a learner
// moves it, for a check's own function in the page to read at each step.

// In the page: globalThis.kelbo12_each_step(read), which shows each step in
// turn and keeps what READ takes of it (null: nothing); the step shown is put back.
function install_step_walk() {
    globalThis.kelbo12_each_step = (read) => {
        const slider = document.getElementById('step-slider');
        const was = slider.value;
        const seen = [];
        for (let n = 1; n <= Number(slider.max); ++n) {
            slider.value = String(n);
            slider.dispatchEvent(new Event('input'));
            const taken = read();
            if (taken !== null) {
                seen.push(taken);
            }
        }
        slider.value = was;
        slider.dispatchEvent(new Event('input'));
        return seen;
    };
}

// What IN_PAGE, called with ARGS in the page, takes over the walk; the walk is installed first.
export async function each_step(driver, in_page, ...args) {
    await driver.evaluate(install_step_walk);
    return driver.evaluate(in_page, ...args);
}
