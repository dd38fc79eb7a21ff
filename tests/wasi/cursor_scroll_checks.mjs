// The source panel scrolls for the line cursor only when the cursor's line
// leaves its view: a line whose bottom is at the panel's bottom edge, or
// whose top is at its top edge, is in view, and the panel stays; a line one
// pixel past an edge brings it into the panel's middle. The cursor is moved
// by Up and Down from line 50, a click's.

// In the page: the source panel scrolled so that LINE's EDGE (top or bottom) is PAST pixels beyond
// the panel's own edge; what the panel's scroll then is.
function scroll_to_edge(line, edge, past) {
    const source = document.getElementById('source');
    const shown = source.querySelector(`[data-line="${line}"]`);
    source.scrollTop =
        edge === 'bottom' ? shown.offsetTop + shown.offsetHeight - source.clientHeight - past : shown.offsetTop + past;
    return source.scrollTop;
}

function scroll_in_page(line) {
    const source = document.getElementById('source');
    const shown = source.querySelector(`[data-line="${line}"]`);
    return {
        scroll: source.scrollTop,
        middle: shown.offsetTop - source.clientHeight / 2,
        cursor: Number(source.querySelector('.cursor')?.dataset.line ?? 0),
    };
}

export async function check_cursor_scroll(driver, what) {
    const failures = [];
    await driver.click('#source [data-line="50"]');
    await driver.evaluate(() => document.getElementById('source').focus());
    // Each key moves the cursor to LINE, its EDGE put PAST pixels beyond the panel's first.
    const cases = [
        { key: 'ArrowDown', line: 51, edge: 'bottom', past: 0, stays: true },
        { key: 'ArrowDown', line: 52, edge: 'bottom', past: 1, stays: false },
        { key: 'ArrowUp', line: 51, edge: 'top', past: 0, stays: true },
        { key: 'ArrowUp', line: 50, edge: 'top', past: 1, stays: false },
    ];
    for (const c of cases) {
        const set = await driver.evaluate(scroll_to_edge, c.line, c.edge, c.past);
        await driver.press(c.key, false);
        const after = await driver.evaluate(scroll_in_page, c.line);
        const where = `line ${c.line}, its ${c.edge} ${c.past === 0 ? 'at' : `${c.past} px past`} the panel's ${c.edge} edge`;
        if (after.cursor !== c.line) {
            failures.push(`${what}: ${c.key} puts the line cursor on line ${after.cursor}, not ${c.line}`);
        } else if (c.stays && after.scroll !== set) {
            failures.push(`${what}: the line cursor on ${where}, the source panel scrolls from ${set} to ${after.scroll}`);
        } else if (!c.stays && Math.abs(after.scroll - Math.max(0, after.middle)) > 1) {
            failures.push(`${what}: the line cursor on ${where}, the source panel scrolls from ${set} to ${after.scroll}, not to its middle (${after.middle})`);
        }
    }
    return failures;
}
