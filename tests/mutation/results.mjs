// The sampler's results as a person reads them (markdown) and as a program
// does (JSON): each mutant, where it is, its edit, and the row that killed it
// or that none did; then the draws that made no mutant to run.

const shown = (text, width = 60) => {
    const line = text.replace(/\s+/g, ' ').trim();
    const cut = line.length > width ? `${line.slice(0, width - 1)}…` : line;
    return `\`${cut.replace(/`/g, "'").replace(/\|/g, '\\|')}\``;
};
export const edit_said = ({ shown: edit }) => `${shown(edit.before)} → ${edit.after === '' ? '(nothing)' : shown(edit.after)}`;

const where = (m) => `${m.id} | web/${m.file}:${m.line} | ${m.operator}`;

function result_said(mutant) {
    if (mutant.outcome === 'survived') {
        return `**survived** ${mutant.rows_run} rows`;
    }
    return `${mutant.outcome === 'timeout' ? 'timed out in' : 'killed by'} \`${mutant.row}\``;
}

export function totals_of(run) {
    const count = (outcome) => run.mutants.filter((m) => m.outcome === outcome).length;
    return {
        mutants: run.mutants.length,
        killed: count('killed'),
        timeout: count('timeout'),
        survived: count('survived'),
        not_built: run.rejected.filter((r) => r.reason === 'does not build').length,
        same_page: run.rejected.filter((r) => r.reason === 'same page').length,
    };
}

export function markdown_of(run) {
    const totals = totals_of(run);
    const seconds = run.mutants.map((m) => m.seconds);
    const mean = seconds.length === 0 ? 0 : seconds.reduce((a, b) => a + b, 0) / seconds.length;
    const lines = [
        `# Mutants of web/, seed ${run.seed}`,
        '',
        `Commit ${run.commit}${run.web_changed ? ' with web/ changed' : ''}, ${run.date}: \`${run.command}\`.`,
        `${run.rows.length} rows, the unmutated page passing each (${run.baseline_seconds.toFixed(0)} s at -j ${run.jobs}).`,
        '',
        `${totals.mutants} mutants: ${totals.killed} killed, ${totals.timeout} timed out, ${totals.survived} survived; ` +
            `${totals.not_built} drawn did not build and ${totals.same_page} made the same page, each replaced by the next draw. ` +
            `${run.wall_seconds.toFixed(0)} s in all, ${mean.toFixed(1)} s for each mutant on average.`,
        '',
        '| mutant | where | operator | edit | result | time |',
        '|---|---|---|---|---|---|',
        ...run.mutants.map((m) => `| ${where(m)} | ${edit_said(m)} | ${result_said(m)} | ${m.seconds.toFixed(1)} s |`),
    ];
    if (run.rejected.length > 0) {
        lines.push(
            '',
            'Drawn, but not run:',
            '',
            '| mutant | where | operator | edit | why |',
            '|---|---|---|---|---|',
            ...run.rejected.map((r) => `| ${where(r)} | ${edit_said(r)} | ${r.reason}${r.detail ? `: ${shown(r.detail, 80)}` : ''} |`),
        );
    }
    lines.push(
        '',
        'The rows, fastest first, each with its time on the unmutated page and its limit on a mutant:',
        '',
        '| row | time | limit |',
        '|---|---|---|',
        ...run.rows.map((row) => `| \`${row.name}\` | ${row.seconds.toFixed(1)} s | ${row.limit.toFixed(0)} s |`),
        '',
    );
    return lines.join('\n');
}
