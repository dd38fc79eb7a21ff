// "#embed" in the address, alone or with a step's: the page as a course puts
// it in an iframe, the step controls, the source, the drawing and the terminal alone.
export function install_embed() {
    const asked = new URLSearchParams(location.hash.slice(1));
    if (asked.has('embed')) {
        document.documentElement.dataset.embed = '';
    }
}
