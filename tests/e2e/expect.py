"""What the tool must write and say, for the end-to-end tests, and how they run it."""

import array
import fcntl
import os
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile
import termios
import unittest

import strace

# The binary under test, and QUILLARN_EMULATOR: a command prefix that runs it (qemu-user for a
# cross build, or a processor model without some instructions), empty for a native run.
QUILLARN = os.path.abspath(os.environ.get("QUILLARN", os.path.join("..", "..", "build", "quillarn")))
EMULATOR = shlex.split(os.environ.get("QUILLARN_EMULATOR", ""))


def native_only(reason):
    """Skips a test that an emulator cannot show, saying why."""
    return unittest.skipIf(EMULATOR, "under %s, %s" % (" ".join(EMULATOR), reason))


STRACE_SEES_THE_EMULATOR = native_only("strace sees the emulator's requests, not the tool's")


def watched_by_strace(test):
    """Skips a test that watches the tool's requests where strace is missing or would watch an
    emulator, saying why."""
    needs_strace = unittest.skipUnless(strace.INSTALLED, "strace is not installed")
    return needs_strace(STRACE_SEES_THE_EMULATOR(test))


def read_message(name):
    return b"Quillarn: Cannot read file '" + name + b"'.\n"


def write_message(name):
    return b"Quillarn: Cannot write file '" + name + b"'.\n"


def bytes_in_pipe(pipe):
    """How many of the bytes written to `pipe` its reader has not taken yet."""
    count = array.array("i", [0])
    fcntl.ioctl(pipe.fileno(), termios.FIONREAD, count)
    return count[0]


def limited(size):
    """What a run does before it starts the tool under a file size limit of `size` bytes: it
    ignores SIGXFSZ, so that a write past the limit fails with EFBIG rather than ending the run."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def drop_annotations(listing):
    """What the source must be: every line of the listing that does not begin with "@". A line
    ends at a line feed alone: a carriage return, a form feed or any other byte that Python's
    splitlines takes for a line end is data."""
    lines = listing.split(b"\n")
    # The piece after the last line feed is the last line without one, or empty.
    kept = [line + b"\n" for line in lines[:-1] if not line.startswith(b"@")]
    if not lines[-1].startswith(b"@"):
        kept.append(lines[-1])
    return b"".join(kept)


class ToolTest(unittest.TestCase):
    """Runs the tool in a fresh directory of its own, removed afterwards."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quillarn-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        # The binary run: a test may run a copy of it instead.
        self.tool = QUILLARN

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data, mode=None):
        with open(self.path(name), "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(self.path(name), mode)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_tool(self, *args, stdin=b"", prefix=(), returncode=0, timeout=60, **kwargs):
        """Runs the tool with `args` in the test's directory, after the command `prefix` (strace)
        and under the emulator, and checks its exit status. `stdin` is the bytes sent to it or a
        file; standard output and standard error are captured unless given."""
        kwargs["input" if isinstance(stdin, bytes) else "stdin"] = stdin
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
        result = subprocess.run([*prefix, *EMULATOR, self.tool, *args], cwd=self.dir, timeout=timeout,
                                **kwargs)
        self.assertEqual(result.returncode, returncode, result.stderr)
        return result

    def listing_of_directory(self):
        return sorted(os.listdir(self.dir))
