"""What every part of the benchmark shares: paths, sizes, notes, the tools it needs, running."""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
WORK = os.path.join(BENCH, ".work")
LISTINGS = os.path.join(WORK, "listings")
OUT = os.path.join(WORK, "out", str(os.getpid()))  # one folder a run: runs at once do not meet

KIB = 1024
MIB = 1024 * KIB
GIB = 1024 * MIB

NOTES = []
STARTED = time.monotonic()


def note(msg):
    """Keeps a line for the notes under the next table printed (none for None)."""
    if msg:
        NOTES.append(msg)


def print_notes():
    for n in NOTES:
        print("note: " + n)
    NOTES.clear()


def log(msg):
    """A line of progress on standard error, with the seconds since the run began."""
    print("bench: %4.0f s  %s" % (time.monotonic() - STARTED, msg), file=sys.stderr, flush=True)


def human(n):
    for unit, size in (("GiB", GIB), ("MiB", MIB), ("KiB", KIB)):
        if n >= size and n % size == 0:
            return "%d %s" % (n // size, unit)
    return "%d B" % n


def short(n):
    return human(n).replace(" ", "").replace("iB", "")


def usable_cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


# ---------------------------------------------------------- statistics ---

def median(xs):
    return statistics.median(xs) if xs else None


def quartiles(xs):
    """The first and third quartiles of xs, or None for fewer than two values."""
    if len(xs) < 2:
        return None
    q = statistics.quantiles(xs, n=4, method="inclusive")
    return q[0], q[2]


def span(xs):
    """(min, max) of xs, or None when there are none."""
    return (min(xs), max(xs)) if xs else None


# --------------------------------------------------------------- tools ---

def have(cmd, pkg, what):
    """True when cmd is on PATH; otherwise notes what is left out and which Debian package to
    install. The benchmark installs nothing itself."""
    if shutil.which(cmd):
        return True
    note("%s is missing (apt-get install %s): %s" % (cmd, pkg, what))
    return False


def need(cmd, pkg):
    """Stops the run when cmd, without which it cannot go on, is not on PATH."""
    if not shutil.which(cmd):
        sys.exit("bench: %s is missing: apt-get install %s" % (cmd, pkg))


def run_group(argv, timeout, **kw):
    """Runs argv in its own process group; kills that group on timeout.

    Returns (status, stdout, stderr) as bytes, unless kw redirects them."""
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    p = subprocess.Popen(argv, start_new_session=True, **kw)
    try:
        out, err = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        raise
    return p.returncode, out, err


def remove(*paths):
    for p in paths:
        if os.path.exists(p):
            os.unlink(p)
