"""The throughput plot: listing bytes over median wall time against listing size, every tool."""

import os
import subprocess

from common import MIB, OUT, ROOT, WORK, have, human, log, median, note, remove, short
from listings import name
from measuring import measure

STYLES = {"quillarn": "lw 3 lc rgb '#d62728' pt 7", "floor": "lw 2 dt 2 lc rgb '#000000' pt 1",
          "cat": "lw 1.5 lc rgb '#7f7f7f' pt 2", "grep": "lw 1.5 lc rgb '#1f77b4' pt 5",
          "grepC": "lw 1.5 dt 3 lc rgb '#1f77b4' pt 4", "sed": "lw 1.5 lc rgb '#2ca02c' pt 9",
          "mawk": "lw 1.5 lc rgb '#ff7f0e' pt 11", "perl": "lw 1.5 lc rgb '#9467bd' pt 13"}


def throughput(measure_exe, tools, listings, sizes):
    """{size: {key: MB/s}}, from the median wall time of a few runs of each tool, in turn, after
    one run of the first tool that brings the listing into the page cache."""
    out = os.path.join(OUT, "plot.out")
    table = {}
    for s in sizes:
        listing = listings[name("source", s)]
        reps = 5 if s >= MIB else 11
        log("plot: %s listing, %d runs of each tool" % (human(s), reps))
        measure(measure_exe, tools[0], listing, out)
        walls = {t.key: [] for t in tools}
        for i in range(reps):
            for j in range(len(tools)):
                t = tools[(i + j) % len(tools)]
                walls[t.key].append(measure(measure_exe, t, listing, out).wall)
        table[s] = {k: listing.size / median(v) / 1e6 for k, v in walls.items()}
    remove(out, out + ".msg")
    return table


def gnuplot_script(tools, sizes, dat, png, title):
    plots = ", ".join("'%s' using 1:%d with linespoints %s title \"%s\"" % (
        dat, i + 2, STYLES.get(t.key, "lw 1.5"), t.label.replace('"', "'")) for i, t in enumerate(tools))
    # powers of four, and the largest size (without its neighbour, which would crowd it)
    marks = [s for s in sizes if (s.bit_length() - 1) % 2 == 0 and s * 2 != sizes[-1]]
    tics = ", ".join('"%s" %d' % (short(s), s) for s in sorted(set(marks + [sizes[-1]])))
    return "\n".join([
        "set terminal pngcairo size 1100,700 font 'sans,11'" if pngcairo() else "set terminal png size 1100,700",
        "set output '%s'" % png,
        "set title \"Throughput against listing size\\n%s\"" % title.replace('"', "'"),
        "set termoption noenhanced",
        "set logscale xy",
        "set xrange [%g:%g]" % (sizes[0] / 1.3, sizes[-1] * 1.3),
        "set xlabel 'listing size (bytes)'",
        "set ylabel 'MB/s (listing bytes / median wall time)'",
        "set xtics (%s)" % tics,
        "set grid xtics ytics mytics",
        "set key inside left top box opaque",
        "set format y '%g'",
        "plot " + plots,
    ])


def pngcairo():
    r = subprocess.run(["gnuplot", "-e", "set terminal"], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    return "pngcairo" in r.stdout


def run(measure_exe, tools, listings, sizes, png, title):
    """Measures the throughput, writes its data and gnuplot script under bench/.work/ and draws
    png; returns png, or None when there is no plot."""
    if not have("gnuplot", "gnuplot-nox", "no plot"):
        return None
    table = throughput(measure_exe, tools, listings, sizes)
    dat = os.path.join(WORK, "throughput.dat")
    with open(dat, "w") as f:
        f.write("# size " + " ".join(t.key for t in tools) + "  (MB/s)\n")
        for s in sizes:
            f.write("%d %s\n" % (s, " ".join("%.3f" % table[s][t.key] for t in tools)))
    gp = os.path.join(WORK, "throughput.gp")
    with open(gp, "w") as f:
        f.write(gnuplot_script(tools, sizes, dat, png, title) + "\n")
    r = subprocess.run(["gnuplot", gp], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        lines = r.stdout.strip().splitlines()
        note("gnuplot failed" + (": " + lines[-1] if lines else ""))
        return None
    log("wrote " + os.path.relpath(png, ROOT))
    return png
