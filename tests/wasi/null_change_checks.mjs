// A next or a reference that a step sets to null shows the change as any
// other does: an outline drawn round the null mark of the cell or the box
// whose next or reference it is, whether or not it held null before.

// In the page: at each step whose words set a next or a reference to null, moved to by the
// slider, the null mark of its owner and the outlines of the change; the step shown is put back.
function null_changes_in_page() {
    const slider = document.getElementById('step-slider');
    const was = slider.value;
    const box = (node) => {
        const r = node.getBBox();
        return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const rect = (node) => ({ x: Number(node.getAttribute('x')), y: Number(node.getAttribute('y')), w: Number(node.getAttribute('width')), h: Number(node.getAttribute('height')) });
    const cells = () => [...document.querySelectorAll('#drawing .cell')];
    // The cell as the words name it: by head, by its value or by its address.
    const owner_cell = (named) => {
        if (named === 'the head cell') {
            const head = [...document.querySelectorAll('#drawing .reference')].find((r) => r.querySelector('.name').textContent === 'head');
            return cells().find((c) => c.dataset.address === head?.dataset.target);
        }
        const value = /^the cell of (-?\d+)$/.exec(named)?.[1];
        if (value !== undefined) {
            return cells().find((c) => c.querySelector('.value').textContent === value);
        }
        const address = /^the cell at (0x[0-9a-f]+)$/.exec(named)?.[1];
        return cells().find((c) => c.querySelector('.address').textContent.split(',')[0] === address);
    };
    const seen = [];
    for (let n = 1; n <= Number(slider.max); ++n) {
        slider.value = String(n);
        slider.dispatchEvent(new Event('input'));
        const words = document.getElementById('step-words').textContent;
        const next = /the next of (the cell of -?\d+|the cell at 0x[0-9a-f]+) now is null(?: \(it was not set\))?\.$/.exec(words);
        const reference = /\b(\w+) (?:is now null|is declared here, and set to null)\.$/.exec(words);
        if (next === null && reference === null) {
            continue;
        }
        const owner =
            next !== null
                ? owner_cell(next[1])
                : [...document.querySelectorAll('#drawing .reference')].find((r) => r.querySelector('.name').textContent === reference[1]);
        const mark = owner?.querySelector('.null');
        seen.push({
            step: document.getElementById('step-position').textContent,
            owner: next !== null ? `the next of ${next[1]}` : reference[1],
            mark: mark === undefined || mark === null ? null : box(mark),
            shape: owner === undefined ? null : rect(owner.querySelector('.body, .box')),
            outlines: [...document.querySelectorAll('#drawing .change-outline')].map(rect),
        });
    }
    slider.value = was;
    slider.dispatchEvent(new Event('input'));
    return seen;
}

const within = (inner, outer, slack) =>
    inner.x >= outer.x - slack &&
    inner.y >= outer.y - slack &&
    inner.x + inner.w <= outer.x + outer.w + slack &&
    inner.y + inner.h <= outer.y + outer.h + slack;

export async function check_null_changes_outlined(driver, what) {
    const failures = [];
    const seen = await driver.evaluate(null_changes_in_page);
    if (!seen.some((s) => s.owner.startsWith('the next of ')) || !seen.some((s) => !s.owner.startsWith('the next of '))) {
        failures.push(`${what}: no step sets both a next and a reference to null (${seen.map((s) => s.owner).join(', ')})`);
    }
    for (const s of seen) {
        if (s.mark === null) {
            failures.push(`${what}, ${s.step}: ${s.owner} is set to null, but no null mark is drawn for it`);
            continue;
        }
        // Round the mark, and round nothing but the mark's cell or box.
        const round = s.outlines.filter((o) => within(s.mark, o, 0) && within(o, s.shape, 6));
        if (round.length !== 1) {
            failures.push(
                `${what}, ${s.step}: ${s.owner} is set to null, but no outline is drawn round its null mark ` +
                    `(${JSON.stringify(s.mark)}; the outlines: ${JSON.stringify(s.outlines)})`,
            );
        }
    }
    return failures;
}
