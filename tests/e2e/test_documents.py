"""The README and the manual page against the tool: every example that shows its output is run
by cram and its output compared byte for byte, and every message of the README's failure table
and of the manual page's DIAGNOSTICS is the tool's own, byte for byte, with one run for each case
of the table's "when" column."""

import os
import re
import shlex
import shutil
import subprocess
import unittest

import strace
from expect import EMULATOR, QUILLARN, ToolTest, native_only, watched_by_strace

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
README = os.path.join(ROOT, "README.md")
MANUAL = os.path.join(ROOT, "man", "quillarn.1")
CRAM = os.environ.get("QUILLARN_CRAM") or shutil.which("cram3") or shutil.which("cram")
NOBODY = 65534


def readme():
    with open(README, encoding="utf-8") as f:
        return f.read()


def manual():
    with open(MANUAL, encoding="utf-8") as f:
        return f.read()


def unescape(roff):
    """A line of the manual page as it reads: roff's escapes for a hyphen, a quote and a
    backslash undone."""
    return roff.replace(r"\-", "-").replace(r"\(aq", "'").replace(r"\e", "\\").replace(r"\~", " ")


def readme_examples():
    """The README's examples that show their output: its ```console blocks, each a list of
    lines, a command after "$ " and its output after it."""
    return [block.split("\n") for block in re.findall(r"^```console\n(.*?)\n```$", readme(), re.M | re.S)]


def manual_examples():
    """The manual page's examples that show their output: its .EX blocks that begin with "$ "."""
    blocks = re.findall(r"^\.EX\n(.*?)\n\.EE$", manual(), re.M | re.S)
    return [[unescape(line) for line in block.split("\n")] for block in blocks if block.startswith("$ ")]


def readme_messages():
    """The failure table's rows: (message with <list> or <src> in place of the name, when)."""
    table = readme().split("| message | when |\n", 1)[1].split("\n\n", 1)[0]
    return re.findall(r"^\| `([^`]+)` \| (.*) \|$", table, re.M)


def manual_messages():
    """The messages of the manual page's DIAGNOSTICS, each the line after a .TP, with the
    italic operand as <list> or <src>."""
    section = manual().split(".SH DIAGNOSTICS\n", 1)[1].split("\n.SH ", 1)[0]
    messages = []
    for line in re.findall(r"^\.TP\n(\.BI? .*)$", section, re.M):
        macro, rest = line.split(" ", 1)
        # The macro's words, quoted or not, alternate between bold and italic for .BI.
        parts = [unescape(quoted or bare) for quoted, bare in re.findall(r'"([^"]*)"|(\S+)', rest)]
        if macro == ".BI":
            parts = [p if i % 2 == 0 else "<%s>" % p for i, p in enumerate(parts)]
        messages.append("".join(parts))
    return messages


class Examples(ToolTest):
    def test_the_examples_that_show_their_output_print_it_byte_for_byte(self):
        """Each example runs in a directory of its own, with the tool as `quillarn` on PATH and
        as build/quillarn, and the sample listings of examples/."""
        if CRAM is None:
            self.fail("cram is not installed: install Debian's python3-cram")
        examples = readme_examples() + manual_examples()
        self.assertGreaterEqual(len(readme_examples()), 1)
        self.assertGreaterEqual(len(manual_examples()), 1)
        bin_dir = self.path("bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "quillarn"), "w") as f:
            f.write('#!/bin/sh\nexec %s "$@"\n' % " ".join(map(shlex.quote, [*EMULATOR, QUILLARN])))
        os.chmod(os.path.join(bin_dir, "quillarn"), 0o755)
        lines = ["Set up: the tool on PATH and as build/quillarn, and the sample listings.", "",
                 "  $ export PATH=%s:$PATH" % shlex.quote(bin_dir),
                 "  $ mkdir build && ln -s %s build/quillarn" % shlex.quote(os.path.join(bin_dir, "quillarn")),
                 "  $ cp -R %s examples" % shlex.quote(os.path.join(ROOT, "examples")), ""]
        for n, block in enumerate(examples):
            lines.append("Example %d." % (n + 1))
            lines.append("")
            for line in block:
                lines.append("  " + line if line else "  ")
            lines.append("")
        test = self.path("documents.t")
        with open(test, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        # cram takes default options from CRAM in its environment: none are given.
        environment = {k: v for k, v in os.environ.items() if k != "CRAM"}
        result = subprocess.run([CRAM, "--shell=/bin/sh", test], cwd=self.dir, capture_output=True,
                                env=environment, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout.decode(errors="replace"))


class Commands(unittest.TestCase):
    """The README's commands stay whole, for a user to copy: their packages and Debian's build
    flags are checked against what CI installs and uses."""

    def ci(self, name):
        with open(os.path.join(ROOT, ".ci", name), encoding="utf-8") as f:
            return f.read()

    def ci_packages(self):
        """The Debian packages that .ci/run installs."""
        return self.ci("run").split("\npackages=(\n", 1)[1].split("\n)", 1)[0].split()

    def test_every_package_the_readme_names_is_one_that_ci_installs(self):
        listed = self.ci_packages()
        named = []
        for sentence in re.findall(r"(?:machine with|needs?)\b(.*?)[.:;](?:\s|$)", readme(), re.S):
            named += [word for word in re.findall(r"`([^`]+)`", sentence) if re.fullmatch(r"[a-z0-9+.-]+", word)]
        self.assertTrue({"g++", "python3-cram", "rpm"} <= set(named), named)
        self.assertEqual([word for word in named if word not in listed], [])

    def test_every_package_debians_build_needs_is_one_that_ci_installs(self):
        listed = self.ci_packages()
        with open(os.path.join(ROOT, "packaging", "debian", "control"), encoding="utf-8") as f:
            field = re.search(r"^Build-Depends: (.*?)\n(?=\S)", f.read(), re.M | re.S).group(1)
        needed = [re.match(r"[a-z0-9+.-]+", entry.strip()).group(0) for entry in field.split(",")]
        needed = ["debhelper" if name == "debhelper-compat" else name for name in needed]
        self.assertIn("python3-cram", needed)
        self.assertEqual([name for name in needed if name not in listed], [])

    def test_the_readmes_package_build_uses_the_flags_ci_builds_with(self):
        flags = self.ci("buildflags.sh")
        for piece in ["export DEB_BUILD_MAINT_OPTIONS=hardening=+all",
                      "$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)",
                      "dpkg-buildflags --get LDFLAGS", "-DCMAKE_BUILD_TYPE=None"]:
            self.assertIn(piece, flags)
            self.assertIn(piece, readme())


class Messages(ToolTest):
    """Every case of the failure table's "when" column, run: what the tool prints must be the
    table's message, with the name in it, byte for byte."""

    def expect(self, case, args, name=None, stream="stdout", **kwargs):
        """Runs the tool on `args` for the table's case `case` and checks the message it prints
        on `stream` against the table's row whose "when" names the case."""
        rows = [(m, w) for m, w in readme_messages() if case in w]
        self.assertEqual(len(rows), 1, "the failure table names '%s' in one row" % case)
        message, _ = rows[0]
        if name is not None:
            message = re.sub(r"<(list|src)>", lambda _: name, message)
        result = self.run_tool(*args, **kwargs)
        self.assertEqual(getattr(result, stream), message.encode() + b"\n", case)
        return result

    def test_the_manual_page_gives_the_tables_messages(self):
        self.assertEqual([m for m, _ in readme_messages()],
                         ["USAGE Quillarn src [list]", "Quillarn: Cannot read file '<list>'.",
                          "Quillarn: Cannot write file '<src>'."])
        self.assertEqual(manual_messages(), [m for m, _ in readme_messages()])

    def test_the_usage_line(self):
        self.write("LISTING", b"keep\n")
        self.expect("no operand", [])
        self.expect("more than two", ["a", "b", "c"])
        self.assertEqual(self.listing_of_directory(), ["LISTING"])

    def test_a_listing_that_cannot_be_opened_or_read(self):
        os.mkdir(self.path("dir"))
        for case, listing, kwargs in [
                ("missing", "missing.lst", {}),
                ("a directory", "dir", {}),
                ("an empty name", "", {}),
                ("one longer than 1000 bytes", "l" * 1001, {}),
                ("`-` or `/dev/stdin` with standard input closed", "-", {"preexec_fn": lambda: os.close(0)}),
                ("`-` or `/dev/stdin` with standard input closed", "/dev/stdin",
                 {"preexec_fn": lambda: os.close(0)})]:
            with self.subTest(case=case, listing=listing[:20]):
                self.write("src", b"old\n")
                self.expect(case, ["src", listing], listing, **kwargs)
                self.assertEqual(self.read("src"), b"old\n")

    def test_a_listing_whose_first_read_fails(self):
        """/proc/self/mem opens, and its first read fails: an existing source is left as it was,
        and a new one is created, empty."""
        for existing in [b"old\n", None]:
            with self.subTest(existing=existing):
                if existing is None:
                    os.unlink(self.path("src"))
                else:
                    self.write("src", existing)
                self.expect("its first read fails", ["src", "/proc/self/mem"], "/proc/self/mem")
                self.assertEqual(self.read("src"), existing or b"")

    def test_an_unreadable_listing(self):
        self.write("LISTING", b"keep\n", mode=0)
        tool = self.tool
        preexec = None
        if os.geteuid() == 0:
            # Root reads any file: the run is made as an unprivileged user, with a copy of the
            # tool it can reach.
            os.chmod(self.dir, 0o777)
            self.tool = self.path("quillarn")
            shutil.copy(tool, self.tool)

            def preexec():
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
        self.expect("unreadable", ["src", "LISTING"], "LISTING", preexec_fn=preexec)
        self.assertFalse(os.path.exists(self.path("src")))

    @watched_by_strace
    def test_a_read_that_fails_midway(self):
        listing = b"".join(b"line %d of the source\n" % i for i in range(300))
        self.write("LISTING", listing)
        prefix = strace.command("/dev/null", ["read"], inject=["read:error=EIO:when=2"],
                                paths=[os.path.realpath(self.path("LISTING"))])
        self.expect("a read fails midway", ["src"], "LISTING", prefix=prefix)
        self.assertEqual(self.read("src"), listing[:1024])

    def test_a_source_that_cannot_be_written(self):
        self.write("LISTING", b"keep\n")
        os.mkfifo(self.path("F"))
        for case, source, kwargs, stream in [
                ("the source cannot be created", "nodir/src", {}, "stdout"),
                ("`-` or `/dev/stdout` with standard output closed", "-", {"preexec_fn": lambda: os.close(1)},
                 "stderr"),
                ("`-` or `/dev/stdout` with standard output closed", "/dev/stdout",
                 {"preexec_fn": lambda: os.close(1)}, "stderr"),
                ("a write or its close fails (a full disk)", "/dev/full", {}, "stdout"),
                ("it is the listing itself", "LISTING", {}, "stdout")]:
            with self.subTest(case=case, source=source):
                self.expect(case, [source, "LISTING"], source, stream=stream, **kwargs)
                self.assertEqual(self.read("LISTING"), b"keep\n")
        self.expect("one FIFO by two names", ["F", "F"], "F", timeout=20)

    @watched_by_strace
    def test_a_source_that_cannot_be_emptied(self):
        self.write("LISTING", b"keep\n")
        self.write("src", b"old\n")
        prefix = strace.command("/dev/null", ["ftruncate"], inject=["ftruncate:error=EIO"])
        self.expect("or emptied", ["src"], "src", prefix=prefix)
        self.assertEqual(self.read("src"), b"old\n")

    @native_only("the overlay mount is the machine's")
    def test_the_listing_seen_through_another_view(self):
        if os.geteuid() != 0:
            self.skipTest("mounting an overlay needs root")
        for name in ("lower", "upper", "work", "merged"):
            os.mkdir(self.path(name))
        self.write("lower/L", b"".join(b"@note\nline %d\n" % i for i in range(300)))
        mount = subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                                "lowerdir=%s,upperdir=%s,workdir=%s" % (
                                    self.path("lower"), self.path("upper"), self.path("work")),
                                self.path("merged")], capture_output=True)
        if mount.returncode != 0:
            self.skipTest("cannot mount an overlay here: %s" % mount.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", self.path("merged")])
        self.expect("the listing seen through another view", ["lower/L", "merged/L"], "lower/L")


if __name__ == "__main__":
    unittest.main()
