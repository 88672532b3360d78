"""Faults forced on the built quillarn binary from outside: short and failing requests, full and
size-limited files, closed standard descriptors, broken pipes, listings that change while they are
read, names too long, the listing given again as its own source, and permissions. Each test runs
the tool in a fresh directory and checks every byte, the message and where it goes."""

import os
import resource
import shutil
import signal
import subprocess
import threading
import time
import unittest

import strace
from expect import (EMULATOR, QUILLARN, ToolTest, drop_annotations, limited, native_only, read_message,
                    watched_by_strace, write_message)

NOBODY = 65534


def numbered_lines(count):
    """A listing of many blocks, half of its lines annotations."""
    return b"".join(b"@note %d\nline %d of the source\n" % (i, i) for i in range(count))


class Traced(ToolTest):
    """Runs of the tool under strace."""

    def strace(self, args, inject=None, paths=(), **kwargs):
        """Runs the tool under strace and returns its result and its reads and writes as
        (name, descriptor, count, result or errno name); `paths` as for strace.command."""
        log = self.path("trace")
        prefix = strace.command(log, ["read", "write"], inject=[inject] if inject else [], paths=paths)
        result = self.run_tool(*args, prefix=prefix, **kwargs)
        return result, [(c.name, c.fd, c.count, c.error or c.result) for c in strace.read_log(log)]

    def the_listing(self):
        """strace's -P for the listing: only the requests on it are traced, and an injection's
        when= counts them alone, not the reads of a dynamic build's libraries or of a
        sanitizer's start-up, whose number varies from run to run."""
        return [os.path.realpath(self.path("LISTING"))]


@watched_by_strace
class ForcedRequests(Traced):
    """Requests made to fail or come back short by strace's fault injection."""

    def test_short_writes_are_completed_from_the_next_byte(self):
        # strace makes each of the first five write requests return 1 without carrying it out,
        # so the system has taken none of those bytes; a tool that completes short writes asks
        # for the rest from the byte after the one reported written each time, so the first five
        # bytes are what is missing, and no byte is written twice.
        listing = numbered_lines(300)
        source = drop_annotations(listing)
        self.write("LISTING", listing)
        for args in [["src"], ["-"]]:
            with self.subTest(args):
                result, calls = self.strace(args, "write:retval=1:when=1..5")
                out = result.stdout if args == ["-"] else self.read("src")
                self.assertEqual(out, source[5:])
                self.assertEqual(result.stderr, b"")
                writes = [(count, value) for name, _, count, value in calls if name == "write"]
                self.assertEqual(writes[:6], [(1024, 1), (1023, 1), (1022, 1), (1021, 1), (1020, 1),
                                              (1019, 1019)])
                self.assertEqual(self.read("LISTING"), listing)

    def test_interrupted_requests_are_asked_again(self):
        # An interrupted read or write (EINTR) has carried nothing out: the tool asks again for
        # the same bytes, and the run goes on as though nothing had happened.
        listing = numbered_lines(300)
        source = drop_annotations(listing)
        self.write("LISTING", listing)
        for inject, paths in [("read:error=EINTR:when=2", self.the_listing()),
                              ("write:error=EINTR:when=1..2", ())]:
            with self.subTest(inject):
                result, calls = self.strace(["src"], inject, paths=paths)
                self.assertEqual((result.stdout, result.stderr), (b"", b""))
                self.assertEqual(self.read("src"), source)
                name = inject.split(":")[0]
                made = [(count, value) for call, _, count, value in calls if call == name]
                expected = {"read": [(1024, 1024), (1024, "EINTR"), (1024, 1024)],
                            "write": [(1024, "EINTR"), (1024, "EINTR"), (1024, 1024)]}[name]
                self.assertEqual(made[:3], expected)

    def test_a_read_that_fails_midway_keeps_what_was_read_and_is_reported(self):
        listing = numbered_lines(300)
        self.write("LISTING", listing)
        self.write("src", b"old\n")
        result, calls = self.strace(["src"], "read:error=EIO:when=3", paths=self.the_listing())
        self.assertEqual((result.stdout, result.stderr), (read_message(b"LISTING"), b""))
        self.assertEqual(self.read("src"), drop_annotations(listing[:2048]))
        self.assertEqual(self.read("LISTING"), listing)
        # The copy stops at the failure: no read after it.
        self.assertEqual([value for name, _, count, value in calls if name == "read" and count == 1024],
                         [1024, 1024, "EIO"])

    def test_a_read_that_fails_midway_is_told_on_standard_error_when_standard_output_carries_a_file_of_the_run(self):
        """Standard output is the listing, or the source's file (1<> src, >> src), or carries
        the restored source: the message goes to standard error, never into the data."""
        listing = numbered_lines(300)
        restored = drop_annotations(listing[:2048])
        for source, stdout, mode in [("src", "LISTING", "ab"), ("src", "src", "r+b"),
                                     ("src", "src", "ab"), ("-", "out", "wb")]:
            with self.subTest(source=source, stdout=stdout, mode=mode):
                self.write("LISTING", listing)
                self.write("src", b"old\n")
                with open(self.path(stdout), mode) as out:
                    result, _ = self.strace([source], "read:error=EIO:when=3",
                                            paths=self.the_listing(), stdout=out)
                self.assertEqual(result.stderr, read_message(b"LISTING"))
                self.assertEqual(self.read("src" if source == "src" else stdout), restored)
                self.assertEqual(self.read("LISTING"), listing)

    def test_a_read_that_fails_midway_is_told_on_standard_error_when_the_source_names_standard_outputs_pipe(self):
        """The source named by a path to standard output's pipe (/dev/stdout, /proc/self/fd/1,
        /dev/fd/1), or a FIFO named as the source with standard output on it: the data ends with
        the restored bytes alone, and the message is on standard error, as with the source -."""
        listing = numbered_lines(300)
        restored = drop_annotations(listing[:2048])
        self.write("LISTING", listing)
        os.mkfifo(self.path("NF"))
        for source in ["/dev/stdout", "/proc/self/fd/1", "/dev/fd/1", "-", "NF"]:
            for stdin in ["LISTING", None]:
                with self.subTest(source=source, listing="-" if stdin else "LISTING"):
                    args = [source] + (["-"] if stdin else [])
                    name = b"-" if stdin else b"LISTING"
                    with open(self.path("LISTING"), "rb") as f:
                        if source == "NF":
                            # The FIFO's reader, then the shell's > NF on standard output.
                            reader = subprocess.Popen(["cat", self.path("NF")], stdout=subprocess.PIPE)
                            with open(self.path("NF"), "wb") as out:
                                result, _ = self.strace(args, "read:error=EIO:when=3", paths=self.the_listing(),
                                                        stdin=f if stdin else b"", stdout=out, timeout=20)
                            data = reader.communicate(timeout=20)[0]
                        else:
                            result, _ = self.strace(args, "read:error=EIO:when=3", paths=self.the_listing(),
                                                    stdin=f if stdin else b"")
                            data = result.stdout
                    self.assertEqual((data, result.stderr), (restored, read_message(name)))
                    self.assertEqual(self.read("LISTING"), listing)

    def test_a_failed_read_and_then_a_failed_write_of_what_was_read_are_both_told(self):
        """A read fails, and the block read before it goes out when the source is closed, and
        fails too: at a file-size limit inside that block, with two blocks written before, or on
        a full device as standard output, with none. Both are told, the read first, on standard
        output when it takes them and else on standard error."""
        listing = b"a" * 5000 + b"\n"
        self.write("LISTING", listing)

        # Above the files a coverage build writes when it ends, which are not to fail.
        limit = 2500

        # The limit holds for strace as well, so its log goes where no limit applies.
        def failing_read(n):
            return strace.command("/dev/null", ["read"], inject=["read:error=EIO:when=%d" % n],
                                  paths=self.the_listing())

        result = self.run_tool("src", prefix=failing_read(4), preexec_fn=limited(limit))
        self.assertEqual((result.stdout, result.stderr),
                         (read_message(b"LISTING") + write_message(b"src"), b""))
        self.assertEqual(self.read("src"), listing[:limit])
        with open("/dev/full", "wb") as full:
            result = self.run_tool("-", prefix=failing_read(2), stdout=full)
        self.assertEqual(result.stderr, read_message(b"LISTING") + write_message(b"-"))
        self.assertEqual(self.read("LISTING"), listing)

    def test_a_full_device_stops_the_copy_at_once_with_one_message(self):
        listing = numbered_lines(20000)
        self.write("LISTING", listing)
        result, calls = self.strace(["/dev/full"])
        self.assertEqual((result.stdout, result.stderr), (write_message(b"/dev/full"), b""))
        on_listing = [c for c in calls if c[0] == "read" and c[2] == 1024]
        # The first block goes out when the byte after it is read, and fails: nothing more.
        self.assertLessEqual(len(on_listing), 3)
        self.assertEqual([c[3] for c in calls if c[0] == "write" and isinstance(c[3], str)], ["ENOSPC"])


class Limits(ToolTest):
    def test_a_write_that_fails_midway_at_the_file_size_limit(self):
        """A file-size limit cuts one write short and fails the next with EFBIG."""
        listing = numbered_lines(500)
        self.write("LISTING", listing)
        result = self.run_tool("src", preexec_fn=limited(3000))
        self.assertEqual((result.stdout, result.stderr), (write_message(b"src"), b""))
        self.assertEqual(self.read("src"), drop_annotations(listing)[:3000])
        self.assertEqual(self.read("LISTING"), listing)

    def test_a_message_that_standard_output_takes_only_in_part(self):
        """Standard output a file that reaches the size limit within the message: what it did
        not take goes to standard error, and no byte of the message is lost or told twice."""
        for message_of, args in [(read_message, ["src", "missing"]), (write_message, ["-"])]:
            with self.subTest(args):
                self.write("LISTING", b"@a\n" + b"k" * 5000 + b"\n")
                with open(self.path("out"), "wb") as out:
                    out.write(b"x" * 5010)
                with open(self.path("out"), "ab") as out:
                    result = self.run_tool(*args, stdout=out, preexec_fn=limited(5020))
                told = self.read("out")[5010:]
                if args == ["-"]:
                    # The source took the room first, so the whole message is on standard error.
                    self.assertEqual(told, b"k" * 10)
                    self.assertEqual(result.stderr, message_of(b"-"))
                else:
                    message = message_of(b"missing")
                    self.assertEqual((told, result.stderr), (message[:10], message[10:]))

    def test_names_longer_than_1000_bytes_are_never_cut_short(self):
        """The name is refused whole: nothing under the first 1000 bytes of it is read, created
        or changed."""
        for length in [1001, 4096]:
            with self.subTest(length):
                # Each component within the system's limit of 255 bytes.
                directory = "/".join(["d" * 200] * 4)
                os.makedirs(self.path(directory), exist_ok=True)
                name = directory + "/" + "n" * (length - len(directory) - 1)
                self.assertEqual(len(name), length)
                cut = name[:1000]
                self.write(cut, b"@a\nthe file of the first 1000 bytes\n")
                if length < 4096:  # One byte past the system's limit for a path.
                    self.write(name, b"@a\nthe file of the whole name\n")
                self.write("LISTING", b"keep\n")
                result = self.run_tool(name)
                self.assertEqual((result.stdout, result.stderr), (write_message(name.encode()), b""))
                result = self.run_tool("out", name)
                self.assertEqual((result.stdout, result.stderr), (read_message(name.encode()), b""))
                self.assertFalse(os.path.exists(self.path("out")))
                self.assertEqual(self.read(cut), b"@a\nthe file of the first 1000 bytes\n")
                if length < 4096:
                    self.assertEqual(self.read(name), b"@a\nthe file of the whole name\n")


class StandardDescriptors(ToolTest):
    def test_descriptors_closed_at_start_with_dash(self):
        """Each combination of descriptors 0, 1 and 2 closed at start: "-" on a closed one fails
        to open, and so does a name that leads to it (/dev/stdin, /dev/stdout); files the tool
        opens never stay on them, and the message goes to the first of standard output and
        standard error that is open."""
        listing = b"@a\nkeep\n"
        self.write("LISTING", listing)
        standard_input, standard_output = ("-", "/dev/stdin"), ("-", "/dev/stdout")
        for mask in range(8):
            closed = [fd for fd in range(3) if mask & (1 << fd)]
            for args in [["-", "-"], ["src", "-"], ["-", "LISTING"], ["src", "LISTING"],
                         ["src", "/dev/stdin"], ["/dev/stdout", "LISTING"],
                         # Standard input is the listing, or closed, and the listing opened in
                         # its place moves above it: either way not a source.
                         ["/dev/stdin", "LISTING"]]:
                with self.subTest(closed=closed, args=args):
                    if os.path.exists(self.path("src")):
                        os.unlink(self.path("src"))
                    with open(self.path("LISTING"), "rb") as stdin:
                        result = self.run_tool(*args, stdin=stdin,
                                               preexec_fn=lambda c=closed: [os.close(fd) for fd in c])
                    listing_fails = args[1] in standard_input and 0 in closed
                    source_fails = not listing_fails and (
                        args[0] == "/dev/stdin" or (args[0] in standard_output and 1 in closed))
                    message = (read_message(args[1].encode()) if listing_fails else
                               write_message(args[0].encode()) if source_fails else b"")
                    restored = drop_annotations(listing) if not listing_fails and not source_fails else b""
                    if 1 not in closed:
                        self.assertEqual(result.stdout,
                                         (restored if args[0] in standard_output else b"") + message)
                    if 2 not in closed:
                        self.assertEqual(result.stderr, message if 1 in closed else b"")
                    if args[0] == "src":
                        self.assertEqual(os.path.exists(self.path("src")), not listing_fails)
                        if not listing_fails:
                            self.assertEqual(self.read("src"), restored)
                    self.assertEqual(self.read("LISTING"), listing)

    def broken_pipe(self, args, returncode, preexec_fn=None):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            return self.run_tool(*args, returncode=returncode, stdout=write_end, preexec_fn=preexec_fn)
        finally:
            os.close(write_end)

    def test_standard_output_a_closed_pipe(self):
        """By default a broken pipe ends the run by SIGPIPE, as for any filter; where the caller
        ignores SIGPIPE, the message goes to standard error."""
        self.write("LISTING", numbered_lines(200))
        ignore = lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        for args, message in [(["-"], write_message(b"-")), (["src", "missing"], read_message(b"missing"))]:
            with self.subTest(args):
                self.assertEqual(self.broken_pipe(args, -signal.SIGPIPE).stderr, b"")
                self.assertEqual(self.broken_pipe(args, 0, ignore).stderr, message)
        self.assertFalse(os.path.exists(self.path("src")))


@watched_by_strace
class ChangingListing(Traced):
    """The listing changes between two read requests: strace holds the second one back while the
    test, which has seen the first one end through the file position of the tool's descriptor,
    changes the file."""

    def run_changing(self, listing, change):
        self.write("LISTING", listing)
        log = self.path("trace")
        # This holds the second read of the listing back for far longer than the change takes.
        inject = ["read:delay_enter=3000000:when=2"]
        tracer = subprocess.Popen([*strace.command(log, ["read"], inject=inject, paths=self.the_listing()),
                                   QUILLARN, "src"],
                                  cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        try:
            tool = self.tool_under(tracer.pid)
            self.wait_for_position(tool, 1024)
            change(self.path("LISTING"))
            out, errors = tracer.communicate(timeout=60)
        finally:
            if tracer.poll() is None:
                tracer.kill()
                tracer.wait()
        self.assertEqual(tracer.returncode, 0)
        self.assertEqual((out, errors), (b"", b""))
        return self.read("src")

    def tool_under(self, pid):
        """The tool's process, once strace (`pid`) has started it: strace starts short-lived
        children of its own first."""
        tool = os.path.realpath(self.tool)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                    for child in f.read().split():
                        if os.path.realpath("/proc/%s/exe" % child) == tool:
                            return int(child)
            except FileNotFoundError:
                pass
            time.sleep(0.001)
        self.fail("the tool did not start")

    def wait_for_position(self, pid, position):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/fdinfo/3" % pid) as f:
                    if f.readline().split() == ["pos:", str(position)]:
                        return
            except FileNotFoundError:
                pass
            time.sleep(0.001)
        self.fail("the tool never read its first block")

    def test_a_listing_that_shrinks_ends_where_it_was_cut(self):
        listing = b"k" * 1000 + b"\n" + b"a line across the first block's end\n" + b"more\n" * 200
        source = self.run_changing(listing, lambda path: os.truncate(path, 100))
        # The first block was read; the next read finds nothing past the new end.
        self.assertEqual(source, drop_annotations(listing[:1024]))

    def test_a_listing_that_grows_is_read_to_its_new_end(self):
        listing = b"@note\n" + b"k" * 1017 + b"\n"
        added = b"@added note\nadded line\nlast"

        def grow(path):
            with open(path, "ab") as f:
                f.write(added)

        self.assertEqual(self.run_changing(listing, grow), drop_annotations(listing + added))


class SameFile(ToolTest):
    def test_the_listing_through_another_name_or_a_standard_stream_is_left_as_it_was(self):
        """A hard link, a symbolic link, standard input and standard output opened for appending
        are the listing itself: it is not written, and the message goes to standard error when
        standard output is the listing."""
        listing = b"keep\n@note\nlast"
        self.write("LISTING", listing)
        os.link(self.path("LISTING"), self.path("hard"))
        os.symlink("LISTING", self.path("soft"))
        for args, stdin, stdout in [(["hard"], None, None), (["soft", "LISTING"], None, None),
                                    (["LISTING", "-"], "LISTING", None), (["-"], None, "LISTING"),
                                    (["-", "-"], "LISTING", "LISTING"), (["hard", "-"], "LISTING", None)]:
            with self.subTest(args=args, stdin=stdin, stdout=stdout):
                files = {}
                if stdin:
                    files["stdin"] = open(self.path(stdin), "rb")
                if stdout:
                    files["stdout"] = open(self.path(stdout), "ab")
                try:
                    result = self.run_tool(*args, **files)
                finally:
                    for f in files.values():
                        f.close()
                message = write_message(args[0].encode())
                if stdout:
                    self.assertEqual(result.stderr, message)
                else:
                    self.assertEqual((result.stdout, result.stderr), (message, b""))
                self.assertEqual(self.read("LISTING"), listing)

    def test_a_fifo_as_both_listing_and_source_is_refused_at_once(self):
        """What the tool would write into the FIFO it would read back, without end: one FIFO by
        two names, and standard input and output on the ends of one pipe, are refused before any
        byte is read, with the write message."""
        os.mkfifo(self.path("F"))
        os.symlink("F", self.path("link"))
        writer = threading.Thread(target=self.feed, args=(self.path("F"),), daemon=True)
        writer.start()
        # A run that loops is ended by the timeout, and fails the test.
        result = self.run_tool("link", "F", timeout=20)
        self.assertEqual((result.stdout, result.stderr), (write_message(b"link"), b""))
        writer.join(timeout=20)

        read_end, write_end = os.pipe()
        try:
            result = self.run_tool("-", "-", stdin=read_end, stdout=write_end, timeout=20)
        finally:
            os.close(read_end)
            os.close(write_end)
        self.assertEqual(result.stderr, write_message(b"-"))

    @staticmethod
    def feed(path):
        """Writes to the FIFO at `path` until its reader is gone."""
        try:
            with open(path, "wb") as fifo:
                while True:
                    fifo.write(b"@note\nkeep\n" * 100)
        except BrokenPipeError:
            pass


    def test_no_message_is_written_into_the_listing_through_a_standard_stream(self):
        """Standard output on the listing, however it got there, sends every message to standard
        error; standard error on the listing too, and the message is not written at all."""
        listing = b"int x;\n@ note\nint y;\n"
        os.mkdir(self.path("dir"))
        # The listing by a name too long to be opened: it is looked at, never opened.
        long_name = "./" * 600 + "L.lst"
        for args, stdout, stderr_too in [
                (["L.lst", "L.lst"], "ab", False),       # quillarn L.lst L.lst >> L.lst
                (["L.lst", "L.lst"], "r+b", False),      # quillarn L.lst L.lst 1<> L.lst
                (["/dev/stdout", "L.lst"], "ab", False),
                (["hard", "L.lst"], "ab", False),
                (["soft", "L.lst"], "r+b", False),
                (["dir", "L.lst"], "ab", False),         # a source that cannot be created
                (["L.lst", "L.lst"], "ab", True),        # ... 2>&1
                (["dir", "soft"], "r+b", True),
                # A listing that cannot be opened.
                (["-", long_name], "r+b", False),
                (["src", long_name], "ab", False),
                (["src", long_name], "ab", True)]:
            with self.subTest(args=args, stdout=stdout, stderr_too=stderr_too):
                self.write("L.lst", listing)
                for name in ("hard", "soft"):
                    if os.path.lexists(self.path(name)):
                        os.unlink(self.path(name))
                os.link(self.path("L.lst"), self.path("hard"))
                os.symlink("L.lst", self.path("soft"))
                with open(self.path("L.lst"), stdout) as out:
                    result = self.run_tool(*args, stdout=out,
                                           stderr=out if stderr_too else subprocess.PIPE)
                self.assertEqual(self.read("L.lst"), listing)
                message = (read_message(args[1].encode()) if args[1] == long_name else
                           write_message(args[0].encode()))
                self.assertEqual(result.stderr, None if stderr_too else message)


    def test_no_message_is_written_into_the_sources_file_before_it_is_opened(self):
        """A failure before the source is opened, while standard output or standard error is on
        the source's file: the file stays byte for byte as it was, and the message goes to the
        other stream, or nowhere. Where standard output holds none of the user's bytes (an empty
        file, a pipe), the message for the source - stays on it."""
        program = b"int main(void) { return 0; }\n"
        listing = b"@ note\nint x;\n"
        long_name = "./" * 500 + "prog.c"  # 1006 bytes: refused by the tool, opened by the shell
        for args, stdout, stderr, where in [
                (["prog.c", "missing.lst"], "r+b", None, "stderr"),        # 1<> prog.c
                (["-", "missing.lst"], "r+b", None, "stderr"),             # the same, as the source -
                (["-", "missing.lst"], "ab", None, "stderr"),              # >> prog.c
                (["prog.c", "missing.lst"], "ab", "same", "nowhere"),      # >> prog.c 2>&1
                (["prog.c", "missing.lst"], "/dev/full", "ab", "nowhere"), # >/dev/full 2>> prog.c
                ([long_name, "prog.lst"], "ab", None, "stderr"),
                # The source's file is none of the user's yet: the message stays on standard output.
                (["-", "missing.lst"], "out.c", None, "stdout"),           # > out.c
                (["-", "missing.lst"], "pipe", None, "stdout")]:           # | next
            with self.subTest(args=args[:1] if args[0] != long_name else ["<1006 bytes>"], stdout=stdout,
                              stderr=stderr):
                self.write("prog.c", program)
                self.write("prog.lst", listing)
                self.write("out.c", b"")
                name = args[0].encode() if args[1] == "prog.lst" else args[1].encode()
                message = (write_message if args[1] == "prog.lst" else read_message)(name)
                files = []
                if stdout == "pipe":
                    out = subprocess.PIPE
                elif stdout in ("/dev/full", "out.c"):
                    out = open(stdout if stdout == "/dev/full" else self.path(stdout), "wb")
                    files.append(out)
                else:
                    out = open(self.path("prog.c"), stdout)
                    files.append(out)
                if stderr == "same":
                    err = out
                elif stderr:
                    err = open(self.path("prog.c"), stderr)
                    files.append(err)
                else:
                    err = subprocess.PIPE
                try:
                    result = self.run_tool(*args, stdout=out, stderr=err)
                finally:
                    for f in files:
                        f.close()
                self.assertEqual(self.read("prog.c"), program)
                self.assertEqual(self.read("prog.lst"), listing)
                told_out = result.stdout if stdout == "pipe" else self.read("out.c") if stdout == "out.c" else None
                if where == "stdout":
                    self.assertEqual((told_out, result.stderr), (message, b""))
                elif where == "stderr":
                    self.assertEqual(result.stderr, message)
                if stdout == "out.c" and where != "stdout":
                    self.assertEqual(self.read("out.c"), b"")

    @native_only("qemu-user needs descriptors of its own")
    def test_no_message_is_written_into_the_source_when_no_descriptor_is_left_for_it(self):
        """(ulimit -n 4; quillarn prog.c prog.lst >> prog.c): the listing takes descriptor 3,
        the source's open fails, and the write message goes to standard error."""
        program = b"int main(void) { return 0; }\n"
        self.write("prog.c", program)
        self.write("prog.lst", b"@ note\nint x;\n")
        with open(self.path("prog.c"), "ab") as out:
            result = self.run_tool("prog.c", "prog.lst", stdout=out,
                                   preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4)))
        self.assertEqual((self.read("prog.c"), result.stderr), (program, write_message(b"prog.c")))

    def test_no_message_is_written_into_an_append_only_source(self):
        """chattr +a prog.c; quillarn prog.c prog.lst >> prog.c: the source cannot be opened for
        writing, and the write message goes to standard error."""
        if os.geteuid() != 0 or shutil.which("chattr") is None:
            self.skipTest("chattr +a needs root and chattr (Debian's e2fsprogs)")
        program = b"int main(void) { return 0; }\n"
        self.write("prog.c", program)
        self.write("prog.lst", b"@ note\nint x;\n")
        if subprocess.run(["chattr", "+a", self.path("prog.c")], capture_output=True).returncode != 0:
            self.skipTest("this file system has no append-only attribute")
        self.addCleanup(subprocess.run, ["chattr", "-a", self.path("prog.c")])
        with open(self.path("prog.c"), "ab") as out:
            result = self.run_tool("prog.c", "prog.lst", stdout=out)
        self.assertEqual((self.read("prog.c"), result.stderr), (program, write_message(b"prog.c")))

    def test_one_fifo_named_as_both_files_is_refused_without_opening_it(self):
        """mkfifo F; quillarn F F: no other process holds the FIFO open, so the listing's open
        would wait for ever. The names tell it, and nothing is opened."""
        os.mkfifo(self.path("F"))
        os.symlink("F", self.path("Flink"))
        for args in [["F", "F"], ["Flink", "F"], ["F", "Flink"]]:
            with self.subTest(args):
                result = self.run_tool(*args, timeout=20)
                self.assertEqual((result.stdout, result.stderr), (write_message(args[0].encode()), b""))
        # The listing's FIFO as standard output, by a name too long to be opened: looked at,
        # never opened, and no message goes into it.
        reader = subprocess.Popen(["cat", self.path("F")], stdout=subprocess.PIPE)
        with open(self.path("F"), "wb") as out:
            result = self.run_tool("out.c", "./" * 500 + "F", stdout=out, timeout=20)
        self.assertEqual((reader.communicate(timeout=20)[0], result.stderr),
                         (b"", read_message(("./" * 500 + "F").encode())))


class Views(ToolTest):
    """One file through two views whose device and inode differ: an overlay mount's merged view
    and its lower layer, and a FUSE pass-through (bindfs) and the directory beneath it. The
    same-file check cannot see that they are one file; the run tells it with the write message."""

    def mount(self, command, point):
        if os.geteuid() != 0:
            self.skipTest("mounting needs root")
        if shutil.which(command[0]) is None:
            self.skipTest("%s is not installed (Debian's %s)" % (command[0], command[0]))
        result = subprocess.run(command, capture_output=True)
        if result.returncode != 0:
            self.skipTest("%s cannot mount here: %s" % (command[0], result.stderr.decode(errors="replace")))
        self.addCleanup(subprocess.run, ["umount", "-l", point])

    def listing(self):
        return numbered_lines(2000)

    def check(self, args, real):
        result = self.run_tool(*args)
        self.assertEqual((result.stdout, result.stderr), (write_message(args[0].encode()), b""))
        return self.read(real)

    def test_an_overlay_mount_and_its_lower_layer(self):
        for name in ("lower", "upper", "work", "merged"):
            os.mkdir(self.path(name))
        self.write("lower/L", self.listing())
        self.mount(["mount", "-t", "overlay", "overlay", "-o", "lowerdir=%s,upperdir=%s,workdir=%s" % (
            self.path("lower"), self.path("upper"), self.path("work")), self.path("merged")], self.path("merged"))
        self.check(["lower/L", "merged/L"], "lower/L")

    def test_a_fuse_pass_through_and_the_directory_beneath_it(self):
        os.mkdir(self.path("real"))
        os.mkdir(self.path("view"))
        self.mount(["bindfs", self.path("real"), self.path("view")], self.path("view"))
        for args in [["view/L", "real/L"], ["real/L", "view/L"]]:
            with self.subTest(args):
                self.write("real/L", self.listing())
                # Past the one second for which the view may show what it has cached.
                time.sleep(1.5)
                self.check(args, "real/L")


class Permissions(ToolTest):
    def setUp(self):
        super().setUp()
        self.user = None
        if os.geteuid() == 0:
            # Root writes into any directory, so the test runs as an unprivileged user.
            self.user = NOBODY
            os.chmod(self.dir, 0o755)
            # A copy of the tool where that user can reach it.
            self.tool = self.path("quillarn")
            shutil.copy(QUILLARN, self.tool)
            try:
                probe = subprocess.run([*EMULATOR, self.tool], preexec_fn=self.drop, timeout=60,
                                       capture_output=True)
            except (OSError, subprocess.SubprocessError) as error:
                self.skipTest("cannot run the tool as user %d: %s" % (NOBODY, error))
            if probe.returncode != 0 or not probe.stdout.startswith(b"USAGE"):
                self.skipTest("cannot run the tool as user %d: %r" % (NOBODY, probe))

    def drop(self):
        if self.user is not None:
            os.setgroups([])
            os.setgid(self.user)
            os.setuid(self.user)

    def test_a_source_in_a_directory_without_write_permission(self):
        """The source cannot be created there, but an existing writable file in it is restored."""
        listing = b"@a\nkeep\n"
        self.write("LISTING", listing)
        os.mkdir(self.path("locked"))
        self.write("locked/writable", b"old\n")
        os.chmod(self.path("locked/writable"), 0o666)
        os.chmod(self.path("locked"), 0o555)
        self.addCleanup(os.chmod, self.path("locked"), 0o755)
        for source, message, content in [("locked/new", write_message(b"locked/new"), None),
                                         ("locked/writable", b"", drop_annotations(listing))]:
            with self.subTest(source):
                result = self.run_tool(source, preexec_fn=self.drop)
                self.assertEqual((result.stdout, result.stderr), (message, b""))
                if content is None:
                    self.assertFalse(os.path.exists(self.path(source)))
                else:
                    self.assertEqual(self.read(source), content)
        self.assertEqual(self.read("LISTING"), listing)


if __name__ == "__main__":
    unittest.main()
