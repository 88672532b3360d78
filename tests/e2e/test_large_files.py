"""Files past 2 GiB, which a 32-bit build opens, reads and replaces only with 64-bit file offsets:
sparse files, so that they take no room on the disk. And the memory the tool takes for a line of
2 GiB, sent through a pipe."""

import fcntl
import os
import re
import subprocess
import time
import unittest

from expect import QUILLARN, ToolTest, bytes_in_pipe, native_only, write_message

PAST_2_GIB = 2**31 + 4096
# Python has fcntl.F_SETPIPE_SZ from 3.10 on; Linux's value.
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)


class LargeFiles(ToolTest):
    def sparse(self, name, head, size, tail):
        """A file of `size` bytes: `head`, a hole of NUL bytes, and `tail` at its end."""
        with open(self.path(name), "wb") as f:
            f.write(head)
            f.seek(size - len(tail))
            f.write(tail)

    def run_tool(self, *args):
        # Under emulation, reading 2 GiB takes minutes.
        return super().run_tool(*args, timeout=600)

    def test_a_listing_past_2_gib_is_read_to_its_end(self):
        # One annotation line of 2 GiB, its NUL bytes included, then the lines that are kept.
        self.sparse("LISTING", b"@", PAST_2_GIB, b"\nkept\n@note\nlast")
        result = self.run_tool("src")
        self.assertEqual((result.stdout, result.stderr), (b"", b""))
        self.assertEqual(self.read("src"), b"kept\nlast")

    def test_a_source_past_2_gib_is_replaced(self):
        self.write("LISTING", b"@note\nnew\n")
        self.sparse("src", b"old", PAST_2_GIB, b"end of the old source\n")
        result = self.run_tool("src")
        self.assertEqual((result.stdout, result.stderr), (b"", b""))
        self.assertEqual(self.read("src"), b"new\n")

    def test_a_listing_past_2_gib_given_as_its_own_source_is_left_as_it_was(self):
        self.sparse("LISTING", b"@", PAST_2_GIB, b"\nkept\n")
        result = self.run_tool("LISTING")
        self.assertEqual((result.stdout, result.stderr), (write_message(b"LISTING"), b""))
        self.assertEqual(os.path.getsize(self.path("LISTING")), PAST_2_GIB)


def sanitized(path):
    """Whether the binary carries AddressSanitizer's runtime, whose shadow memory and allocator
    grow with the bytes the tool moves, as the tool itself does not."""
    if not os.path.isfile(path):
        return False
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


@native_only("the emulator's own memory is what a peak would measure")
@unittest.skipUnless(os.path.exists("/proc/self/status"), "no /proc to read a peak from")
@unittest.skipIf(sanitized(QUILLARN), "AddressSanitizer's own memory is what a peak would measure")
class Memory(ToolTest):
    """The tool holds a few small buffers whatever the size of the listing or of its lines."""

    # What a line of 2 GiB may add to a run on a line of 9 bytes: a few pages to the memory the
    # tool holds; and to its peak, which counts the pages of its binary and libraries too, some
    # hundreds of KiB more or less from run to run as the kernel maps the cached pages around
    # each one touched.
    MOST_HELD_KIB = 128
    MOST_PEAK_KIB = 1024

    def memory_kib(self, source, head, size):
        """Runs the tool on a listing of one line without a line feed, `head` and then NUL bytes
        to `size` in all, sent through a pipe that is kept open once the tool has taken it all.
        Returns, in KiB, the memory the tool holds at the end of the line, the pages of its
        files (binary and libraries) aside, and its peak resident size, those pages included."""
        with open(os.devnull, "wb") as null:
            process = subprocess.Popen([QUILLARN, source, "-"], stdin=subprocess.PIPE, stdout=null,
                                       stderr=subprocess.PIPE, cwd=self.dir)
        try:
            fcntl.fcntl(process.stdin, F_SETPIPE_SZ, 1 << 20)
            process.stdin.write(head)
            zeros = bytes(1 << 20)
            left = size - len(head)
            while left > 0:
                left -= process.stdin.write(zeros[:left])
            process.stdin.flush()
            # The tool has read the pipe empty, and is waiting for more inside the line.
            deadline = time.monotonic() + 300
            while (bytes_in_pipe(process.stdin) > 0 and process.poll() is None
                   and time.monotonic() < deadline):
                time.sleep(0.01)
            time.sleep(0.05)
            with open("/proc/%d/status" % process.pid) as f:
                status = dict(re.findall(r"^(\w+):\s*(\d+) kB$", f.read(), re.M))
        finally:
            process.stdin.close()
            self.assertEqual((process.wait(timeout=60), process.stderr.read()), (0, b""))
            process.stderr.close()
        # Whatever grew with the line is still held: the line has not ended. The peak is
        # VmHWM, of the tool alone, where the rusage of a child would count the memory of the
        # process it was forked from too.
        return int(status["RssAnon"]), int(status["VmHWM"])

    def test_a_line_of_2_gib_takes_no_more_memory_than_a_line_of_9_bytes(self):
        # A kept line to standard output, and an annotation line.
        for what, head, source in [("kept", b"k", "-"), ("annotation", b"@", "src")]:
            with self.subTest(what):
                short, long = [self.memory_kib(source, head, size) for size in (9, 2**31)]
                figures = "held and peak: %d and %d KiB on 2 GiB, %d and %d KiB on 9 bytes" % (
                    long + short)
                self.assertLessEqual(long[0], short[0] + self.MOST_HELD_KIB, figures)
                self.assertLessEqual(long[1], short[1] + self.MOST_PEAK_KIB, figures)


if __name__ == "__main__":
    unittest.main()
