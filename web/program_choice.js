// The Program menu: the script as written, each faulty version of it by its
// name (web/versions.json), or a hidden version, picked at random, that the
// page does not name until its bug is found or given up. Each version's text
// is made here from the one script that the page carries. The choice, as a
// road's, is taken by the next run; a version runs the normal road alone, so
// the Road menu is off while one is chosen. The address names the program:
// program=ID, or program=hidden:TOKEN, a token that tells the page alone which
// version it stands for, so that a link keeps the version hidden.
import { versions } from './versions.json';
import { version_source } from './version_source.js';

const element = (id) => document.getElementById(id);
const hidden_choice = 'hidden';
const token_pattern = /^hidden:([0-9a-z]{6})$/;

// The version that a hidden token stands for: FNV-1a of its characters.
export function hidden_index(token, count) {
    let hash = 0x811c9dc5;
    for (const c of token) {
        hash = Math.imul(hash ^ c.charCodeAt(0), 0x01000193);
    }
    return (hash >>> 0) % count;
}

const new_token = () => [...crypto.getRandomValues(new Uint8Array(6))].map((byte) => (byte % 36).toString(36)).join('');

// Each version as a program that the view runs: its id, its own source, and what Mark the bug needs.
export function versions_of(script) {
    const text = `${script.lines.join('\n')}\n`;
    return versions.map((version) => {
        const { path, lines, marked, hunks } = version_source(text, version, script.path);
        return { id: version.id, source: { path, lines }, address: version.id, version: { ...version, marked, hunks } };
    });
}

export function install_program_choice(view) {
    const menu = element('program');
    const said = element('program-said');
    const programs = versions_of(view.script);
    let chosen;
    const hidden_program = (token) => ({ ...programs[hidden_index(token, programs.length)], address: `hidden:${token}`, hidden: true });
    // A hidden version other than AVOID (a version's id), where there is another.
    function pick_hidden(avoid) {
        let token;
        do {
            token = new_token();
        } while (programs.length > 1 && programs[hidden_index(token, programs.length)].id === avoid);
        return hidden_program(token);
    }

    function choose(program) {
        chosen = program;
        view.choose_program(program);
        const version = program !== undefined;
        view.road_choice.disabled = version;
        view.refuse_report.disabled = version;
        said.textContent = version ? 'A version runs on the normal road: the Road menu is for the program as written.' : '';
    }

    for (const { id, version } of programs) {
        menu.append(new Option(version.name, id));
    }
    menu.append(new Option('a hidden version, picked at random', hidden_choice));
    menu.addEventListener('change', () => {
        const program = programs.find((p) => p.id === menu.value);
        choose(menu.value === hidden_choice ? pick_hidden() : program);
    });

    const asked = new URLSearchParams(location.hash.slice(1)).get('program');
    if (asked !== null) {
        const token = token_pattern.exec(asked)?.[1];
        const program = token === undefined ? programs.find((p) => p.id === asked) : hidden_program(token);
        if (program === undefined) {
            said.textContent = `There is no program "${asked}": the program as written is shown.`;
        } else {
            menu.value = program.hidden ? hidden_choice : program.id;
            choose(program);
        }
    }

    // The source's name follows the program shown, a hidden version's once it is named.
    view.on('program', (program) => {
        const named = program.id === '' ? 'demo/kelbo12.cpp' : program.hidden ? 'a hidden version' : `the version “${program.version.name}”`;
        view.source_view.setAttribute('aria-label', `The source of ${named}, the current step's line marked`);
    });

    return {
        count: programs.length,
        // Once a hidden version's bug is found or given up, the next run of "a hidden version" is another.
        solved(program) {
            if (chosen?.hidden && chosen.address === program.address) {
                choose(pick_hidden(program.id));
            }
        },
    };
}
