// What the line that a record names must hold, in the source that it names: a
// call stands on its caller's line, a return on the line that opens the
// function's body, after the line that names it. FIELDS is the record split
// at its spaces, LINES the source's lines.
export function line_fits(fields, lines, line) {
    const [kind, first] = fields;
    const text = lines[line - 1] ?? '';
    const patterns = {
        cell: /heap_allocate\(/,
        value: /->value = /,
        next: /->next = /,
        ref: new RegExp(`\\b${first} = `),
        check: new RegExp(`\\baccess_check\\(${first}\\)`),
        test: new RegExp(`^\\s*(\\} else )?(if|while) \\(.*\\b${first} ${fields[4]} nullptr\\) \\{$`),
        raise: /access_check\(|heap_allocate\(/,
        write: new RegExp(`\\b${first}\\(`),
        call: new RegExp(`\\b${first}\\(`),
    };
    if (kind === 'return') {
        return text === '{' && new RegExp(`\\b${first}\\(`).test(lines[line - 2] ?? '');
    }
    return patterns[kind]?.test(text) ?? false;
}
