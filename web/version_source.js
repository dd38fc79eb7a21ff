// A faulty version of the script (web/versions.json), made from the script's
// text by its edit: each part of the edit replaces the lines that it names,
// each checked against the text that it expects there, so that a script
// changed under the edit stops whoever applies it rather than making another
// program. The module's generator (web/step_programs.mjs) compiles what this
// gives, and the page shows it, from the one script that the page carries.

/**
 * A part of a version's edit: from the script's line `line` on, the lines
 * `was` become the lines `becomes` (none, for lines left out).
 * @typedef {object} edit_part
 * @property {number} line  the script's line, counted from 1
 * @property {string[]} was
 * @property {string[]} becomes
 */

/**
 * A version as web/versions.json holds it.
 * @typedef {object} version
 * @property {string} id  lower case letters, digits and _: it names the version's file and its entry function
 * @property {string} name
 * @property {edit_part[]} edit  its parts in the script's order, none overlapping
 * @property {string} explanation  what goes wrong, and why
 */

/**
 * Where the version and the script differ: `count` lines from `first` in each
 * (counted from 1; a count of 0 is a gap before `first`).
 * @typedef {object} hunk
 * @property {{ first: number, count: number }} script
 * @property {{ first: number, count: number }} version
 */

/**
 * @typedef {object} version_text
 * @property {string} path  the file that the version's reports name: versions/ID/kelbo12.cpp
 * @property {string} text
 * @property {string[]} lines  its lines, without the empty one after its last line end
 * @property {number[]} marked  the version's lines that are the edit: each line that it writes, and for lines left out, the line on either side of the gap
 * @property {hunk[]} hunks
 */

const id_pattern = /^[a-z][a-z0-9_]*$/;

// A version's file has the script's own name, so that a failure report names
// "kelbo12", as the learner's own copy of the script would, whichever version it is.
export const version_path = (id) => `versions/${id}/kelbo12.cpp`;

/**
 * The version's text from the script's (SCRIPT, the script's path, names it in a refusal).
 * @param {string} text
 * @param {version} version
 * @param {string} script
 * @returns {version_text}
 */
export function version_source(text, version, script = 'demo/kelbo12.cpp') {
    const { id, edit } = version;
    if (typeof id !== 'string' || !id_pattern.test(id)) {
        throw new Error(`a version's id must be lower case letters, digits and _: ${JSON.stringify(id)}`);
    }
    const refuse = (why) => {
        throw new Error(`the version ${id}: ${why}`);
    };
    if (!Array.isArray(edit) || edit.length === 0) {
        refuse('its edit has no part');
    }
    const original = text.split('\n');
    const lines = [];
    const marked = [];
    const hunks = [];
    let taken = 0;
    for (const { line, was, becomes } of edit) {
        if (!Number.isInteger(line) || line <= taken || !Array.isArray(was) || was.length === 0 || !Array.isArray(becomes)) {
            refuse(`a part of its edit names no line after the part before it, or no lines that it replaces: ${JSON.stringify({ line, was, becomes })}`);
        }
        was.forEach((expected, i) => {
            const found = original[line - 1 + i];
            if (found !== expected) {
                refuse(`line ${line + i} of ${script} reads ${JSON.stringify(found ?? '(no line)')}, where its edit expects ${JSON.stringify(expected)}`);
            }
        });
        lines.push(...original.slice(taken, line - 1));
        const first = lines.length + 1;
        lines.push(...becomes);
        hunks.push({ script: { first: line, count: was.length }, version: { first, count: becomes.length } });
        marked.push(...(becomes.length === 0 ? [first - 1, first] : becomes.map((_, i) => first + i)));
        taken = line - 1 + was.length;
    }
    lines.push(...original.slice(taken));
    const version_text = lines.join('\n');
    // The text's last line end begins no line of its own.
    const own = version_text.replace(/\n$/, '').split('\n');
    const within = [...new Set(marked)].filter((n) => n >= 1 && n <= own.length);
    return { path: version_path(id), text: version_text, lines: own, marked: within, hunks };
}
