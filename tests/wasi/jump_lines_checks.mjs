// The jump to a line goes to the steps that the source marks at that line,
// as the step view marks them, the run frame's too: after the script's last
// line the source keeps it marked as left, so Enter on that line cycles
// through the last line's own step and every step outside the script after it.
export async function check_jump_to_last_line(driver, plain, { check, reader, said, same, without_line, what }) {
    const last_line = plain.at(-1).line;
    const expected = plain.flatMap((s, i) => (s.line === last_line ? [i] : []));
    check(expected.length > 1, `${what}: the run's last steps are not marked at line ${last_line}`);
    await driver.click('#step-first');
    await driver.click(`#source [data-line="${last_line}"]`);
    const seen = [await reader('now')];
    await driver.evaluate(() => document.getElementById('source').focus());
    for (let k = 1; k < expected.length + 1; ++k) {
        await driver.press('Enter', false);
        seen.push(await reader('now'));
    }
    const wanted = [...expected, expected[0]].map((i) => without_line(plain[i]));
    check(
        same(seen.map(without_line).map((s) => s.position), wanted.map((s) => s.position)),
        `${what}: the jumps to line ${last_line} show ${seen.map((s) => s.position).join(', ')}, not ${wanted.map((s) => s.position).join(', ')}`,
    );
    check(
        (await said('lesson-note')) === `Line ${last_line}: step ${expected[0] + 1} of ${plain.length}.`,
        `${what}: the jump round to line ${last_line} says "${await said('lesson-note')}"`,
    );
}
