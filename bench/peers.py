"""Quillarn beside its peers on source-like listings: instructions, start-up, peak memory and
time against grep, sed, mawk, perl, cat and the floor program. Prints two tables."""

import concurrent.futures
import os

from common import OUT, have, human, log, median, note, print_notes, quartiles, remove, short, span
from measuring import Tool, check_output, compare_requests, count, measure, paired, ratios
from tables import fmt, fmt_span, print_table


def make_tools(quillarns, floor):
    """The tools of the two tables, quillarn's builds first: quillarns is a list of (key, label,
    binary), the default build first."""
    lang = os.environ.get("LC_ALL") or os.environ.get("LC_CTYPE") or os.environ.get("LANG") or "C"
    tools = [Tool(key, label, [exe], kind="args") for key, label, exe in quillarns]
    tools += [
        Tool("floor", "floor (bench/floor.c)", [floor], kind="floor"),
        Tool("cat", "cat", ["cat"], keeps_all=True),
        Tool("grep", "grep -v '^@' %s" % lang, ["grep", "-v", "^@"]),
        Tool("grepC", "LC_ALL=C grep -v '^@'", ["grep", "-v", "^@"], env={"LC_ALL": "C"}),
        Tool("sed", "sed '/^@/d'", ["sed", "/^@/d"]),
    ]
    if have("mawk", "mawk", "its rows are left out"):
        tools.append(Tool("mawk", "mawk '!/^@/'", ["mawk", "!/^@/"]))
    if have("perl", "perl", "its rows are left out"):
        tools.append(Tool("perl", "perl -ne 'print unless /^@/'", ["perl", "-ne", "print unless /^@/"]))
    return tools, lang


# ---------------------------------------------------------- measuring ---

def phase_callgrind(tools, work, one, jobs):
    """{key: (instructions per byte on work, instructions on the one-line listing)}."""
    if not have("valgrind", "valgrind", "no instruction counts"):
        return {}
    tasks = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as ex:
        for t in tools:
            for which, listing in (("work", work), ("one", one)):
                out = os.path.join(OUT, "cg-%s-%s" % (t.key, which))
                tasks[(t.key, which)] = ex.submit(count, t, listing, out)
    res = {}
    for t in tools:
        (w, _), (o, _) = tasks[(t.key, "work")].result(), tasks[(t.key, "one")].result()
        res[t.key] = (w / work.size if w else None, o)
        if w is None or o is None:
            note("callgrind gave no count for %s" % t.label)
    return res


def phase_memory(measure_exe, tools, one, huge, limit, reps):
    """{key: (peak RSS over reps runs on the one-line listing, over up to reps runs on the huge
    line, trouble)}, the peaks as lists in KiB. A tool that takes more than 10 s for the huge line
    runs it once."""
    res = {}
    for t in tools:
        out = os.path.join(OUT, "rss-" + t.key)
        small = [measure(measure_exe, t, one, out).rss for _ in range(reps)]
        log("peak RSS of %s on a %s line" % (t.key, human(huge.size)))
        big, bad = [], None
        while len(big) < reps and not bad:
            b = measure(measure_exe, t, huge, out, limit=limit)
            big.append(b.rss)
            if b.status == 124:
                bad = ">="
                note("%s had not copied the %s line after %d s: killed, its RSS column shows what it "
                     "had reached by then" % (t.label, human(huge.size), limit))
            elif b.status != 0 or os.path.getsize(out) != huge.kept:
                bad = "fail "
                note("%s did not copy the %s line (status %d)" % (t.label, human(huge.size), b.status))
            elif b.wall > 10:
                break
        remove(out, out + ".msg")
        res[t.key] = (small, big, bad)
    return res


def phase_timing(measure_exe, tools, listing, pairs):
    """Paired runs of quillarn and each peer on listing, the floor in every round.

    Returns ({key: [Run]}, {key: (CPU ratios, wall ratios, floor's wall ratios)})."""
    out = os.path.join(OUT, "timing.out")
    # one warm-up run each: brings the listing into the page cache and checks the output
    for t in tools:
        measure(measure_exe, t, listing, out)
        problem = check_output(t, out, listing)
        if problem:
            note("OUTPUT WRONG: %s on the %s listing %s" % (t.label, human(listing.size), problem))
    q, floor = tools[0], next((t for t in tools if t.kind == "floor"), None)
    runs = {t.key: [] for t in tools}
    res = {}
    for t in tools[1:]:
        log("timing quillarn against %s (%d pairs on %s)" % (t.key, pairs, human(listing.size)))
        group = [q, t] + ([floor] if floor and t is not floor else [])
        got = paired(measure_exe, group, listing, pairs, out)
        for u in group:
            runs[u.key] += got[u.key]
        res[t.key] = (ratios(got[q.key], got[t.key], lambda r: r.cpu),
                      ratios(got[q.key], got[t.key], lambda r: r.wall),
                      ratios(got[floor.key], got[t.key], lambda r: r.wall) if floor else [])
    return runs, res


# -------------------------------------------------------------- tables ---

def print_work_table(tools, cg, mem, runs, M):
    rows = []
    for t in tools:
        ipb, start = cg.get(t.key, (None, None))
        small, big, bad = mem.get(t.key, ([], [], None))
        timed = [r.rss for r in runs.get(t.key, [])]
        rows.append([t.label, fmt(ipb, ".3f"), fmt(start, ",d").replace(",", " "),
                     fmt_span(span(small), "d"), fmt_span(span(timed), "d"),
                     (bad or "") + fmt_span(span(big), "d")])
    print_table([["tool", "instr/B", "start-up", "RSS KiB", "RSS KiB", "RSS KiB"],
                 ["", short(M["work"]), "1 line", "1 line", short(M["timing"]), short(M["huge"]) + " line"]],
                rows)
    print()
    print("instr/B: callgrind's user-space total of a whole run over the listing's bytes; start-up: the\n"
          "same on the one-line listing. RSS: lowest-highest peak resident size over the runs, as the\n"
          "kernel reports it: %d runs on the one-line listing, every timed run on the %s listing, up to\n"
          "%d on the %s line (one for a tool that needs more than 10 s). A static C program that does\n"
          "nothing already shows about 500 KiB. `>=`: killed after %d s, at the size it had reached."
          % (M["reps"], human(M["timing"]), M["reps"], human(M["huge"]), M["limit"]))


def print_time_table(tools, runs, res, M):
    rows = []
    for t in tools:
        rs = runs.get(t.key, [])
        cpu, wall, fwall = res.get(t.key, ([], [], []))
        rows.append([t.label, fmt(median([r.cpu for r in rs]), ".3f"), fmt(median([r.wall for r in rs]), ".3f"),
                     fmt(median(cpu), ".3f"), fmt_span(quartiles(cpu), ".3f"),
                     fmt(median(wall), ".3f"), fmt_span(quartiles(wall), ".3f"),
                     fmt(median(fwall), ".3f")])
    print_table([["tool", "CPU s", "wall s", "CPU q/x", "CPU q/x", "wall q/x", "wall q/x", "wall"],
                 ["", "median", "median", "median", "quartiles", "median", "quartiles", "floor/x"]], rows)
    print()
    print("q/x: quillarn's time over the other's on the %s listing: the median of %d rounds, each\n"
          "running quillarn, the other and the floor back to back in an order rotated by one from round\n"
          "to round; quartiles: the middle half of those rounds, this machine's noise. floor/x: the floor\n"
          "program's wall time over the other's in the same rounds, what 1024-byte requests alone cost.\n"
          "CPU s, wall s: medians of all that tool's timed runs (compare only ratios)."
          % (human(M["timing"]), M["pairs"]))


def run(measure_exe, tools, work, timing, one, huge, M, jobs, untimed=()):
    """Measures and prints both tables.

    work: the listing of the instruction counts; timing: that of the paired runs; one: the
    one-line listing; huge: the single huge line. untimed: keys of the tools that the time table
    leaves out (they have the first table's figures only)."""
    log("counting instructions with callgrind (%s listing and a one-line listing)" % human(work.size))
    cg = phase_callgrind(tools, work, one, jobs)
    mem = phase_memory(measure_exe, tools, one, huge, M["limit"], M["reps"])
    timed = [t for t in tools if t.key not in untimed]
    runs, res = phase_timing(measure_exe, timed, timing, M["pairs"])
    floor = next(t for t in tools if t.kind == "floor")
    note(compare_requests(tools[0], floor, work, "requests on the %s listing" % human(work.size)))
    print("Work and memory, on source-like listings")
    print()
    print_work_table(tools, cg, mem, runs, M)
    print()
    print("Time, on the %s source-like listing" % human(timing.size))
    print()
    print_time_table(timed, runs, res, M)
    print_notes()
