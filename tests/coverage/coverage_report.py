#!/usr/bin/env python3
"""coverage_report.py BUILD_DIR SOURCE_DIR LIST [--gcov GCOV] [--conditions] [--html DIR]

Reads the counts that a coverage tree's tests left (gcov --json-format over
every .gcno of BUILD_DIR, with --conditions also gcc's condition outcomes) for
the program's own sources, run/, console/ and demo/, and prints what the tests
reached: lines, branches and, with --conditions, conditions shown to change
their decision on their own (MC/DC). Every place that no test reached must be
named in LIST with its reason, and every place that LIST names must be one
that no test reached: otherwise it names each such place as file:line and
ends with status 1. With --html, writes the same report as pages into DIR.

gcov lists a line's branches and conditions once for every copy of it: an
inline function has one in every object that uses it, and one more for each
call where it is inlined (the coverage tree keeps the program's always-inlined
functions out of line). The report folds the copies of a line into one: an
outcome is reached when any copy reached it, in any program of the tree. A
line's copies are told apart by the greatest common divisor of the outcomes
that the objects list for it.
"""

import argparse
import concurrent.futures
import html
import json
import math
import os
import re
import subprocess
import sys
from dataclasses import dataclass, field

PROGRAM_FOLDERS = ("run/", "console/", "demo/")


@dataclass
class line_counts:
    count: int = 0
    # per object: the branch outcomes (count, fallthrough) of every copy, in gcov's order
    branches: list = field(default_factory=list)
    # per object: the decisions of every copy, each a set of conditions not shown
    conditions: list = field(default_factory=list)


def program_source(path):
    path = os.path.normpath(path)
    return path if path.startswith(PROGRAM_FOLDERS) else None


def program_branches(arcs):
    """The line's branch outcomes (count, fallthrough), less each call's road by
    an exception and the normal return beside it: the program is built without
    exceptions, and only the test programs, built with them, have those."""
    kept = []
    for i, arc in enumerate(arcs):
        if arc["throw"] or (i + 1 < len(arcs) and arcs[i + 1]["throw"] and arc["fallthrough"]):
            continue
        kept.append((arc["count"], arc["fallthrough"]))
    return kept


def run_gcov(gcov, conditions, note, source_dir):
    command = [gcov, "--json-format", "--stdout", "--branch-probabilities"]
    if conditions:
        command.append("--conditions")
    command += ["--object-directory", os.path.dirname(note), note]
    done = subprocess.run(command, cwd=source_dir, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed:\n{done.stderr}")
    return [json.loads(text) for text in done.stdout.splitlines() if text.strip()]


def read_counts(build_dir, source_dir, gcov, conditions):
    notes = []
    for folder, _, files in os.walk(build_dir):
        notes += [os.path.join(folder, name) for name in files if name.endswith(".gcno")]
    counts = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        reports = list(pool.map(lambda note: run_gcov(gcov, conditions, note, source_dir), sorted(notes)))
    for report in (r for per_note in reports for r in per_note):
        for source in report["files"]:
            name = program_source(source["file"])
            if name is None:
                continue
            per_line = {}
            for line in source["lines"]:
                number = line["line_number"]
                counts.setdefault(name, {}).setdefault(number, line_counts()).count += line["count"]
                entry = per_line.setdefault(number, ([], []))
                entry[0].extend(program_branches(line.get("branches", [])))
                for decision in line.get("conditions", []):
                    not_shown = {(i, "true") for i in decision.get("not_covered_true", [])}
                    not_shown |= {(i, "false") for i in decision.get("not_covered_false", [])}
                    entry[1].append((decision["count"] // 2, not_shown))
            for number, (branches, decisions) in per_line.items():
                if branches:
                    counts[name][number].branches.append(branches)
                if decisions:
                    counts[name][number].conditions.append(decisions)
    return counts


def fold(per_object, same):
    """The outcomes of one copy of a line, each reached when any copy reached it.
    per_object holds, for every object, the outcomes of all its copies; one
    copy's are as many as the greatest common divisor of what the objects
    hold (a multiple of one copy's, so never fewer places than there are).
    Where the copies do not line up (same tells), each outcome is counted apart."""
    size = math.gcd(*(len(outcomes) for outcomes in per_object))
    lined_up = all(len(o) % size == 0 for o in per_object) and all(
        same(o[i], o[i % size]) for o in per_object for i in range(len(o))
    )
    if not lined_up:
        return [o for outcomes in per_object for o in outcomes], False
    return [[o[i] for o in per_object for i in range(j, len(o), size)] for j in range(size)], True


def places(counts, conditions):
    """Every place of the sources: (file, line, what) -> reached, with what gcov listed before folding."""
    found = {}
    arcs = decisions = 0
    for name, lines in counts.items():
        for number, c in lines.items():
            found[(name, number, "line")] = c.count > 0
            if c.branches:
                arcs += sum(len(b) for b in c.branches)
                outcomes, lined_up = fold(c.branches, lambda a, b: a[1] == b[1])
                for j, copies in enumerate(outcomes):
                    reached = any(count > 0 for count, _ in copies) if lined_up else copies[0] > 0
                    found[(name, number, f"branch {j}")] = reached
            if conditions and c.conditions:
                decisions += sum(len(d) for d in c.conditions)
                outcomes, lined_up = fold(c.conditions, lambda a, b: a[0] == b[0])
                for j, copies in enumerate(outcomes):
                    copies = copies if lined_up else [copies]
                    for i in range(copies[0][0]):
                        for value in ("true", "false"):
                            shown = any((i, value) not in not_shown for _, not_shown in copies)
                            label = f"condition {i} {value}" if len(outcomes) == 1 else f"decision {j} condition {i} {value}"
                            found[(name, number, label)] = shown
    return found, arcs, decisions


ENTRY = re.compile(r"^(?P<file>[^:\s]+):(?P<line>\d+): (?P<what>line|branch \d+|(?:decision \d+ )?condition \d+ (?:true|false)) \| (?P<text>.*?) \| (?P<reason>.+)$")


def read_list(path):
    entries, problems = {}, []
    with open(path, encoding="utf-8") as listed:
        for number, text in enumerate(listed, 1):
            text = text.rstrip("\n")
            if not text.strip() or text.startswith("#"):
                continue
            m = ENTRY.match(text)
            if not m:
                problems.append(f"{path}:{number}: not an entry: file:line: what | the line's text | reason")
                continue
            key = (m["file"], int(m["line"]), m["what"])
            if key in entries:
                problems.append(f"{path}:{number}: {key[0]}:{key[1]}: {key[2]} is listed twice")
            entries[key] = (m["text"].strip(), m["reason"].strip(), number)
    return entries, problems


def source_text(source_dir, name, cache={}):
    if name not in cache:
        with open(os.path.join(source_dir, name), encoding="utf-8") as f:
            cache[name] = f.read().splitlines()
    return cache[name]


def check(found, entries, source_dir, list_path):
    problems = []
    for (name, number, what), reached in sorted(found.items()):
        if not reached and (name, number, what) not in entries:
            text = source_text(source_dir, name)[number - 1].strip()
            problems.append(f"{name}:{number}: {what} is {missed(what)} and not listed | {text}")
    for (name, number, what), (text, _, at) in sorted(entries.items()):
        key = (name, number, what)
        if key not in found:
            problems.append(f"{name}:{number}: {what} is listed ({list_path}:{at}) but the report has no such place")
        elif found[key]:
            problems.append(f"{name}:{number}: {what} is listed ({list_path}:{at}) but is {met(what)} now")
        lines = source_text(source_dir, name)
        actual = lines[number - 1].strip() if number <= len(lines) else ""
        if actual != text:
            problems.append(f"{name}:{number}: the list ({list_path}:{at}) names the text '{text}', the line reads '{actual}'")
    return problems


def missed(what):
    return "not shown to change its decision on its own" if kind_of(what) == "condition" else "not reached"


def met(what):
    return "shown to change its decision on its own" if kind_of(what) == "condition" else "reached by a test"


def kind_of(what):
    return what.split()[0] if not what.startswith("decision") else "condition"


def totals(found, entries, name=None):
    out = {}
    for (file, _, what), reached in found.items():
        if name is not None and file != name:
            continue
        t = out.setdefault(kind_of(what), [0, 0, 0])
        if reached:
            t[0] += 1
        elif (file, _, what) in entries:
            t[1] += 1
        t[2] += 1
    return out


def plural(kind):
    return "branches" if kind == "branch" else kind + "s"


def figure(t, kind):
    reached, listed, total = t
    share = 100.0 * (reached + listed) / total if total else 100.0
    verb = "shown" if kind == "condition" else "reached"
    return f"{reached} {verb} + {listed} listed of {total} ({share:.1f}%)"


def text_report(found, entries, kinds, gcov_version, arcs, decisions):
    out = [f"coverage of run/, console/ and demo/ ({gcov_version})"]
    files = sorted({name for name, _, _ in found})
    width = max(len(f) for f in files)
    for name in files:
        t = totals(found, entries, name)
        out.append(f"  {name:<{width}}  " + "; ".join(f"{plural(k)} {figure(t[k], k)}" for k in kinds if k in t))
    t = totals(found, entries)
    out.append("total:")
    for k in kinds:
        if k in t:
            note = ""
            if k == "branch":
                note = f" (gcov lists {arcs} over the objects of every program; the report folds a line's copies)"
            if k == "condition":
                note = (f" (outcomes shown to change their decision on their own, MC/DC; in {decisions} decisions"
                        " over the objects of every program, folded as branches are)")
            out.append(f"  {plural(k)}: {figure(t[k], k)}{note}")
    if entries:
        out.append("listed as unreachable (tests/coverage/unreached.txt):")
        for (name, number, what), (_, reason, _) in sorted(entries.items()):
            out.append(f"  {name}:{number}: {what}: {reason}")
    return "\n".join(out)


def html_report(found, counts, entries, kinds, source_dir, folder, title):
    os.makedirs(folder, exist_ok=True)
    files = sorted({name for name, _, _ in found})
    style = (
        "<style>body{font-family:sans-serif}table{border-collapse:collapse}td,th{padding:2px 8px;text-align:left}"
        "pre{margin:0}.miss{background:#fcc}.listed{background:#ffd}.hit{background:#dfd}</style>"
    )
    rows = []
    for name in files:
        t = totals(found, entries, name)
        page = name.replace("/", "_") + ".html"
        cells = "".join(f"<td>{html.escape(figure(t[k], k)) if k in t else ''}</td>" for k in kinds)
        rows.append(f'<tr><td><a href="{page}">{html.escape(name)}</a></td>{cells}</tr>')
        write_source_page(found, counts[name], entries, source_dir, name, os.path.join(folder, page), style, title)
    t = totals(found, entries)
    cells = "".join(f"<td>{html.escape(figure(t[k], k)) if k in t else ''}</td>" for k in kinds)
    head = "".join(f"<th>{plural(k)}</th>" for k in kinds)
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as index:
        index.write(
            f"<!DOCTYPE html><html lang=en><meta charset=utf-8><title>{html.escape(title)}</title>{style}"
            f"<h1>{html.escape(title)}</h1><table><tr><th>file</th>{head}</tr>{''.join(rows)}"
            f"<tr><th>total</th>{cells}</tr></table></html>\n"
        )


def write_source_page(found, line_counts_of, entries, source_dir, name, path, style, title):
    by_line = {}
    for (file, number, what), reached in found.items():
        if file == name:
            by_line.setdefault(number, []).append((what, reached))
    out = []
    for number, text in enumerate(source_text(source_dir, name), 1):
        marks, state = [], ""
        for what, reached in sorted(by_line.get(number, [])):
            listed = (name, number, what) in entries
            if not reached:
                state = "listed" if listed and state != "miss" else "miss"
                reason = entries[(name, number, what)][1] if listed else missed(what)
                marks.append(f"{what}: {reason}")
        if number in by_line and not state:
            state = "hit"
        note = html.escape("; ".join(marks))
        runs = line_counts_of[number].count if number in line_counts_of else ""
        out.append(
            f'<tr class="{state}"><td>{number}</td><td>{runs}</td><td><pre>{html.escape(text)}</pre></td><td>{note}</td></tr>'
        )
    with open(path, "w", encoding="utf-8") as page:
        page.write(
            f"<!DOCTYPE html><html lang=en><meta charset=utf-8><title>{html.escape(name)}</title>{style}"
            f'<h1>{html.escape(name)}</h1><p><a href="index.html">{html.escape(title)}</a></p>'
            "<table><tr><th>line</th><th>runs</th><th>source</th><th>not reached, and why</th></tr>"
            f"{''.join(out)}</table></html>\n"
        )


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("source_dir")
    parser.add_argument("list")
    parser.add_argument("--gcov", default="gcov")
    parser.add_argument("--conditions", action="store_true")
    parser.add_argument("--html")
    args = parser.parse_args()

    version = subprocess.run([args.gcov, "--version"], capture_output=True, text=True, check=True).stdout.splitlines()[0]
    counts = read_counts(args.build_dir, args.source_dir, args.gcov, args.conditions)
    if not counts:
        sys.exit(f"no counts for run/, console/ or demo/ under {args.build_dir}: was it built with coverage and tested?")
    found, arcs, decisions = places(counts, args.conditions)
    entries, problems = read_list(args.list)
    kinds = ["line", "branch"] + (["condition"] if args.conditions else [])
    entries = {k: v for k, v in entries.items() if kind_of(k[2]) in kinds}
    problems += check(found, entries, args.source_dir, args.list)
    print(text_report(found, entries, kinds, version, arcs, decisions))
    if args.html:
        html_report(found, counts, entries, kinds, args.source_dir, args.html, f"coverage of kelbo12's sources ({version})")
        print(f"the report's pages: {os.path.join(args.html, 'index.html')}")
    if problems:
        print("\n".join(problems))
        print(f"coverage: {len(problems)} problems: places neither reached nor listed, or listed wrongly")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
