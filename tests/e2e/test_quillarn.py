"""End-to-end tests: run the built quillarn binary in a fresh directory and check the bytes it
writes, its messages, its exit status and the read and write requests it makes."""

import os
import pty
import subprocess
import threading
import time
import unittest

import strace
from expect import (EMULATOR, QUILLARN, ToolTest, bytes_in_pipe, drop_annotations, read_message,
                    watched_by_strace, write_message)

USAGE = b"USAGE Quillarn src [list]\n"


# Listing and source, byte for byte.
BYTE_CASES = [
    ("empty listing", b"", b""),
    ("only annotations", b"@a\n@b\n@\n", b""),
    ("annotation lines dropped with their line feeds", b"a\n@b\nc\n", b"a\nc\n"),
    ("@ anywhere but first keeps the line", b" @x\n\t@y\nz@\n", b" @x\n\t@y\nz@\n"),
    ("empty lines are kept", b"\n@\n\n", b"\n\n"),
    ("last line without a line feed", b"a\nb", b"a\nb"),
    ("last annotation line without a line feed", b"a\n@b", b"a\n"),
    ("CR is data", b"a\r\n@b\r\nc\r\n", b"a\r\nc\r\n"),
    ("NUL and bytes 128-255 are data", b"\0@\n\xff\xfe\x80\n@\0\n\0", b"\0@\n\xff\xfe\x80\n\0"),
    ("invalid UTF-8", b"\xc3\x28\n@\xe2\x82\n\xf0\x9f", b"\xc3\x28\n\xf0\x9f"),
    # Only a line feed ends a line: an "@" after a carriage return, a vertical tab, a form feed,
    # a file, group or record separator or a NEL byte is inside a line, which is kept.
    ("an @ after other line-end bytes is inside the line",
     b"a\r@b\nc\n\x0b@d\n\x0c@e\n\x1c@\x1d@\x1e@\n\x85@f\n@g\rh\n\r@",
     b"a\r@b\nc\n\x0b@d\n\x0c@e\n\x1c@\x1d@\x1e@\n\x85@f\n\r@"),
]


def long_listing():
    """Several blocks, with kept and dropped lines running across the 1024-byte boundaries, and
    an "@" after a byte that is not a line feed in some of them."""
    lines = []
    for i in range(400):
        body = bytes([97 + i % 26]) * ((i * 131) % 2900)
        if i % 4 == 1:
            half = len(body) // 2
            body = body[:half] + bytes([b"\r\x0b\x0c\x1c\x85"[i % 5]]) + b"@" + body[half:]
        lines.append((b"@" if i % 3 == 0 else b"k") + body + b"\n")
    return b"".join(lines) + b"tail without a line feed"


class CommandLine(ToolTest):
    def test_wrong_number_of_operands_prints_the_usage_line_and_touches_nothing(self):
        self.write("LISTING", b"@a\nb\n")
        for args in [(), ("a", "b", "c"), ("a", "b", "c", "d", "e")]:
            result = self.run_tool(*args)
            self.assertEqual(result.stdout, USAGE, args)
            self.assertEqual(result.stderr, b"", args)
            self.assertEqual(self.listing_of_directory(), ["LISTING"], args)
            self.assertEqual(self.read("LISTING"), b"@a\nb\n")

    def test_one_operand_reads_LISTING_and_a_second_names_the_listing(self):
        self.write("LISTING", b"@a\nfrom LISTING\n")
        self.write("other", b"@a\nfrom other\n")
        for args, expected in [(("out",), b"from LISTING\n"), (("out", "LISTING"), b"from LISTING\n"),
                               (("out", "other"), b"from other\n")]:
            result = self.run_tool(*args)
            self.assertEqual((result.stdout, result.stderr), (b"", b""))
            self.assertEqual(self.read("out"), expected, args)

    def test_operands_beginning_with_a_hyphen_are_file_names(self):
        self.write("--", b"@a\nb\n")
        self.run_tool("-x", "--")
        self.assertEqual(self.read("-x"), b"b\n")

    def test_empty_operands_are_reported(self):
        self.write("LISTING", b"a\n")
        self.assertEqual(self.run_tool("").stdout, write_message(b""))
        self.assertEqual(self.run_tool("out", "").stdout, read_message(b""))
        self.assertNotIn("out", self.listing_of_directory())


class Filter(ToolTest):
    def test_bytes_through_files_and_through_standard_streams(self):
        for what, listing, source in BYTE_CASES + [("many blocks", long_listing(),
                                                    drop_annotations(long_listing()))]:
            with self.subTest(what):
                # The tests' model, which the longer listings rely on, agrees with the table.
                self.assertEqual(drop_annotations(listing), source)
                self.write("LISTING", listing)
                result = self.run_tool("src")
                self.assertEqual((result.stdout, result.stderr), (b"", b""))
                self.assertEqual(self.read("src"), source)
                self.assertEqual(self.read("LISTING"), listing)
                result = self.run_tool("-", "-", stdin=listing)
                self.assertEqual((result.stdout, result.stderr), (source, b""))

    def test_a_large_listing_read_from_a_pipe(self):
        listing = long_listing() * 40
        # Where strace can watch the tool, it shows that the reads did come back short.
        traced = strace.INSTALLED and not EMULATOR
        log = self.path("trace")
        prefix = strace.command(log, ["read"]) if traced else []
        process = subprocess.Popen([*prefix, *EMULATOR, QUILLARN, "-", "-"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, cwd=self.dir)
        # The writer sends pieces of 777 bytes. It sends each of the first ones only once the
        # tool has taken the one before, so that those reads come back short; after them the pipe
        # fills, and reads come back whole, or short wherever the tool catches up.
        def feed():
            for n, i in enumerate(range(0, len(listing), 777)):
                process.stdin.write(listing[i:i + 777])
                process.stdin.flush()
                while n < 64 and process.poll() is None and bytes_in_pipe(process.stdin) > 0:
                    time.sleep(0.001)
            process.stdin.close()
        feeder = threading.Thread(target=feed)
        feeder.start()
        out = process.stdout.read()
        process.stdout.close()
        feeder.join()
        self.assertEqual(process.wait(timeout=60), 0)
        self.assertEqual(out, drop_annotations(listing))
        if traced:
            reads = [c.result for c in strace.read_log(log)
                     if c.name == "read" and c.fd == 0 and c.result is not None and not c.error]
            self.assertEqual(sum(reads), len(listing))
            # Short reads besides the last one with bytes, which the listing's length makes short.
            last = max(i for i, n in enumerate(reads) if n > 0)
            self.assertTrue([n for n in reads[:last] if n < 1024], "no read came back short")


class Messages(ToolTest):
    def test_a_listing_that_cannot_be_read_leaves_the_source_as_it_was(self):
        """Whether the listing cannot be opened or its first read fails, the source keeps every
        byte."""
        os.mkdir(self.path("dir"))
        self.write("src", b"precious\n", mode=0o640)
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        self.addCleanup(os.close, write_end)
        os.set_blocking(read_end, False)
        # A name is quoted as given, a line feed in it too.
        for listing, stdin in [(b"missing", b""), (b"dir", b""), (b"nodir/LISTING", b""),
                               (b"two\nlines", b""),
                               # Opened, but the first read fails.
                               (b"/proc/self/mem", b""),
                               (b"-", "write-only"),
                               (b"-", read_end)]:  # A pipe set not to block, with nothing in it.
            with self.subTest(listing=listing, stdin=stdin):
                if stdin == "write-only":
                    stdin = open(self.path("junk"), "ab")
                    self.addCleanup(stdin.close)
                result = self.run_tool("src", os.fsdecode(listing), stdin=stdin)
                self.assertEqual((result.stdout, result.stderr), (read_message(listing), b""))
                self.assertEqual(self.read("src"), b"precious\n")
                self.assertEqual(os.stat(self.path("src")).st_mode & 0o777, 0o640)
        result = self.run_tool("new", "dir")
        self.assertNotIn("new", self.listing_of_directory())

    def test_a_source_that_cannot_be_created_is_reported(self):
        self.write("LISTING", b"a\n")
        os.mkdir(self.path("dir"))
        for source in [b"dir", b"nodir/src", b"dir/"]:
            result = self.run_tool(os.fsdecode(source))
            self.assertEqual((result.stdout, result.stderr), (write_message(source), b""))
        self.assertEqual(self.read("LISTING"), b"a\n")

    def test_the_listing_named_as_its_own_source_is_left_as_it_was(self):
        self.write("LISTING", b"keep\n@note\n")
        result = self.run_tool("LISTING")
        self.assertEqual((result.stdout, result.stderr), (write_message(b"LISTING"), b""))
        self.assertEqual(self.read("LISTING"), b"keep\n@note\n")

    def test_a_message_longer_than_a_block_arrives_whole(self):
        name = b"d" * 1000
        result = self.run_tool("src", os.fsdecode(name))
        self.assertEqual(result.stdout, read_message(name))
        self.assertGreater(len(result.stdout), 1024)


class Files(ToolTest):
    def test_a_new_source_gets_0666_less_the_umask_and_an_existing_one_keeps_its_mode(self):
        self.write("LISTING", b"@a\nb\n")
        for umask, mode in [(0o022, 0o644), (0o027, 0o640), (0o000, 0o666)]:
            result = self.run_tool("new%o" % umask, preexec_fn=lambda u=umask: os.umask(u))
            self.assertEqual(result.stdout, b"")
            self.assertEqual(os.stat(self.path("new%o" % umask)).st_mode & 0o777, mode)
        self.write("old", b"a much longer old content\n", mode=0o600)
        self.run_tool("old")
        self.assertEqual(self.read("old"), b"b\n")
        self.assertEqual(os.stat(self.path("old")).st_mode & 0o777, 0o600)

    def test_an_empty_listing_truncates_an_existing_source(self):
        self.write("LISTING", b"")
        self.write("src", b"old\n")
        self.run_tool("src")
        self.assertEqual(self.read("src"), b"")

    def test_names_of_1000_bytes_work(self):
        # Directories keep each component of the path within the system's limit.
        directory = "/".join(["d" * 200] * 4)
        os.makedirs(self.path(directory))
        listing = directory + "/" + "l" * (1000 - len(directory) - 1)
        source = directory + "/" + "s" * (1000 - len(directory) - 1)
        self.write(listing, b"@a\nb\n")
        result = self.run_tool(source, listing)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(self.read(source), b"b\n")


@watched_by_strace
class Requests(ToolTest):
    """The read and write requests, as strace sees them."""

    def trace(self, *args, stdin=b""):
        """Runs the tool under strace: its result, and its calls on descriptors of its own."""
        log = self.path("trace")
        result = self.run_tool(*args, stdin=stdin, prefix=strace.command(
            log, ["open", "openat", "read", "write", "close", "ftruncate"]))
        calls = []
        # Files opened by absolute path are not the tool's: a dynamically linked build's loader
        # reads its libraries, and a coverage build writes its counts, on the same descriptors.
        foreign = set()
        for call in strace.read_log(log):
            if call.fd in foreign:
                if call.name == "close":
                    foreign.discard(call.fd)
            elif call.name in ("open", "openat") and call.opened[0].startswith('"/'):
                foreign.add(call.result)
            else:
                calls.append(call)
        return result, calls

    def requests(self, calls, name, fd):
        """(bytes asked for, result) of each `name` request on descriptor `fd`."""
        return [(c.count, c.result) for c in calls if c.name == name and c.fd == fd]

    def descriptors(self, calls):
        """The listing's and the source's descriptors, from the modes they were opened with."""
        opened = {c.opened[1].split("|")[0]: c.result for c in calls if c.name in ("open", "openat")}
        return opened.get("O_RDONLY"), opened.get("O_WRONLY")

    def test_reads_ask_for_1024_bytes_and_writes_go_out_in_1024_byte_blocks(self):
        listing = long_listing()
        self.write("LISTING", listing)
        _, calls = self.trace("src")
        list_fd, source_fd = self.descriptors(calls)
        reads = self.requests(calls, "read", list_fd)
        self.assertEqual({size for size, _ in reads}, {1024})
        self.assertEqual(sum(value for _, value in reads), len(listing))
        # The last line has no line feed: end of input inside it, then at the next line start.
        self.assertEqual([value for _, value in reads[-2:]], [0, 0])
        self.assertNotIn(0, [value for _, value in reads[:-2]])
        writes = self.requests(calls, "write", source_fd)
        source = drop_annotations(listing)
        self.assertEqual([size for size, _ in writes],
                         [1024] * (len(source) // 1024) + ([len(source) % 1024] if len(source) % 1024 else []))
        self.assertEqual(self.read("src"), source)

    def test_end_of_input_is_met_once_after_a_line_feed_and_twice_inside_a_line(self):
        for listing, zero_reads in [(b"", 1), (b"a\n", 1), (b"a", 2), (b"a\n@b", 2), (b"a" * 1024, 2)]:
            self.write("LISTING", listing)
            _, calls = self.trace("src")
            reads = self.requests(calls, "read", self.descriptors(calls)[0])
            self.assertEqual([value for _, value in reads].count(0), zero_reads, listing)

    def test_an_empty_source_is_never_written_to(self):
        for listing in [b"", b"@only\n@annotations"]:
            self.write("LISTING", listing)
            _, calls = self.trace("src")
            self.assertEqual(self.requests(calls, "write", self.descriptors(calls)[1]), [])
            self.assertEqual(self.read("src"), b"")

    def test_standard_streams_are_never_closed_and_messages_go_out_whole(self):
        result, calls = self.trace("-", "-", stdin=b"@a\nb\n")
        self.assertEqual(result.stdout, b"b\n")
        self.assertEqual([c for c in calls if c.name == "close" and c.fd in (0, 1)], [])
        self.assertEqual(self.requests(calls, "read", 0), [(1024, 5), (1024, 0)])
        name = b"m" * 1000
        result, calls = self.trace("src", os.fsdecode(name))
        message = read_message(name)
        self.assertEqual(result.stdout, message)
        self.assertEqual(self.requests(calls, "write", 1), [(1024, 1024), (len(message) - 1024, len(message) - 1024)])
        self.assertEqual(result.stderr, b"")


class Terminal(ToolTest):
    """Input typed on a terminal: an end of input (Ctrl-D) inside a line ends that line, and what
    is typed after it is read as a new line."""

    def type_into(self, args, typed, stdout=None):
        """Types into the terminal that is standard input (and standard output, unless `stdout`
        is given) and returns what the terminal showed."""
        master, slave = pty.openpty()
        process = subprocess.Popen([*EMULATOR, QUILLARN, *args], stdin=slave,
                                   stdout=slave if stdout is None else stdout, cwd=self.dir)
        os.close(slave)
        os.write(master, typed)
        self.assertEqual(process.wait(timeout=60), 0)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # The terminal is gone once the tool has ended.
                break
            if not chunk:
                break
            shown += chunk
        os.close(master)
        return shown

    def test_input_typed_after_an_end_of_input_inside_a_line_is_a_new_line(self):
        # One Ctrl-D after text delivers it; a second one is a 0-byte read inside the line, after
        # which a new line begins, though no line feed is added.
        for typed, source in [(b"keep\n@cut\x04\x04 rest\n@note\n\x04", b"keep\n rest\n"),
                              (b"abc\x04@x\n\x04", b"abc@x\n"),
                              (b"abc\x04\x04def\n\x04", b"abcdef\n"),
                              (b"abc\x04\x04@x\n\x04", b"abc")]:
            with self.subTest(typed):
                self.type_into(["src", "-"], typed, subprocess.DEVNULL)
                self.assertEqual(self.read("src"), source)

    def test_a_terminal_as_both_listing_and_source_is_not_the_same_file(self):
        shown = self.type_into(["-", "-"], b"typed\n@note\n\x04")
        self.assertNotIn(b"Cannot", shown)
        # The echo of what was typed, then the restored line.
        self.assertTrue(shown.endswith(b"typed\r\n"), shown)
        self.assertEqual(shown.count(b"typed"), 2, shown)


if __name__ == "__main__":
    unittest.main()
