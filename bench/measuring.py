"""Running a program on a listing: its time and memory (bench/measure.c), its instructions
(callgrind, or bench/qemu_count.c under qemu-user), its requests (strace), and whether it wrote the
right bytes."""

import hashlib
import os
import re
import subprocess
import sys

import qemu_count
from common import MIB, OUT, ROOT, have, remove, run_group
from listings import strip

# The end-to-end tests watch the tool's requests with the same strace runner and parser, which
# lives with them in tests/e2e/: the benchmark takes it from there rather than keep a copy.
sys.path.append(os.path.join(ROOT, "tests", "e2e"))
import strace  # noqa: E402


class Tool:
    """One program under test.

    kind "args": called like quillarn, `PROG src list`, it opens both files.
    kind "floor": `floor OUTSIZE src list`.
    kind "stream": a filter from standard input to standard output.
    """

    def __init__(self, key, label, argv, kind="stream", env=None, keeps_all=False):
        self.key, self.label, self.argv, self.kind = key, label, argv, kind
        self.keeps_all = keeps_all  # copies the annotations too (cat)
        self.env = env or {}

    def invocation(self, listing, out):
        """(argv, stdin, stdout): what to run to copy listing to out."""
        if self.kind == "args":
            return self.argv + [out, listing.path], "/dev/null", out + ".msg"
        if self.kind == "floor":
            return self.argv + [str(listing.kept), out, listing.path], "/dev/null", out + ".msg"
        return self.argv, listing.path, out


class Run:
    def __init__(self, wall, user, sys_, rss, status):
        self.wall, self.cpu, self.rss, self.status = wall / 1e9, (user + sys_) / 1e6, rss, status


def measure(measure_exe, tool, listing, out, limit=0, timeout=900):
    """One run of tool on listing, output to a fresh file; returns a Run.

    With a limit (seconds) a run that takes longer is killed and gets status 124."""
    argv, stdin, stdout = tool.invocation(listing, out)
    remove(out, out + ".msg")
    cmd = [measure_exe, "-i", stdin, "-o", stdout] + (["-t", str(limit)] if limit else [])
    for k, v in tool.env.items():
        cmd += ["-e", "%s=%s" % (k, v)]
    rc, so, se = run_group(cmd + ["--"] + argv, timeout)
    fields = so.split()
    if rc != 0 or len(fields) != 5:
        raise RuntimeError("measure failed for %s: %s" % (tool.key, se.decode(errors="replace")))
    return Run(*map(int, fields))


def count(tool, listing, out, emulator=None, timeout=1800):
    """Instructions of a whole run of tool on listing, in user space.

    Counted by callgrind, or by bench/qemu_count.c when emulator (the qemu-user command and its
    options) is given. Returns (instructions or None, what is wrong with the output or None)."""
    argv, stdin, stdout = tool.invocation(listing, out)
    count_file = out + ".count"
    if emulator:
        cmd = qemu_count.command(emulator, argv, count_file)
    else:
        cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out + ".cg"] + argv
    remove(count_file)
    with open(stdin, "rb") as i, open(stdout, "wb") as o:
        try:
            _, _, err = run_group(cmd, timeout, stdin=i, stdout=o, env=dict(os.environ, **tool.env))
        except subprocess.TimeoutExpired:
            err = b"timed out after %d s" % timeout
    if emulator:
        n = qemu_count.read(count_file)
    else:
        m = re.search(rb"Collected\s*:\s*(\d+)", err)
        n = int(m.group(1)) if m else None
    if not emulator and b"valgrind: Unrecognised instruction" in err:
        # valgrind stops the program there (its processor has no AVX-512, for one): a count of
        # the instructions before it would say nothing.
        n, wrong = None, "not counted: valgrind does not know an instruction it runs"
    elif n is None:
        wrong = "gave no count: " + err.decode(errors="replace").strip()[-200:]
    else:
        wrong = check_output(tool, out, listing)
    remove(out, out + ".msg", out + ".cg", count_file)
    return n, wrong


def file_hash(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(MIB), b""):
            h.update(chunk)
    return h.hexdigest()


_expected = {}


def expected_hash(listing):
    if listing.path not in _expected:
        with open(listing.path, "rb") as f:
            _expected[listing.path] = hashlib.sha256(strip(f.read())).hexdigest()
    return _expected[listing.path]


def check_output(tool, out, listing):
    """None when out holds the expected source, else what is wrong."""
    expected_size = listing.size if tool.keeps_all else listing.kept
    msg = out + ".msg"
    if os.path.exists(msg) and os.path.getsize(msg) > 0:
        with open(msg, "rb") as f:
            return "printed %r" % f.read(200).decode(errors="replace")
    if not os.path.exists(out):
        return "wrote no output file"
    size = os.path.getsize(out)
    if size != expected_size:
        return "wrote %d bytes, expected %d" % (size, expected_size)
    if tool.kind == "floor" or tool.keeps_all:
        return None
    if file_hash(out) != expected_hash(listing):
        return "wrote other bytes than expected"
    return None


def requests(tool, listing, out):
    """(reads of the listing, writes of the output) under strace: lists of (asked, returned).

    The descriptors are told apart by the file they stand for (strace -y), so that the dynamic
    loader's reads of the C library do not count."""
    argv, stdin, stdout = tool.invocation(listing, out)
    trace = out + ".strace"
    with open(stdin, "rb") as i, open(stdout, "wb") as o:
        subprocess.run(strace.command(trace, ["read", "write"], files=True) + argv, stdin=i, stdout=o,
                       stderr=subprocess.DEVNULL, env=dict(os.environ, **tool.env))
    calls = {"read": [], "write": []}
    files = {"read": os.path.realpath(listing.path), "write": os.path.realpath(out)}
    for call in strace.read_log(trace):
        if call.file == files[call.name]:
            calls[call.name].append((call.count, call.result))
    remove(out, out + ".msg")
    return calls["read"], calls["write"]


def compare_requests(quillarn, floor, listing, what):
    """A line that says whether the floor (or the limit: floor.key names it) made quillarn's
    requests on listing."""
    if not have("strace", "strace", "the floor's requests were not compared with the tool's"):
        return None
    out = os.path.join(OUT, "requests")
    (qr, qw), (fr, fw) = (requests(t, listing, out) for t in (quillarn, floor))
    if not qr:
        return "strace saw no read request of quillarn on a descriptor past 2"
    if (qr, qw) == (fr, fw):
        return "%s: quillarn and the %s both made %d reads (%d returned 0), %d writes (the last %d bytes)" \
            % (what, floor.key, len(qr), sum(1 for _, r in qr if r == 0), len(qw), qw[-1][0] if qw else 0)
    return "REQUESTS DIFFER on %s: quillarn %d reads, %d writes; %s %d reads, %d writes" \
        % (what, len(qr), len(qw), floor.key, len(fr), len(fw))


def paired(measure_exe, group, listing, pairs, out):
    """Runs each tool of group once a round, the order rotated by one from round to round, so
    that each tool goes first, second, ... in turn (two tools alternate).

    Returns {key: [Run per round]}; the first tool's ratios to the others are the point."""
    runs = {t.key: [] for t in group}
    for i in range(pairs):
        k = i % len(group)
        for t in group[k:] + group[:k]:
            runs[t.key].append(measure(measure_exe, t, listing, out))
    remove(out, out + ".msg")
    return runs


def ratios(a, b, what):
    """what(a[i]) / what(b[i]) for each round i."""
    return [what(x) / what(y) if what(y) > 0 else float("inf") for x, y in zip(a, b)]

