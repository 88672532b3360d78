#!/usr/bin/env python3
"""Instruction counts under qemu-user, by the plugin in bench/qemu_count.c.

    bench/qemu_count.py QEMU [QEMU-OPTION...] -- PROG ARG...

runs PROG under QEMU (qemu-x86_64 -cpu Westmere, qemu-aarch64 -L /usr/aarch64-linux-gnu, ...) with
the plugin and prints "instructions N" on standard error, N the guest's user-space instructions
of the whole run. The plugin is built with the host's C compiler into bench/.work/ on first use,
and again whenever bench/qemu_count.c is newer."""

import os
import shutil
import subprocess
import sys

BENCH = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(BENCH, "qemu_count.c")
PLUGIN = os.path.join(BENCH, ".work", "qemu_count.so")


def plugin():
    """The plugin's path, built when missing or older than its source; (None, why not) on failure."""
    if os.path.exists(PLUGIN) and os.path.getmtime(PLUGIN) >= os.path.getmtime(SOURCE):
        return PLUGIN, None
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        return None, "no C compiler to build bench/qemu_count.c (apt-get install gcc)"
    os.makedirs(os.path.dirname(PLUGIN), exist_ok=True)
    tmp = PLUGIN + ".%d" % os.getpid()
    r = subprocess.run([cc, "-O2", "-Wall", "-Wextra", "-shared", "-fPIC", "-o", tmp, SOURCE],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        return None, "bench/qemu_count.c does not build: " + r.stdout.strip()[-300:]
    os.replace(tmp, PLUGIN)
    return PLUGIN, None


def command(emulator, argv, count_file):
    """The command that runs argv under emulator (a list: the qemu-user binary and its options)
    and writes "instructions N" to count_file."""
    path, problem = plugin()
    if problem:
        raise RuntimeError(problem)
    return [emulator[0]] + emulator[1:] + ["-plugin", "%s,out=%s" % (path, count_file)] + argv


def read(count_file):
    """N from count_file, or None when the run wrote no count."""
    try:
        with open(count_file) as f:
            words = f.read().split()
    except OSError:
        return None
    return int(words[1]) if len(words) == 2 and words[0] == "instructions" and words[1].isdigit() else None


def main(args):
    if "--" not in args or args.index("--") == 0 or args.index("--") == len(args) - 1:
        sys.exit("usage: bench/qemu_count.py QEMU [QEMU-OPTION...] -- PROG ARG...")
    cut = args.index("--")
    count_file = PLUGIN + ".count.%d" % os.getpid()
    try:
        cmd = command(args[:cut], args[cut + 1:], count_file)
    except RuntimeError as e:
        sys.exit("qemu_count: %s" % e)
    status = subprocess.run(cmd).returncode
    n = read(count_file)
    if os.path.exists(count_file):
        os.unlink(count_file)
    if n is None:
        sys.exit("qemu_count: the run wrote no count (status %d)" % status)
    print("instructions %d" % n, file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
