// kelbo12's frame, as the drawing outlines it round its three reference boxes
// (head, new_cell, current): the outline holds the boxes and its label, the
// label beneath the boxes; and where the boxes stand in a row, the outline
// keeps one margin from them on its left, its right and its top, so that a
// pixel off on any side shows.

// In the page: at each step, moved to by the slider, kelbo12's outline, its label and its
// boxes as drawn, and the drawing's layout; the step shown is put back.
function frame_in_page() {
    const slider = document.getElementById('step-slider');
    const was = slider.value;
    const rect = (node) => ({ x: Number(node.getAttribute('x')), y: Number(node.getAttribute('y')), w: Number(node.getAttribute('width')), h: Number(node.getAttribute('height')) });
    const bbox = (node) => {
        const r = node.getBBox();
        return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const seen = [];
    for (let n = 1; n <= Number(slider.max); ++n) {
        slider.value = String(n);
        slider.dispatchEvent(new Event('input'));
        const svg = document.getElementById('drawing');
        const frame = [...svg.querySelectorAll('.frame')].find((f) => /^kelbo12\b/.test(f.querySelector('.frame-label').textContent));
        const boxes = [...svg.querySelectorAll('.reference')]
            .filter((r) => ['head', 'new_cell', 'current'].includes(r.querySelector('.name').textContent))
            .map((r) => rect(r.querySelector('.box')));
        seen.push({
            step: document.getElementById('step-position').textContent,
            row: svg.dataset.layout === 'row',
            outline: frame === undefined ? null : rect(frame.querySelector('.frame-outline')),
            labels: frame === undefined ? [] : [...frame.querySelectorAll('.frame-label')].map(bbox),
            boxes,
        });
    }
    slider.value = was;
    slider.dispatchEvent(new Event('input'));
    return seen;
}

const within = (inner, outer) =>
    inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;

// What is wrong with one step's frame, or null.
function frame_fault({ row, outline, labels, boxes }) {
    if (outline === null) {
        return "kelbo12's frame is not drawn";
    }
    // Until its three references are declared, the frame keeps their room.
    if (boxes.length !== 3) {
        return null;
    }
    const held = {
        x: Math.min(...boxes.map((b) => b.x)),
        y: Math.min(...boxes.map((b) => b.y)),
        right: Math.max(...boxes.map((b) => b.x + b.w)),
        bottom: Math.max(...boxes.map((b) => b.y + b.h)),
    };
    const said = `the outline ${JSON.stringify(outline)} round the boxes ${JSON.stringify(boxes)}`;
    if (!boxes.every((b) => within(b, outline))) {
        return `${said} does not hold them`;
    }
    if (labels.length === 0 || !labels.every((l) => within(l, outline) && l.y + l.h / 2 >= held.bottom)) {
        return `${said} does not hold its label beneath them (${JSON.stringify(labels)})`;
    }
    const margins = { left: held.x - outline.x, right: outline.x + outline.w - held.right, top: held.y - outline.y };
    if (row && !(margins.left > 0 && margins.left === margins.right && margins.left === margins.top)) {
        return `${said} is off them by ${JSON.stringify(margins)}, not one margin all round`;
    }
    return null;
}

export async function check_frame_outline(driver, what) {
    const faults = new Map();
    for (const s of await driver.evaluate(frame_in_page)) {
        const fault = frame_fault(s);
        if (fault !== null && !faults.has(fault)) {
            faults.set(fault, s.step);
        }
    }
    return [...faults].map(([fault, step]) => `${what}, first at ${step}: ${fault}`);
}
