// The step's words, with the term that they use and the announcement leaves
// out linked to the glossary: what a road does, what access_check is, what
// raised means. Embedded, the page has no glossary, and so no link.
const terms = ['road', 'access_check', 'raised', 'last-chance handler'];

// A word of the page's own, after a space: not in the quoted line of the
// source, which may name access_check too, nor in the program's quoted report.
export function show_words(paragraph, step, words) {
    const from = words.indexOf(step.statement) + step.statement.length;
    const term = document.documentElement.dataset.embed === undefined ? terms.find((said) => words.includes(` ${said}`, from)) : undefined;
    if (term === undefined) {
        paragraph.textContent = words;
        return;
    }
    const at = words.indexOf(` ${term}`, from) + 1;
    const link = document.createElement('a');
    link.href = `#term-${term.replace(' ', '-')}`;
    link.textContent = term;
    paragraph.replaceChildren(words.slice(0, at), link, words.slice(at + term.length));
}
