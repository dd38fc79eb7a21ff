// "Save drawing": the current step's drawing as a standalone SVG file, with
// its own style and its text equivalent (<title>, <desc>).
const namespace = 'http://www.w3.org/2000/svg';

// Black on white, so that it reads anywhere, printed too.
const style = `
text { font: 15px ui-monospace, "DejaVu Sans Mono", monospace; fill: #000; text-anchor: middle; }
.body, .box { fill: #fff; stroke: #000; stroke-width: 2; }
.apart .body { stroke-dasharray: 6 4; }
.divider { stroke: #555; stroke-width: 1.5; }
.address { fill: #333; text-anchor: start; font-size: 13px; }
.unset, .null { fill: #333; font-style: italic; font-size: 13px; }
.arrow { fill: none; stroke: #000; stroke-width: 2; }
.arrow-head, .dot { fill: #000; }
.arrow.changed { stroke-width: 4; stroke-dasharray: 10 3; }
.null.changed { font-weight: bold; fill: #000; }
.change-outline { fill: none; stroke: #000; stroke-width: 3; stroke-dasharray: 6 3; }
.frame-outline { fill: none; stroke: #555; stroke-width: 1.5; }
.ended .frame-outline { stroke-dasharray: 5 4; }
.frame-label { fill: #333; text-anchor: start; font-size: 12px; }
`;

export function standalone_svg(view, index) {
    const step = view.steps()[index];
    const svg = view.svg.cloneNode(true);
    for (const name of ['id', 'role', 'aria-labelledby', 'class', 'data-step', 'data-layout']) {
        svg.removeAttribute(name);
    }
    const title = document.createElementNS(namespace, 'title');
    const of_total = view.run_hidden() ? '' : ` of ${view.steps().length}`;
    title.textContent = `kelbo12, ${view.ran().name}: step ${index + 1}${of_total}`;
    const desc = document.createElementNS(namespace, 'desc');
    desc.textContent = `${view.words_of(step)} The drawing: ${view.drawing_said(step)}.`;
    const sheet = document.createElementNS(namespace, 'style');
    sheet.textContent = style;
    svg.prepend(title, desc, sheet);
    svg.setAttribute('xmlns', namespace);
    return `<?xml version="1.0" encoding="UTF-8"?>\n${new XMLSerializer().serializeToString(svg)}\n`;
}

export function install_save_drawing(view) {
    document.getElementById('save-drawing').addEventListener('click', () => {
        const index = view.at();
        const file = new Blob([standalone_svg(view, index)], { type: 'image/svg+xml' });
        const link = document.createElement('a');
        link.href = URL.createObjectURL(file);
        link.download = `kelbo12-step-${index + 1}.svg`;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    });
}
