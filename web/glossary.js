// The step's words, with the term that they use and the announcement leaves
// out linked to the glossary: what a road does, what access_check is, what
// raised means. Embedded, the page has no glossary, and so no link.
const terms = ['road', 'access_check', 'raised', 'last-chance handler'];

export function show_words(paragraph, words) {
    const term = document.documentElement.dataset.embed === undefined ? terms.find((said) => words.includes(said)) : undefined;
    if (term === undefined) {
        paragraph.textContent = words;
        return;
    }
    // The last: a quoted line of the source may name access_check before the words do.
    const at = words.lastIndexOf(term);
    const link = document.createElement('a');
    link.href = `#term-${term.replace(' ', '-')}`;
    link.textContent = term;
    paragraph.replaceChildren(words.slice(0, at), link, words.slice(at + term.length));
}
