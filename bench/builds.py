"""The builds of quillarn that the benchmark measures, each in its own build-bench* folder.

Every build is configured here with what the benchmark needs (Release, linked statically, no
tests), whatever the tree's defaults are."""

import os
import re
import shutil
import subprocess
import sys

from common import ROOT, WORK, ensure, log

BASE = ["-DCMAKE_BUILD_TYPE=Release", "-DQUILLARN_STATIC=ON", "-DBUILD_TESTING=OFF"]

# The cross builds: (name, triplet, qemu-user command).
CROSS = [
    ("aarch64", "aarch64-linux-gnu", "qemu-aarch64"),
    ("armhf", "arm-linux-gnueabihf", "qemu-arm"),
    ("i386", "i686-linux-gnu", "qemu-i386"),
    ("s390x", "s390x-linux-gnu", "qemu-s390x"),
    ("riscv64", "riscv64-linux-gnu", "qemu-riscv64"),
]

# x86-64 processors without AVX2, as qemu-user models them: Westmere has SSSE3 but no AVX,
# Opteron_G2 not even SSSE3 (qemu64 lacks it too).
X86_MODELS = [("SSSE3", "Westmere"), ("SSE2", "Opteron_G2")]


def cmake(build_dir, args, jobs):
    """Configures and builds the quillarn target; returns (binary, None) or (None, why not)."""
    if not os.path.exists(os.path.join(ROOT, "CMakeLists.txt")):
        return None, "no CMakeLists.txt at the repository's root"
    if not ensure("cmake", "cmake"):
        return None, "cmake is missing"
    blog = os.path.join(WORK, os.path.basename(build_dir) + ".log")
    with open(blog, "w") as f:
        for cmd in (["cmake", "-S", ROOT, "-B", build_dir] + BASE + args,
                    ["cmake", "--build", build_dir, "--target", "quillarn", "-j", str(jobs)]):
            f.write("$ " + " ".join(cmd) + "\n")
            f.flush()
            if subprocess.run(cmd, stdout=f, stderr=subprocess.STDOUT).returncode != 0:
                return None, "the build failed (%s)" % os.path.relpath(blog, ROOT)
    exe = os.path.join(build_dir, "quillarn")
    if not os.access(exe, os.X_OK):
        return None, "the build made no %s" % os.path.relpath(exe, ROOT)
    return exe, None


def native(jobs):
    """The tree's own build for this machine (build-bench/); exits when it fails."""
    ensure("c++", "g++")
    log("building quillarn (Release, static) in build-bench/")
    exe, problem = cmake(os.path.join(ROOT, "build-bench"), [], jobs)
    if not exe:
        if problem.startswith("the build failed"):
            with open(os.path.join(WORK, "build-bench.log")) as f:
                sys.stderr.write(f.read())
        sys.exit("bench: quillarn: " + problem)
    return exe


def portable(jobs):
    """The build with the portable copy forced (build-bench-portable/)."""
    if not option_known("QUILLARN_PORTABLE_COPY"):
        return None, "this tree has no QUILLARN_PORTABLE_COPY option"
    log("building quillarn with the portable copy in build-bench-portable/")
    return cmake(os.path.join(ROOT, "build-bench-portable"), ["-DQUILLARN_PORTABLE_COPY=ON"], jobs)


def option_known(name):
    """Whether the tree's CMake files declare the option (CMake ignores an unknown one)."""
    files = [os.path.join(ROOT, "CMakeLists.txt")]
    for d, _, names in os.walk(os.path.join(ROOT, "cmake")):
        files += [os.path.join(d, n) for n in names if n.endswith(".cmake")]
    pattern = re.compile(r"option\s*\(\s*%s\b" % name)
    for path in files:
        with open(path, errors="replace") as f:
            if pattern.search(f.read()):
                return True
    return False


def cross(name, triplet, jobs):
    """A cross build with cmake/toolchains/<triplet>.cmake (build-bench-<name>/)."""
    toolchain = os.path.join(ROOT, "cmake", "toolchains", triplet + ".cmake")
    if not os.path.exists(toolchain):
        return None, "no cmake/toolchains/%s.cmake" % triplet
    if not shutil.which(triplet + "-g++"):
        return None, "no %s-g++ (Debian package g++-%s)" % (triplet, triplet)
    log("cross-building quillarn for %s in build-bench-%s/" % (name, name))
    return cmake(os.path.join(ROOT, "build-bench-" + name), ["-DCMAKE_TOOLCHAIN_FILE=" + toolchain], jobs)


def helper(src, exe):
    """Builds a helper of bench/ (measure.c, floor.c) statically when the C library allows it."""
    if not shutil.which("cc") and not shutil.which("gcc"):
        ensure("gcc", "gcc")
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        sys.exit("bench: no C compiler (install gcc)")
    for extra in (["-static"], []):
        r = subprocess.run([cc, "-O2", "-Wall", "-Wextra"] + extra + ["-o", exe, src],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode == 0:
            return exe
    sys.exit("bench: cannot build %s:\n%s" % (src, r.stdout))
