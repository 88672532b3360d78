"""The builds of quillarn that the benchmark measures, each in its own folder.

Every build is configured afresh here (its CMakeCache.txt removed first) with what the benchmark
asks of it, whatever the tree's defaults or an earlier run left: Release, linked dynamically as
users build it, without the tests, unless the build says otherwise. The tree is the working tree
(build folders build-bench*/ at its root), or with --rev a commit exported under bench/.work/."""

import os
import re
import shutil
import subprocess
import sys
import tarfile

from common import ROOT, WORK, log, need

BASE = ["-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", "-DQUILLARN_STATIC=OFF"]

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
X86_MODELS = [("Westmere", "SSSE3, no AVX"), ("Opteron_G2", "SSE2, no SSSE3")]

# The copies that QUILLARN_COPY can force on x86-64, besides auto.
FORCED = ["sse2", "ssse3", "portable"]


class Tree:
    """The sources built: the working tree, or a commit exported into bench/.work/rev-SHA/."""

    def __init__(self, rev=None):
        if rev is None:
            self.src, self.builds, self.rev = ROOT, ROOT, None
            return
        r = subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", rev + "^{commit}"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if r.returncode != 0:
            sys.exit("bench: --rev %s: no such commit" % rev)
        self.rev = r.stdout.strip()
        self.builds = os.path.join(WORK, "rev-" + self.rev[:12])
        self.src = os.path.join(self.builds, "src")
        if not os.path.exists(os.path.join(self.src, "CMakeLists.txt")):
            log("exporting %s into %s" % (self.rev[:12], os.path.relpath(self.src, ROOT)))
            os.makedirs(self.src, exist_ok=True)
            archive = os.path.join(self.builds, "src.tar")
            with open(archive, "wb") as f:
                subprocess.run(["git", "-C", ROOT, "archive", "--format=tar", self.rev], stdout=f, check=True)
            with tarfile.open(archive) as t:
                t.extractall(self.src)
            os.unlink(archive)

    def folder(self, name):
        return os.path.join(self.builds, "build-bench" + ("" if name == "auto" else "-" + name))

    def knows(self, name):
        """Whether the tree's CMake files declare the option or cache variable (CMake ignores an
        unknown one)."""
        files = [os.path.join(self.src, "CMakeLists.txt")]
        for d, _, names in os.walk(os.path.join(self.src, "cmake")):
            files += [os.path.join(d, n) for n in names if n.endswith(".cmake")]
        pattern = re.compile(r"\b(option|set)\s*\(\s*%s\b" % name)
        for path in files:
            with open(path, errors="replace") as f:
                if pattern.search(f.read()):
                    return True
        return False

    def copy_args(self, copy):
        """The CMake arguments that choose the copy (auto or a build's name), or (None, why not)."""
        if self.knows("QUILLARN_COPY"):
            return ["-DQUILLARN_COPY=" + copy], None
        old = self.knows("QUILLARN_PORTABLE_COPY")
        if copy == "auto":
            return ["-DQUILLARN_PORTABLE_COPY=OFF"] if old else [], None
        if copy == "portable" and old:
            return ["-DQUILLARN_PORTABLE_COPY=ON"], None
        return None, "not a build of this tree (its CMakeLists.txt has no QUILLARN_COPY)"


def cmake(tree, name, args, jobs, env=None):
    """Configures and builds the quillarn target in the build's folder.

    Returns (binary, None) or (None, why not). A forced copy whose configuring fails is not a
    build of this tree: CMake stops on a name it does not know."""
    build_dir = tree.folder(name)
    os.makedirs(build_dir, exist_ok=True)
    cache = os.path.join(build_dir, "CMakeCache.txt")
    if os.path.exists(cache):
        os.unlink(cache)
    blog = os.path.join(WORK, "build-%s.log" % name)
    steps = (("configuring", ["cmake", "-S", tree.src, "-B", build_dir] + BASE + args),
             ("building", ["cmake", "--build", build_dir, "--target", "quillarn", "-j", str(jobs)]))
    with open(blog, "w") as f:
        for what, cmd in steps:
            f.write("$ " + " ".join(cmd) + "\n")
            f.flush()
            if subprocess.run(cmd, stdout=f, stderr=subprocess.STDOUT, env=env).returncode != 0:
                forced = [a for a in args if a.startswith("-DQUILLARN_COPY=") and not a.endswith("=auto")]
                if what == "configuring" and forced:
                    return None, "not a build of this tree (cmake stops on %s; %s)" % (
                        forced[0], os.path.relpath(blog, ROOT))
                return None, "%s failed (%s)" % (what, os.path.relpath(blog, ROOT))
    exe = os.path.join(build_dir, "quillarn")
    if not os.access(exe, os.X_OK):
        return None, "the build made no quillarn (%s)" % os.path.relpath(blog, ROOT)
    return exe, None


def build(tree, name, jobs):
    """One native build by name: auto, clang, package, static, or a forced copy (FORCED).

    Returns (binary, None) or (None, why not)."""
    copy = name if name in FORCED else "auto"
    args, problem = tree.copy_args(copy)
    if problem:
        return None, problem
    env = None
    if name == "clang":
        if not shutil.which("clang++"):
            return None, "clang++ is missing (apt-get install clang)"
        env = dict(os.environ, CC="clang", CXX="clang++")
    elif name == "static":
        args = args + ["-DQUILLARN_STATIC=ON"]
    elif name == "package":
        flags, problem = package_flags(tree)
        if problem:
            return None, problem
        env = dict(os.environ, **flags)
        args = args + ["-DCMAKE_BUILD_TYPE=None"]
    log("building quillarn (%s) in %s/" % (name, os.path.relpath(tree.folder(name), ROOT)))
    return cmake(tree, name, args, jobs, env)


def package_flags(tree):
    """Debian's flags for a package build, as dpkg-buildflags gives them with every hardening
    feature on: {"CXXFLAGS": the compiler's and the preprocessor's, "LDFLAGS": ...}."""
    if not shutil.which("dpkg-buildflags"):
        return None, "dpkg-buildflags is missing (apt-get install dpkg-dev)"
    env = dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all")

    def get(var):
        return subprocess.run(["dpkg-buildflags", "--get", var], cwd=tree.src, env=env,
                              stdout=subprocess.PIPE, text=True).stdout.strip()

    return {"CXXFLAGS": get("CXXFLAGS") + " " + get("CPPFLAGS"), "LDFLAGS": get("LDFLAGS")}, None


def package_flags_shown(tree):
    """The package build's flags as the tables show them, without the path of the tree."""
    flags, problem = package_flags(tree)
    if problem:
        return problem
    shown = " ".join(f for f in flags["CXXFLAGS"].split() if not f.startswith("-ffile-prefix-map="))
    return "CMAKE_BUILD_TYPE=None, CXXFLAGS=%s, LDFLAGS=%s" % (shown, flags["LDFLAGS"])


def native(tree, jobs):
    """The default build (auto, GCC, dynamic, Release) in build-bench/; exits when it fails."""
    need("cmake", "cmake")
    need("g++", "g++")
    exe, problem = build(tree, "auto", jobs)
    if not exe:
        blog = os.path.join(WORK, "build-auto.log")
        if os.path.exists(blog):
            with open(blog) as f:
                sys.stderr.write(f.read())
        sys.exit("bench: quillarn: " + problem)
    return exe


def cross(tree, name, triplet, jobs):
    """A cross build (auto) with cmake/toolchains/<triplet>.cmake, in build-bench-<name>/."""
    toolchain = os.path.join(tree.src, "cmake", "toolchains", triplet + ".cmake")
    if not os.path.exists(toolchain):
        return None, "no cmake/toolchains/%s.cmake" % triplet
    if not shutil.which(triplet + "-g++"):
        return None, "%s-g++ is missing (apt-get install g++-%s)" % (triplet, triplet)
    args, problem = tree.copy_args("auto")
    log("cross-building quillarn for %s in %s/" % (name, os.path.relpath(tree.folder(name), ROOT)))
    return cmake(tree, name, args + ["-DCMAKE_TOOLCHAIN_FILE=" + toolchain], jobs)


def helper(src, exe):
    """Builds a helper of bench/ (measure.c, floor.c) statically when the C library allows it."""
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        sys.exit("bench: no C compiler: apt-get install gcc")
    tmp = "%s.%d" % (exe, os.getpid())  # put in place whole: another run may be running it
    for extra in (["-static"], []):
        r = subprocess.run([cc, "-O2", "-Wall", "-Wextra"] + extra + ["-o", tmp, src],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode == 0:
            os.replace(tmp, exe)
            return exe
    sys.exit("bench: cannot build %s:\n%s" % (src, r.stdout))
