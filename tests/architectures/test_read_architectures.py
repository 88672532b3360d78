"""The reader of cmake/architectures (cmake/read-architectures), the list's one parser: what it
gives for a list, the faults it stops at, and that CMake, CI and the benchmark see through it the
entries it gives.

    python3 -m unittest -v test_read_architectures     (in this folder; ctest runs it, with
                                                         CMAKE naming the cmake to use)"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
READER = os.path.join(ROOT, "cmake", "read-architectures")


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)


def read(text):
    """(status, standard output, standard error) of the reader on a list of that text, the list's
    path given as LIST in the messages."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "architectures")
        with open(path, "w") as f:
            f.write(text)
        r = run(["sh", READER, path])
        return r.returncode, r.stdout, r.stderr.replace(path, "LIST")


HEADER = "# debian  kind  triplet  qemu  rpm  cpu  models\n"
ARM64 = "arm64 release aarch64-linux-gnu qemu-aarch64 aarch64 -\n"


class Reader(unittest.TestCase):
    def test_the_entries_in_order_with_dashes_empty_and_the_models_one_space_apart(self):
        text = (HEADER + "\n"
                "amd64\trelease  x86_64-linux-gnu  qemu-x86_64  x86_64  -  max   Westmere,-lm\n"
                "# a comment between entries\n"
                "armel release arm-linux-gnueabi qemu-arm - arm926\n"
                "powerpc port powerpc-linux-gnu qemu-ppc - -")  # the last line without its line feed
        self.assertEqual(read(text), (0, "amd64|release|x86_64-linux-gnu|qemu-x86_64|x86_64||max Westmere,-lm\n"
                                         "armel|release|arm-linux-gnueabi|qemu-arm||arm926|\n"
                                         "powerpc|port|powerpc-linux-gnu|qemu-ppc|||\n", ""))

    def test_a_fault_stops_it_at_its_line_with_nothing_given(self):
        # what is wrong | the list | the line at fault | what the message says
        cases = [
            ("a column missing", ARM64 + "armel release arm-linux-gnueabi qemu-arm -\n", 2,
             "armel has 5 columns, not the 6 before its models"),
            ("the kind left out", "arm64 aarch64-linux-gnu qemu-aarch64 aarch64 - -\n", 1,
             "arm64: the kind is 'aarch64-linux-gnu', not release or port"),
            ("a port with an RPM name", ARM64 + "powerpc port powerpc-linux-gnu qemu-ppc ppc -\n", 2,
             "powerpc: a port has no package, so no RPM name ('ppc'"),
            ("a name twice", ARM64 + "# again\n" + ARM64, 3, "arm64: a second entry of that name"),
            ("a triplet twice", ARM64 + ARM64.replace("arm64", "aarch64", 1), 2,
             "aarch64: a second entry for the triplet aarch64-linux-gnu"),
            ("an entry indented", HEADER + " " + ARM64, 2, "neither an entry nor a comment"),
            ("the fields' separator in a column", ARM64.replace(" -", " a|b"), 1, "a character that no column takes"),
            ("no entry", HEADER + "\n", 2, "no entry"),
        ]
        for what, text, line, says in cases:
            with self.subTest(what):
                status, out, err = read(text)
                self.assertEqual((status, out), (1, ""))
                self.assertTrue(err.startswith("LIST:%d: " % line), err)
                self.assertIn(says, err)

    def test_no_list_is_a_fault(self):
        r = run(["sh", READER, os.path.join(ROOT, "no-such-list")])
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertIn("no-such-list: no such file", r.stderr)


CMAKE_SCRIPT = """
include("%s/cmake/Architectures.cmake")
foreach(name IN LISTS QUILLARN_ARCHITECTURES)
  quillarn_architecture(debian ${name})
  set(debian ${QUILLARN_ARCH_DEBIAN})
  quillarn_architecture(triplet ${QUILLARN_ARCH_TRIPLET})
  if(NOT QUILLARN_ARCH_FOUND OR NOT QUILLARN_ARCH_DEBIAN STREQUAL debian)
    message(FATAL_ERROR "${name}'s triplet finds '${QUILLARN_ARCH_DEBIAN}'")
  endif()
  set(kind release)
  if(QUILLARN_ARCH_PORT)
    set(kind port)
  endif()
  list(JOIN QUILLARN_ARCH_MODELS " " models)
  message("${name}|${kind}|${QUILLARN_ARCH_TRIPLET}|${QUILLARN_ARCH_QEMU}|${QUILLARN_ARCH_RPM}|${QUILLARN_ARCH_CPU}|${models}")
endforeach()
quillarn_architecture(debian no-such-architecture)
if(QUILLARN_ARCH_FOUND)
  message(FATAL_ERROR "an architecture that the list lacks is found")
endif()
"""

BASH_SCRIPT = """
set -euo pipefail
. .ci/lib.sh
while read -r name; do
  architecture "$name"
  (IFS=' '; printf '%s|%s|%s|%s|%s|%s|%s\\n' "$name" "$kind" "$triplet" "$qemu" "$rpm" "$cpu" "${models[*]}")
done < <(architectures)
"""


class Users(unittest.TestCase):
    """The list's users read its entries through the reader, each into its own shape: CMake's
    variables (cmake/Architectures.cmake, for the toolchain file and the packages), CI's
    (.ci/lib.sh) and the benchmark's (bench/builds.py). Each, put back into the reader's lines,
    gives the reader's lines."""

    def setUp(self):
        self.want = run(["sh", READER]).stdout

    def test_cmake(self):
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "entries.cmake")
            with open(script, "w") as f:
                f.write("cmake_policy(VERSION 3.16)\n" + CMAKE_SCRIPT % ROOT)
            r = run([os.environ.get("CMAKE", "cmake"), "-P", script])
        self.assertEqual((r.returncode, r.stderr), (0, self.want))

    def test_ci(self):
        r = run(["bash", "-c", BASH_SCRIPT], cwd=ROOT)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, self.want, ""))

    def test_bench(self):
        sys.path.insert(0, os.path.join(ROOT, "bench"))
        try:
            import builds
        finally:
            sys.path.pop(0)
        got = "".join("|".join([a["debian"], a["kind"], a["triplet"], a["qemu"], a["rpm"], a["cpu"],
                                " ".join(a["models"])]) + "\n" for a in builds.ARCHITECTURES)
        self.assertEqual(got, self.want)


if __name__ == "__main__":
    unittest.main()
