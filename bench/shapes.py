"""The copy on listings of every shape, for each build: instructions per listing byte (callgrind
natively, qemu-count under qemu-user elsewhere) and CPU time over the floor program where the
build runs natively. Prints two tables with the goals beside the figures."""

import concurrent.futures
import os

import builds
from common import OUT, ensure, human, log, median, note, print_notes, quartiles
from listings import SHAPES, STREAMS
from measuring import Tool, check_output, compare_requests, count, measure, paired, qemu_count_path, ratios
from tables import fmt, fmt_span, print_table, verdict

# The goals on x86-64 with AVX2: (instructions per byte, CPU over the floor); None where there
# is none.
GOALS = {
    "source": (0.5, 1.10),
    "source-at": (0.5, 1.10),
    "utf8": (None, None),  # no goal: shows what text that is not ASCII costs
    "mail": (0.6, None),
    "compiler": (1.0, 1.15),
    "random": (2.5, 1.5),
    "two-byte": (2.5, 1.5),
}
SOURCE_LIKE = ("source", "source-at")
# The x86-64 build on a processor without AVX2, counted as the goal counts it, under Westmere
# (where it runs its SSSE3 copy), on every shape.
WESTMERE_OVER_AVX2 = 1.5
NEON_SOURCE, NEON_OVER_AVX2 = 0.6, 1.5
PORTABLE_SOURCE = 1.5


class Build:
    """A build of the copy: the binary (None when it could not be had, and why), and how its
    instructions are counted: callgrind, or qemu-count with the emulator given."""

    def __init__(self, key, exe, emulator, problem, how):
        self.key, self.emulator, self.problem, self.how = key, emulator, problem, how
        self.tool = Tool(key, key, [exe], kind="args") if exe and not problem else None

    @property
    def timed(self):
        return self.tool is not None and self.emulator is None


def host_has_avx2():
    try:
        with open("/proc/cpuinfo") as f:
            flags = next((ln.split(":", 1)[1].split() for ln in f if ln.startswith("flags")), [])
    except OSError:
        return False
    return "avx2" in flags and "bmi1" in flags


def missing_emulator(qemu):
    """Why qemu-count cannot count under qemu, or None."""
    if not qemu_count_path():
        return "no qemu-count (shared/tools/qemu-count beside the repository)"
    if not ensure(qemu, "qemu-user"):
        return "no %s (Debian package qemu-user)" % qemu
    return None


def make_builds(native_exe, jobs, tree, cross):
    """The builds, in the tables' order. tree: build the portable copy (and, with cross, the
    cross builds) from this tree."""
    if not host_has_avx2():
        note("this processor lacks AVX2 or BMI: the AVX2 column is the build it picks instead")
    res = [Build("AVX2", native_exe, None, None, "the native build, counted with callgrind")]
    for key, model in builds.X86_MODELS:
        res.append(Build(key, native_exe, ["qemu-x86_64", "-cpu", model], missing_emulator("qemu-x86_64"),
                         "the native build under qemu-x86_64 -cpu %s, counted with qemu-count" % model))
    exe, problem = builds.portable(jobs) if tree else (None, "not built: --tool given")
    res.append(Build("portable", exe, None, problem, "built with -DQUILLARN_PORTABLE_COPY=ON, counted with callgrind"))
    for key, triplet, qemu in builds.CROSS:
        if not tree:
            exe, problem = None, "not built: --tool given"
        elif not cross:
            exe, problem = None, "not in quick mode (bench/run --quick --shapes)"
        else:
            exe, problem = builds.cross(key, triplet, jobs)
            problem = problem or missing_emulator(qemu)
        res.append(Build(key, exe, [qemu, "-L", "/usr/" + triplet], problem,
                         "cross-built with cmake/toolchains/%s.cmake, under %s, counted with qemu-count"
                         % (triplet, qemu)))
    return res


def phase_counts(build_list, floor, work, jobs):
    """{(build key, shape): instructions per byte}; "floor" stands for the floor program."""
    callgrind = ensure("valgrind", "valgrind")
    if not callgrind:
        note("valgrind is missing and could not be installed: no callgrind counts")
    todo = [("floor", floor, None)] + [(b.key, b.tool, b.emulator) for b in build_list if b.tool]
    todo = [(key, tool, emulator) for key, tool, emulator in todo if emulator or callgrind]
    tasks, plugin_built = {}, False
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as ex:
        for key, tool, emulator in todo:
            for shape in SHAPES:
                out = os.path.join(OUT, "shape-%s-%s" % (key, shape))
                tasks[(key, shape)] = ex.submit(count, tool, work[shape], out, emulator)
                if emulator and not plugin_built:  # qemu-count builds its plugin on first use
                    tasks[(key, shape)].result()
                    plugin_built = True
    res = {}
    for (key, shape), task in tasks.items():
        n, wrong = task.result()
        if wrong:
            note("%s on the %s listing: %s" % (key, shape, wrong))
        elif n:
            res[(key, shape)] = n / work[shape].size
    return res


def phase_cpu(measure_exe, build_list, floor, timing, pairs):
    """{(build key, shape): CPU ratios over the floor, one per round} for the native builds."""
    timed = [b.tool for b in build_list if b.timed]
    out = os.path.join(OUT, "shape-timing.out")
    res = {}
    for shape in SHAPES:
        listing = timing[shape]
        log("timing %s against the floor on the %s %s listing (%d rounds)"
            % (", ".join(t.key for t in timed), human(listing.size), shape, pairs))
        for t in timed + [floor]:  # warm-up: the page cache, and the output checked
            measure(measure_exe, t, listing, out)
            wrong = check_output(t, out, listing)
            if wrong:
                note("OUTPUT WRONG: %s on the %s %s listing %s" % (t.key, human(listing.size), shape, wrong))
        got = paired(measure_exe, timed + [floor], listing, pairs, out)
        for t in timed:
            res[(t.key, shape)] = ratios(got[t.key], got[floor.key], lambda r: r.cpu)
    return res


def goals(shape, ipb):
    """The goals of a shape's instruction counts, met or missed."""
    avx2 = ipb.get(("AVX2", shape))
    if GOALS[shape][0] is None:
        return ""
    out = ["AVX2<=%.1f %s" % (GOALS[shape][0], verdict(avx2, GOALS[shape][0]))]

    def relative(key, limit):
        x = ipb.get((key, shape))
        r = x / avx2 if x is not None and avx2 else None
        return "%s<=%.1fxAVX2 %s%s" % ("NEON" if key == "aarch64" else key, limit, verdict(r, limit),
                                        " (%.3f)" % r if r is not None else "")

    out.append(relative("SSSE3", WESTMERE_OVER_AVX2))
    if shape in SOURCE_LIKE:
        out.append("NEON<=%.1f %s" % (NEON_SOURCE, verdict(ipb.get(("aarch64", shape)), NEON_SOURCE)))
    out.append(relative("aarch64", NEON_OVER_AVX2))
    if shape in SOURCE_LIKE:
        out.append("portable<=%.1f %s" % (PORTABLE_SOURCE, verdict(ipb.get(("portable", shape)), PORTABLE_SOURCE)))
    return "; ".join(out)


def print_tables(build_list, ipb, cpu, M):
    keys = [b.key for b in build_list]
    rows = [[STREAMS[s][0], fmt(ipb.get(("floor", s)), ".3f")] + [fmt(ipb.get((k, s)), ".3f") for k in keys]
            + [goals(s, ipb)] for s in SHAPES]
    print("Instructions per listing byte, by shape (%s of each; user space, whole run)" % human(M["work"]))
    print()
    print_table([["shape", "floor"] + keys + ["goals"]], rows)
    print()
    for b in build_list:
        print("%-9s %s" % (b.key + ":", b.how + ("" if b.tool else "; NOT MEASURED: " + b.problem)))
    print("floor:    bench/floor.c, counted with callgrind. Counts of different architectures are not\n"
          "          comparable instruction for instruction, though the NEON goals set them against AVX2.")
    timed = [b.key for b in build_list if b.timed]
    if not timed:
        return
    print()
    print("CPU time over the floor, by shape (%d rounds on %s of each)" % (M["pairs"], human(M["shape_timing"])))
    print()
    rows = []
    for s in SHAPES:
        row = [STREAMS[s][0]]
        for k in timed:
            xs = cpu.get((k, s), [])
            row += [fmt(median(xs), ".3f"), fmt_span(quartiles(xs), ".3f")]
        limit = GOALS[s][1]
        row.append("AVX2<=%.2f %s" % (limit, verdict(median(cpu.get(("AVX2", s), [])), limit)) if limit else "")
        rows.append(row)
    head = [["shape"] + [x for k in timed for x in (k, k)] + ["goal"],
            [""] + ["median", "quartiles"] * len(timed) + [""]]
    print_table(head, rows)
    print()
    print("Each round runs the builds and the floor back to back, the order reversed every other round;\n"
          "a build's figure is its CPU time (user and system) over the floor's in the same round: the\n"
          "median of the rounds and their quartiles, the middle half of them.")


def run(measure_exe, native_exe, floor_exe, work, timing, M, jobs, tree, cross):
    """Measures and prints the tables by shape. work and timing: {shape: Listing}."""
    build_list = make_builds(native_exe, jobs, tree, cross)
    floor = Tool("floor", "floor", [floor_exe], kind="floor")
    log("counting instructions on every shape (%s of each)" % human(M["work"]))
    ipb = phase_counts(build_list, floor, work, jobs)
    cpu = phase_cpu(measure_exe, build_list, floor, timing, M["pairs"])
    quillarn = Tool("quillarn", "quillarn", [native_exe], kind="args")
    for s in SHAPES:
        note(compare_requests(quillarn, floor, work[s], "requests on the %s %s listing" % (human(M["work"]), s)))
    print_tables(build_list, ipb, cpu, M)
    print_notes()
