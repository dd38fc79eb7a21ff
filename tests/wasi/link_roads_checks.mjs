// Links to the roads of refused writes, each naming its road as the address
// does ("write:6", "write:18-end"), open that road at that step; and where the
// clipboard refuses the link, "Link to this step" shows it selected, to copy.
export async function check_links_to_write_roads(driver, { check, open_at, said, url, version, what }) {
    for (const [road, option] of [
        ['write:6', '[data-refuse_from="6"]:not([data-refuse_through])'],
        ['write:18-end', '[data-refuse_from="18"][data-refuse_through]'],
    ]) {
        const fragment = `v=${version}&road=${road}&step=5`;
        const shown = await open_at(fragment, fragment);
        const chosen = await driver.evaluate((o) => document.querySelector('#road option:checked')?.matches(`option${o}`) ?? false, option);
        check(chosen && shown.position.startsWith('step 5 of '), `${what}: ${fragment} opens ${shown.position} of another road`);
        await driver.click('#link-step');
        await new Promise((resolve) => setTimeout(resolve, 300));
        const link = await driver.evaluate(() => document.getElementById('link-text').value || document.getElementById('lesson-note').textContent);
        check(link.includes(`#v=${version}&road=${road}&step=5`), `${what}: the link to step 5 of ${road} reads "${link}"`);
    }
    // The clipboard refused, as a browser may refuse it: the link is shown, selected and focused.
    await driver.evaluate(() => {
        Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('refused')) }, configurable: true });
    });
    await driver.click('#link-step');
    await new Promise((resolve) => setTimeout(resolve, 300));
    const shown = await driver.evaluate(() => {
        const text = document.getElementById('link-text');
        const box = text.getBoundingClientRect();
        return {
            visible: !text.hidden && box.width > 0 && box.height > 0,
            value: text.value,
            selected: text.selectionEnd - text.selectionStart === text.value.length && document.activeElement === text,
        };
    });
    check(
        shown.visible && shown.selected && shown.value.startsWith(url) && (await said('lesson-note')) === 'The link to this step is shown selected, to copy.',
        `${what}: with the clipboard refused, the link is ${JSON.stringify(shown)} and the note "${await said('lesson-note')}"`,
    );
}
