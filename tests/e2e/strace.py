"""A program's requests as strace shows them: the command that traces a run, and the calls read
back from its log. The end-to-end tests use it, and so does the benchmark (bench/measuring.py),
which compares the floor program's requests with the tool's."""

import collections
import os
import re
import shutil

INSTALLED = shutil.which("strace") is not None

# name(arguments) = result, the result as "3", "-1 EIO (Input/output error)", "1 (INJECTED)", or,
# with -y, "3</path>". The last ") = " on the line ends the arguments: a file name in them may
# hold one too.
LINE = re.compile(r"^(\w+)\((.*)\)\s+= (.*)$")
RESULT = re.compile(r"^(-?\d+)(?:<.*?>)?(?: (E[A-Z0-9]+)\b)?")


def command(log, calls, inject=(), paths=(), files=False):
    """The strace command, to stand before a program's, that writes to `log` the requests named
    in `calls`: no bytes of the data they move, and no line of strace's own. `inject`: strace's
    inject= rules (short, failing or delayed requests); `paths`: only requests on these files
    (strace's -P, whose count the injections' when= then follows); `files`: each descriptor
    shown with the file it stands for (-y)."""
    argv = ["strace", "-qq", "-o", log, "-s", "0", "-e", "trace=" + ",".join(calls)]
    if files:
        argv.append("-y")
    for path in paths:
        argv += ["-P", path]
    for rule in inject:
        argv += ["-e", "inject=" + rule]
    return argv


class Call(collections.namedtuple("Call", "name args result error")):
    """One request: its name, its arguments as strace printed them, what it returned (None where
    strace shows no number, as for a request cut off by the program's end) and, when it failed,
    the error's name ("EIO")."""

    @property
    def fd(self):
        """The descriptor of the first argument, or None (AT_FDCWD, a file name)."""
        match = re.match(r"(\d+)(?:<|$)", self.args[0]) if self.args else None
        return int(match.group(1)) if match else None

    @property
    def file(self):
        """With -y, the file that the first argument's descriptor stands for, else None."""
        match = re.match(r"\d+<(.*)>$", self.args[0], re.S) if self.args else None
        return match.group(1) if match else None

    @property
    def opened(self):
        """For open and openat, the file's name as strace printed it (in quotes), and the flags."""
        args = self.args[1:] if self.name == "openat" else self.args
        return args[0], args[1]

    @property
    def count(self):
        """The number of bytes that a read or a write asked for."""
        return int(self.args[2])


def split_arguments(text):
    """The arguments as strace printed them, split at the commas between them: not at those in a
    quoted string, a file shown by -y, or a structure or array."""
    args, start, depth, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c == "<":
            end = text.find(">", i)
            i = end if end >= 0 else len(text)
        elif c in "{[(":
            depth += 1
        elif c in "}])":
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:i].strip())
            start = i + 1
        i += 1
    last = text[start:].strip()
    return args + [last] if last or args else args


def parse(lines):
    """The calls in strace's lines; the others (signals, exits) are passed over."""
    calls = []
    for line in lines:
        match = LINE.match(line.rstrip("\n"))
        if not match:
            continue
        name, args, shown = match.groups()
        result = RESULT.match(shown)
        calls.append(Call(name, split_arguments(args), int(result.group(1)) if result else None,
                          result.group(2) if result else None))
    return calls


def read_log(log):
    """The calls in the log that command() had strace write, which is then removed."""
    with open(log, errors="surrogateescape") as f:
        calls = parse(f)
    os.unlink(log)
    return calls
