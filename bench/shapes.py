"""The copy on listings of every shape, for each build: instructions per listing byte (callgrind
natively, bench/qemu_count.c under qemu-user elsewhere) and, for the builds that run natively,
CPU time over the floor program. Beside the floor, the limit: the floor's requests plus one memcpy
of the kept bytes (floor -m), what a copy that looked at no byte would cost. Prints two tables."""

import concurrent.futures
import os
import shutil

import builds
import qemu_count
from common import OUT, have, human, log, median, note, print_notes, quartiles
from listings import SHAPES, STREAMS
from measuring import Tool, check_output, compare_requests, count, measure, paired, ratios
from tables import fmt, fmt_spread, print_table

HOW = {
    "auto": "the default build (QUILLARN_COPY auto: the widest copy this processor runs), GCC",
    "clang": "the same, compiled with clang (CXX=clang++)",
    "package": "GCC with Debian's package flags (as the header gives them)",
}


def native_builds(copies):
    """The native builds besides the default one, in the tables' order: clang, each build of the
    copy forced (copies, the widest first), and the package's build."""
    return ["clang"] + copies + ["package"]


class Build:
    """A build of the copy: the binary (None when it could not be had, and why), and how its
    instructions are counted: callgrind, or the qemu plugin under the emulator given."""

    def __init__(self, key, exe, emulator, problem, how, timed=False):
        self.key, self.emulator, self.problem, self.how = key, emulator, problem, how
        self.tool = Tool(key, key, [exe], kind="args") if exe and not problem else None
        # Timed against the floor: the default build, clang's and the copy's forced builds.
        self.timed = timed and self.tool is not None and emulator is None


def missing_emulator(qemu):
    """Why instructions cannot be counted under qemu, or None."""
    if not shutil.which(qemu):
        return "%s is missing (apt-get install qemu-user)" % qemu
    return qemu_count.plugin()[1]


def make_builds(native_exe, others, copies, jobs, cross, commit=None, at_commit=None):
    """The builds, in the tables' order. others: {name: (binary, why not)} for native_builds();
    copies: the copy's builds, the widest first; cross: make the cross builds; commit (builds.Commit) and at_commit, {name: (binary, why not)}: the
    builds of another commit, each timed and counted beside the tree's build of its name."""
    if copies and (others[copies[0]][1] or "").startswith(builds.CANNOT_RUN):
        note("%s: %s, so the auto column is the widest copy it runs instead"
             % (copies[0], others[copies[0]][1]))
    how = HOW["auto"] if not builds.AUTO_AS else \
        "the default build forced to the copy %s (--auto-as), GCC" % builds.AUTO_AS
    res = [Build("auto", native_exe, None, None, how + ", counted with callgrind", timed=True)]
    for name in native_builds(copies):
        exe, problem = others[name]
        how = HOW.get(name, "GCC, -DQUILLARN_COPY=" + name)
        res.append(Build(name, exe, None, problem, how + ", counted with callgrind", timed=name != "package"))
    for name, (exe, problem) in (at_commit or {}).items():
        how = "as %s, built from commit %s (exported by git archive)%s, counted with callgrind" % (
            name, commit.full, "; configured without " + " ".join(commit.left_out) if commit.left_out else "")
        at = next(i for i, b in enumerate(res) if b.key == name) + 1
        res.insert(at, Build(commit.key(name), exe, None, problem, how, timed=True))
    for model, emulator in builds.MODELS:
        # Forced to one copy, the default build runs it whatever the emulated processor.
        forced = "the default build is forced to the copy %s (--auto-as)" % builds.AUTO_AS if builds.AUTO_AS else None
        res.append(Build(model, native_exe, emulator, forced or missing_emulator(emulator[0]),
                         "the default build under %s (a model of cmake/architectures), counted by the qemu plugin"
                         % " ".join(emulator)))
    for key, triplet, emulator in builds.CROSS:
        if not cross:
            exe, problem = None, "not in quick mode (--quick --shapes builds it)"
        else:
            exe, problem = builds.cross(key, triplet, jobs)
            problem = problem or missing_emulator(emulator[0])
        res.append(Build(key, exe, emulator, problem,
                         "the default build cross-built with cmake/toolchains/debian-cross.cmake for %s (%s), "
                         "under %s, counted by the qemu plugin" % (key, triplet, " ".join(emulator))))
    return res


def phase_counts(build_list, floor, limit, work, jobs):
    """{(build key, shape): instructions per byte}; "floor" and "limit" stand for the floor program
    and the limit."""
    callgrind = have("valgrind", "valgrind", "no callgrind counts")
    todo = [("floor", floor, None), ("limit", limit, None)] + \
        [(b.key, b.tool, b.emulator) for b in build_list if b.tool]
    todo = [(key, tool, emulator) for key, tool, emulator in todo if emulator or callgrind]
    tasks = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as ex:
        for key, tool, emulator in todo:
            for shape in SHAPES:
                out = os.path.join(OUT, "shape-%s-%s" % (key, shape))
                tasks[(key, shape)] = ex.submit(count, tool, work[shape], out, emulator)
    res, wrongs = {}, {}
    for (key, shape), task in tasks.items():
        n, wrong = task.result()
        if wrong:
            wrongs.setdefault((key, wrong), []).append(shape)
        elif n:
            res[(key, shape)] = n / work[shape].size
    # One note for what goes wrong alike on every shape, as a build that callgrind cannot run.
    for (key, wrong), where in wrongs.items():
        note("%s on %s: %s" % (key, "every listing" if len(where) == len(SHAPES) else
                               "the %s listing" % ", ".join(where), wrong))
    return res


def check_counter(auto, listing, one, ipb):
    """A note that sets the qemu plugin's counts of the default build under qemu-x86_64 -cpu max
    beside callgrind's: on the listing, and beyond start-up (less the one-line listing's count);
    None where either cannot count."""
    by_callgrind = ipb.get(("auto", "source"))
    if not auto.tool or by_callgrind is None or missing_emulator("qemu-x86_64"):
        return None
    out = os.path.join(OUT, "counter-check")
    cg_one, _ = count(auto.tool, one, out)
    q, wrong = count(auto.tool, listing, out, ["qemu-x86_64", "-cpu", "max"])
    q_one, _ = count(auto.tool, one, out, ["qemu-x86_64", "-cpu", "max"])
    if wrong or not q or not q_one or not cg_one:
        return "the qemu plugin or callgrind gave no count of the default build: %s" % wrong
    cg = round(by_callgrind * listing.size)
    return ("counters: the qemu plugin (qemu-x86_64 -cpu max) counts %d instructions for the default build on "
            "the %s source listing, callgrind %d (%+.2f%%); beyond start-up, %d and %d (%+.3f%%)"
            % (q, human(listing.size), cg, 100 * (q - cg) / cg, q - q_one, cg - cg_one,
               100 * ((q - q_one) - (cg - cg_one)) / (cg - cg_one)))


def phase_cpu(measure_exe, build_list, floor, limit, timing, pairs):
    """{(build key, shape): CPU ratios over the floor, one per round} for the limit and the timed
    builds."""
    timed = [limit] + [b.tool for b in build_list if b.timed]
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


def print_tables(build_list, ipb, cpu, M):
    keys = [b.key for b in build_list]
    rows = [[STREAMS[s][0]] + [fmt(ipb.get((k, s)), ".3f") for k in ["floor", "limit"] + keys]
            for s in SHAPES]
    print("Instructions per listing byte, by shape (%s of each; user space, whole run)" % human(M["work"]))
    print()
    print_table([["shape", "floor", "limit"] + keys], rows)
    print()
    width = max(len(k) for k in keys + ["floor"]) + 2
    for b in build_list:
        print("%-*s%s" % (width, b.key + ":", b.how + ("" if b.tool else "; NOT MEASURED: " + b.problem)))
    print("%-*s%s" % (width, "floor:", "bench/floor.c, counted with callgrind. Counts of different architectures "
                      "are not comparable instruction for instruction."))
    print("%-*s%s" % (width, "limit:", "the floor's requests plus one memcpy of the kept bytes after each read "
                      "(bench/floor.c -m), counted with callgrind"))
    timed = ["limit"] + [b.key for b in build_list if b.timed]
    if not timed:
        return
    print()
    print("CPU time over the floor, by shape (%d rounds on %s of each): median (quartiles)"
          % (M["pairs"], human(M["shape_timing"])))
    print()
    rows = [[STREAMS[s][0]] + [fmt_spread(median(cpu.get((k, s), [])), quartiles(cpu.get((k, s), [])), ".3f")
                               for k in timed] for s in SHAPES]
    print_table([["shape"] + timed], rows)
    print()
    print("Each round runs the builds and the floor back to back, in an order rotated from round to\n"
          "round; a build's figure is its CPU time (user and system) over the floor's in the same round:\n"
          "the median of the rounds and their quartiles, the middle half of them.")


def run(measure_exe, native_exe, others, copies, floor_exe, work, timing, one, M, jobs, cross,
        commit=None, at_commit=None):
    """Measures and prints the tables by shape. work and timing: {shape: Listing}; one: the
    one-line listing; others: the native builds besides the default one, {name: (binary, why
    not)}; copies: the copy's builds, the widest first; commit and at_commit: another commit's
    builds (make_builds())."""
    build_list = make_builds(native_exe, others, copies, jobs, cross, commit, at_commit)
    floor = Tool("floor", "floor", [floor_exe], kind="floor")
    limit = Tool("limit", "limit", [floor_exe, "-m"], kind="floor")
    log("counting instructions on every shape (%s of each)" % human(M["work"]))
    ipb = phase_counts(build_list, floor, limit, work, jobs)
    note(check_counter(build_list[0], work["source"], one, ipb))
    cpu = phase_cpu(measure_exe, build_list, floor, limit, timing, M["pairs"])
    quillarn = Tool("quillarn", "quillarn", [native_exe], kind="args")
    for s in SHAPES:
        for t in (floor, limit):
            note(compare_requests(quillarn, t, work[s], "requests on the %s %s listing" % (human(M["work"]), s)))
    print_tables(build_list, ipb, cpu, M)
    print_notes()
