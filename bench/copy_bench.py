"""The copy alone, in memory: bench/copy/copy_benchmark (Google Benchmark) runs every build of the
copy on a listing of each shape, a block of 1 KiB at a time as the tool copies them, and memcpy of
the same blocks. Prints a table of a row for each build and memcpy, a column for each shape, and
the widest build that ran over the next."""

import json
import math
import os
import subprocess
import textwrap

from common import human, log, median, note, print_notes, run_group
from listings import SHAPES, STREAMS
from tables import print_table


def options(M):
    """Google Benchmark's options for the mode: the repetitions of each row run in an order
    drawn at random, so that the copy and memcpy of the same blocks meet the same load."""
    return ["--benchmark_format=json", "--benchmark_repetitions=%d" % M["copy_reps"],
            "--benchmark_report_aggregates_only=true", "--benchmark_enable_random_interleaving=true",
            "--benchmark_min_time=%g" % M["copy_min_time"]]


def measure(exe, listings, M, builds_count):
    """Runs copy_benchmark on listings, {shape: Listing}.

    Returns (rows, speed, cv, errors), or None when the run failed (with a note): rows, the
    builds in the benchmark's order, the widest first, then "memcpy"; speed and cv, {(row,
    shape): the median bytes per second, its coefficient of variation}; errors, {(row, shape):
    why the row was skipped}."""
    shape_of = {os.path.splitext(os.path.basename(listing.path))[0]: s for s, listing in listings.items()}
    cmd = [exe] + options(M) + [listings[s].path for s in SHAPES]
    timeout = 60 + 20 * M["copy_reps"] * M["copy_min_time"] * (builds_count + 1) * len(SHAPES)
    log("timing the copy alone with copy_benchmark (%d repetitions of at least %g s, %s of each shape)"
        % (M["copy_reps"], M["copy_min_time"], human(M["copy"])))
    try:
        status, out, err = run_group(cmd, timeout)
        got = json.loads(out) if status == 0 else None
        said = err.decode(errors="replace").strip()[:300]
        why = "status %d" % status + (": " + said if said else "")
    except (OSError, ValueError) as e:
        got, why = None, str(e)
    except subprocess.TimeoutExpired:
        got, why = None, "killed after %d s" % timeout
    if not got:
        note("no table of the copy alone: copy_benchmark failed (%s)" % why)
        return None
    rows, speed, cv, errors = [], {}, {}, {}
    for b in sorted(got.get("benchmarks", []), key=lambda b: b["family_index"]):
        parts = b["run_name"].split("/")
        row = parts[1] if parts[0] == "copy" else parts[0]
        key = (row, shape_of.get(parts[-1], parts[-1]))
        if row not in rows:
            rows.append(row)
        if b.get("error_occurred"):
            errors[key] = b.get("error_message") or "skipped, with no reason given"
        elif b.get("aggregate_name") == "median":
            speed[key] = b["bytes_per_second"]
        elif b.get("aggregate_name") == "cv":
            cv[key] = b["bytes_per_second"]
    rows.sort(key=lambda r: r == "memcpy")
    return rows, speed, cv, errors


def figure(v, least):
    """v with two significant digits, and at least `least` decimals."""
    return "%.*f" % (max(least, 1 - math.floor(math.log10(v))) if v > 0 else least, v)


def print_tables(rows, speed, cv, errors, M):
    print("The copy alone, in memory, by shape (%s of each, in blocks of 1 KiB): GB/s (over memcpy's)"
          % human(M["copy"]))
    print()
    table = []
    for row in rows:
        why = {errors[(row, s)] for s in SHAPES if (row, s) in errors}
        if len(why) == 1 and all((row, s) in errors for s in SHAPES):
            table.append([row, "skipped: " + why.pop()])
            continue
        cells = [row]
        for s in SHAPES:
            v, base = speed.get((row, s)), speed.get(("memcpy", s))
            if (row, s) in errors:
                note("%s on the %s listing skipped: %s" % (row, s, errors[(row, s)]))
            if v is None:
                cells.append("-")
            else:
                cells.append("%s (%s)" % (figure(v / 1e9, 1), figure(v / base, 2) if base else "-"))
        table.append(cells)
    print_table([["build"] + SHAPES], table)
    print()
    print("bench/copy/copy_benchmark (Google Benchmark) copies each listing as the tool does, a block of 1 KiB\n"
          "at a time into a stream's buffer, with each build of the copy, and memcpy copies the same blocks.\n"
          "A cell is the listing's bytes a second, in GB/s (10^9 bytes), the median of %d repetitions of at\n"
          "least %g s, the repetitions of all rows run interleaved, in an order drawn at random; in\n"
          "brackets, the cell over memcpy's on the same listing." % (M["copy_reps"], M["copy_min_time"]))
    lines = ["shapes: " + "; ".join("%s: %s" % (s, STREAMS[s][0]) for s in SHAPES)]
    spread = sorted((v, key) for key, v in cv.items() if key in speed)
    if spread:
        worst, (row, shape) = spread[-1]
        lines.append("spread: the repetitions' coefficient of variation of GB/s is %.1f%% in the median cell, "
                     "%.1f%% at the most (%s on %s)" % (100 * median([v for v, _ in spread]), 100 * worst,
                                                        row, shape))
    for line in lines:
        print(textwrap.fill(line, 100, break_on_hyphens=False, subsequent_indent="  "))
    ran = [r for r in rows if r != "memcpy" and any((r, s) in speed for s in SHAPES)]
    if len(ran) >= 2:
        first, second = ran[:2]
        print()
        print("The two widest builds that ran: %s's GB/s over %s's, by shape" % (first, second))
        print()
        cells = ["%.2f" % (speed[(first, s)] / speed[(second, s)])
                 if (first, s) in speed and (second, s) in speed else "-" for s in SHAPES]
        print_table([[""] + SHAPES], [["%s/%s" % (first, second)] + cells])
    else:
        note("fewer than two builds of the copy ran: no ratio of the widest to the next")


def run(exe, problem, listings, M, builds_count):
    """Measures and prints the copy alone. exe: copy_benchmark, or None and why not; listings:
    {shape: Listing}; builds_count: how many builds of the copy there are."""
    got = measure(exe, listings, M, builds_count) if exe else None
    if not exe:
        note("no table of the copy alone: copy_benchmark not built: " + problem)
    if got:
        print_tables(*got, M)
    print_notes()
