// Printed, a faulty version's run is a worksheet: the version's source, line
// by line, before the handout of its run's states (web/handout.js). It names
// neither the version nor its bug, so that a hidden version stays hidden on paper too.
const element = (id) => document.getElementById(id);

export function install_worksheet(view) {
    const sheet = element('worksheet');
    view.on('run', () => {
        sheet.replaceChildren();
        if (view.program().id === '') {
            return;
        }
        const heading = document.createElement('h1');
        heading.textContent = 'Find the bug: a faulty version of kelbo12';
        const task = document.createElement('p');
        task.textContent =
            'This program differs from kelbo12 as written by one small edit, of the kind that a learner makes. ' +
            'Read its source and the states of its run that follow, and mark the line that is the bug.';
        const listing = document.createElement('pre');
        listing.className = 'worksheet-source';
        listing.textContent = view.source_lines.map((text, i) => `${String(i + 1).padStart(3)} ${text}`).join('\n');
        sheet.append(heading, task, listing);
    });
}
