// A version's lines beside the script's, at each place where they differ (a
// hunk of web/version_source.js) with two lines either side, as a table that
// a screen reader reads row by row: each row is headed "edit" or "same", and
// a line that the version leaves out is said so.
const around = 2;

function row(body, edit, pair) {
    const tr = document.createElement('tr');
    tr.className = edit ? 'edit' : '';
    const head = document.createElement('th');
    head.scope = 'row';
    head.textContent = edit ? 'edit' : 'same';
    tr.append(head);
    for (const [source, n, missing] of pair) {
        const cell = document.createElement('td');
        cell.textContent = n === undefined ? missing : `${String(n).padStart(3)} ${source.lines[n - 1]}`;
        tr.append(cell);
    }
    body.append(tr);
}

export function lines_beside(script, version, hunks) {
    const table = document.createElement('table');
    table.className = 'beside';
    table.createCaption().textContent = 'The program as written beside this version, the edit marked';
    const head = table.createTHead().insertRow();
    for (const text of ['change', `as written (${script.path})`, 'this version']) {
        const th = document.createElement('th');
        th.scope = 'col';
        th.textContent = text;
        head.append(th);
    }
    for (const hunk of hunks) {
        const body = table.createTBody();
        const s = hunk.script;
        const v = hunk.version;
        // Lines the same on both sides, from line N of the script and M of the version.
        const same = (n, m) => {
            for (let i = 0; i < around; ++i) {
                if (n + i >= 1 && n + i <= script.lines.length) {
                    row(body, false, [[script, n + i], [version, m + i]]);
                }
            }
        };
        same(s.first - around, v.first - around);
        for (let i = 0; i < Math.max(s.count, v.count); ++i) {
            row(body, true, [
                [script, i < s.count ? s.first + i : undefined, '(none)'],
                [version, i < v.count ? v.first + i : undefined, '(left out)'],
            ]);
        }
        same(s.first + s.count, v.first + v.count);
    }
    return table;
}
