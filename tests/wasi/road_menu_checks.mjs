// The Road menu as a person reads it: the normal run, the hidden road, then
// each kind of failure road under a heading that names what fails and the
// failure's name.
export async function check_road_menu(driver, { check, what }) {
    const menu = await driver.evaluate(() =>
        [...document.getElementById('road').children].map((node) => (node.tagName === 'OPTGROUP' ? `${node.label}: ${node.children.length}` : node.textContent)),
    );
    const expected = [
        /^the normal run$/,
        /^a hidden road$/,
        /^The heap refuses a cell: STORAGE_ERROR: 3$/,
        /^Standard output refuses a write: DEVICE_ERROR: 25$/,
        /^…and then the shutdown's line end: PROGRAM_ERROR: \d+$/,
        /^A null-reference check finds null: CONSTRAINT_ERROR: 9$/,
    ];
    check(
        menu.length === expected.length && expected.every((pattern, i) => pattern.test(menu[i])),
        `${what}: the Road menu reads ${JSON.stringify(menu)}`,
    );
}
