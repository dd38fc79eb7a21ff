// step_programs.mjs SCRIPT VERSIONS FOLDER
// Writes into FOLDER the sources of the programs that the page's module runs:
// the reporting copy of the script (SCRIPT, which the reports name as
// VERSIONS's "script", demo/kelbo12.cpp), kelbo12_steps.cpp; that of each
// faulty version of web/versions.json, made by its edit (web/version_source.js),
// kelbo12_steps_ID.cpp, whose reports name versions/ID/kelbo12.cpp; and
// kelbo12_programs.cpp, the module's own kelbo12, which runs the one that
// KELBO12_PROGRAM names in the module's environment, the script where it names
// none. A script or a version that the rules refuse (web/step_source.mjs), or
// an edit whose lines do not read as it expects, stops the build before
// anything is written.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { step_source } from './step_source.mjs';
import { version_source } from './version_source.js';

const chooser_variable = 'KELBO12_PROGRAM';
const script_entry = 'steps_script';
const version_entry = (id) => `steps_version_${id}`;

// The module's kelbo12: a name that no program has is the page's mistake, said as a raise.
function chooser_of(versions) {
    const entries = [script_entry, ...versions.map((version) => version_entry(version.id))];
    const branches = versions.map((version) => `    } else if (program == "${version.id}") {\n        ${version_entry(version.id)}();`);
    return [
        '// Made by web/step_programs.mjs from web/versions.json: the page\'s module runs',
        `// the program that ${chooser_variable} names, the script as written where it names none.`,
        '#include <cstdlib>',
        '#include <string_view>',
        '',
        '#include "demo/kelbo12.h"',
        '#include "run/failure.h"',
        '',
        ...entries.map((name) => `void ${name}();`),
        '',
        'void kelbo12()',
        '{',
        `    const char* const named = std::getenv("${chooser_variable}");`,
        '    const std::string_view program = named != nullptr ? named : "";',
        '    if (program.empty()) {',
        `        ${script_entry}();`,
        ...branches,
        '    } else {',
        `        run::raise_here(run::failure_kind::program_error, "${chooser_variable} names no program");`,
        '    }',
        '}',
        '',
    ].join('\n');
}

// Each file's name in FOLDER and its text.
export function step_programs(script_text, data) {
    const { script, versions } = data;
    if (typeof script !== 'string' || !Array.isArray(versions)) {
        throw new Error('the versions\' file holds no "script" and no "versions"');
    }
    const ids = versions.map((version) => version.id);
    const twice = ids.find((id, i) => ids.indexOf(id) !== i);
    if (twice !== undefined) {
        throw new Error(`two versions are called ${twice}`);
    }
    const files = [['kelbo12_steps.cpp', step_source(script_text, script).text]];
    for (const version of versions) {
        const { path, text } = version_source(script_text, version, script);
        // A version's copy is not flattened: each flattened copy would carry the writer whole.
        files.push([`kelbo12_steps_${version.id}.cpp`, step_source(text, path, { name: version_entry(version.id), flatten: false }).text]);
    }
    files.push(['kelbo12_programs.cpp', chooser_of(versions)]);
    return files;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [script, versions, folder] = process.argv.slice(2);
    if (folder === undefined) {
        process.stderr.write('usage: step_programs.mjs SCRIPT VERSIONS FOLDER\n');
        process.exit(2);
    }
    try {
        const files = step_programs(readFileSync(script, 'utf8'), JSON.parse(readFileSync(versions, 'utf8')));
        for (const [name, text] of files) {
            writeFileSync(join(folder, name), text);
        }
    } catch (error) {
        process.stderr.write(`step_programs.mjs: ${error.message}\n`);
        process.exit(1);
    }
}
