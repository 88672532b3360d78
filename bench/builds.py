"""The builds of quillarn that the benchmark measures, each in its own folder, build-bench*/ at the
root of the tree.

Every build is configured afresh here (its CMakeCache.txt removed first) with what the benchmark
asks of it, whatever the tree's defaults or an earlier run left: Release, linked dynamically as
users build it, without the tests, unless the build says otherwise. With --against, another
commit's tree is exported under bench/.work/ and built there the same way (Commit)."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tarfile

from common import OUT, ROOT, WORK, log, need, remove
from listings import strip

BASE = ["-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", "-DQUILLARN_STATIC=OFF"]


def architectures():
    """The entries of cmake/architectures, as cmake/read-architectures reads and checks them, in
    the list's order: {"debian", "kind", "triplet", "qemu", "rpm", "cpu": strings ("" for "-"),
    "models": a list}; exits where the list has a fault."""
    r = subprocess.run(["sh", os.path.join(ROOT, "cmake", "read-architectures")], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit("bench: " + r.stderr.strip())
    res = []
    for line in r.stdout.splitlines():
        fields = line.split("|")
        entry = dict(zip(("debian", "kind", "triplet", "qemu", "rpm", "cpu"), fields))
        entry["models"] = fields[6].split()
        res.append(entry)
    return res


def native_triplet():
    """What this machine's g++ targets (its -dumpmachine), or None."""
    try:
        r = subprocess.run(["g++", "-dumpmachine"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    except OSError:
        return None
    return r.stdout.strip() if r.returncode == 0 else None


ARCHITECTURES = architectures()
NATIVE = next((a for a in ARCHITECTURES if a["triplet"] == native_triplet()), None)

# The cross builds: every architecture of cmake/architectures but the one g++ builds for here, as
# (Debian name, GNU triplet, the qemu-user command that runs its binaries, with the entry's
# processor model).
CROSS = [(a["debian"], a["triplet"],
          [a["qemu"], "-L", "/usr/" + a["triplet"]] + (["-cpu", a["cpu"]] if a["cpu"] else []))
         for a in ARCHITECTURES if a is not NATIVE]

# The processor models under which the default build is counted, each lacking some instructions
# of a build of the copy: the further models of this machine's entry in cmake/architectures, as
# (model, the qemu-user command), but max, qemu's model with all it emulates, which the native
# columns count already, and native, which is no model.
MODELS = [(m, [NATIVE["qemu"], "-cpu", m]) for m in (NATIVE["models"] if NATIVE else [])
          if m not in ("max", "native")]

# The native builds that are not a build of the copy forced: each runs the copy it picks.
VARIANTS = ("auto", "clang", "package", "static")

# Why a build of the copy forced is not measured, where this processor lacks what it needs.
CANNOT_RUN = "this processor cannot run it"

# With --auto-as NAME, the copy that the builds auto and clang (the tree's and another commit's)
# are forced to, -DQUILLARN_COPY=NAME, in place of auto: to measure them as on a processor whose
# widest copy is NAME. None: auto.
AUTO_AS = None


def folder(name):
    return os.path.join(ROOT, "build-bench" + ("" if name == "auto" else "-" + name))


def copies():
    """The builds of the copy, the widest first, that -DQUILLARN_COPY=NAME forces: the names that
    configuring the default build (native()) wrote to build-bench/copy-builds.txt."""
    path = os.path.join(folder("auto"), "copy-builds.txt")
    if not os.path.exists(path):
        sys.exit("bench: configuring the default build wrote no %s" % os.path.relpath(path, ROOT))
    with open(path) as f:
        return [line.strip() for line in f if line.strip()]


def cmake(name, args, jobs, env=None, src=ROOT, build_dir=None, base=BASE):
    """Configures (with base and args) and builds the quillarn target in the build's folder: the
    tree's build-bench-NAME/ unless build_dir is given, for the sources in src.

    Returns (binary, None) or (None, why not)."""
    build_dir = build_dir or folder(name)
    os.makedirs(build_dir, exist_ok=True)
    remove(os.path.join(build_dir, "CMakeCache.txt"))
    return steps(name, os.path.join(build_dir, "quillarn"),
                 [("configuring", ["cmake", "-S", src, "-B", build_dir] + base + args),
                  ("building", target(build_dir, "quillarn", jobs))], env)


def target(build_dir, name, jobs):
    return ["cmake", "--build", build_dir, "--target", name, "-j", str(jobs)]


def steps(name, exe, todo, env=None):
    """Runs the commands of todo, (what, command) pairs, with their output in
    bench/.work/build-NAME.log, and checks that they made exe.

    Returns (binary, None) or (None, why not)."""
    blog = os.path.join(WORK, "build-%s.log" % name)
    with open(blog, "w") as f:
        for what, cmd in todo:
            f.write("$ " + " ".join(cmd) + "\n")
            f.flush()
            if subprocess.run(cmd, stdout=f, stderr=subprocess.STDOUT, env=env).returncode != 0:
                return None, "%s failed (%s)" % (what, os.path.relpath(blog, ROOT))
    if not os.access(exe, os.X_OK):
        return None, "the build made no %s (%s)" % (os.path.basename(exe), os.path.relpath(blog, ROOT))
    return exe, None


def configuration(name):
    """What a native build by name (see build()) is configured with, besides BASE.

    Returns (CMake arguments, environment or None, None) or (None, None, why it cannot be made)."""
    forced = name not in VARIANTS
    args = ["-DQUILLARN_COPY=" + (name if forced else AUTO_AS if AUTO_AS and name in ("auto", "clang") else "auto")]
    env = None
    if name == "clang":
        if not shutil.which("clang++"):
            return None, None, "clang++ is missing (apt-get install clang)"
        env = dict(os.environ, CC="clang", CXX="clang++")
    elif name == "static":
        args = args + ["-DQUILLARN_STATIC=ON"]
    elif name == "package":
        flags, problem = package_flags()
        if problem:
            return None, None, problem
        env = dict(os.environ, **flags)
        args = args + ["-DCMAKE_BUILD_TYPE=None"]
    return args, env, None


def build(name, jobs):
    """One native build by name: auto, clang, package, static, or a build of the copy (copies())
    forced, which is run once on a small listing first, to see that this processor runs it.

    Returns (binary, None) or (None, why not)."""
    args, env, problem = configuration(name)
    if problem:
        return None, problem
    log("building quillarn (%s) in %s/" % (name, os.path.relpath(folder(name), ROOT)))
    exe, problem = cmake(name, args, jobs, env)
    if exe and name not in VARIANTS:
        problem = fails_here(name, exe)
    return (None if problem else exe), problem


class Commit:
    """Another commit of the repository (--against), its tree exported by git archive into
    bench/.work/rev-HASH/src/ and built in bench/.work/rev-HASH/build-bench*/, as the tree's own
    builds of the same name are: the working tree and its build folders are not touched."""

    def __init__(self, rev):
        self.given = rev
        self.full = git("rev-parse", "--verify", "--quiet", rev + "^{commit}")
        if not self.full:
            sys.exit("bench: --against %s: no such commit in this repository" % rev)
        self.short = git("rev-parse", "--short", self.full)
        self.base = os.path.join(WORK, "rev-" + self.full[:12])
        self.src = os.path.join(self.base, "src")
        self.left_out = []  # the -D arguments of BASE and of its builds that the commit does not declare

    def key(self, name):
        """A build's column: auto@088eb78."""
        return "%s@%s" % (name, self.short)

    def export(self):
        """The commit's tree in self.src, exported once (whole, or not at all: runs at once may
        export it together)."""
        if os.path.isdir(self.src):
            return
        log("exporting %s into %s/" % (self.short, os.path.relpath(self.src, ROOT)))
        tmp = "%s.%d" % (self.src, os.getpid())
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp)
        archive = subprocess.Popen(["git", "-C", ROOT, "archive", "--format=tar", self.full], stdout=subprocess.PIPE)
        with tarfile.open(fileobj=archive.stdout, mode="r|") as t:
            if hasattr(tarfile, "data_filter"):
                t.extractall(tmp, filter="data")
            else:
                t.extractall(tmp)
        if archive.wait() != 0:
            sys.exit("bench: git archive %s failed" % self.full)
        try:
            os.rename(tmp, self.src)
        except OSError:  # another run exported it first
            shutil.rmtree(tmp, ignore_errors=True)

    def knows(self, arg):
        """Whether the commit's CMake files declare the variable that a -DNAME=VALUE argument sets
        (CMake's own, CMAKE_* and BUILD_TESTING, always). A variable the project does not declare
        would only be warned of, so leaving it out configures the same build."""
        var = arg[2:].split("=")[0]
        if not var.startswith("QUILLARN_"):
            return True
        files = [os.path.join(self.src, "CMakeLists.txt")]
        for d, _, names in os.walk(os.path.join(self.src, "cmake")):
            files += [os.path.join(d, n) for n in names if n.endswith(".cmake")]
        pattern = re.compile(r"\b(option|set|cmake_dependent_option)\s*\(\s*%s\b" % re.escape(var))
        for path in files:
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    if pattern.search(f.read()):
                        return True
        return False

    def build(self, name, jobs):
        """The commit's build of that name (auto or clang), configured as build() configures the
        tree's, less the options the commit does not know.

        Returns (binary, None) or (None, why not)."""
        args, env, problem = configuration(name)
        if problem:
            return None, problem
        self.export()
        lacks = [a for a in BASE + args if not self.knows(a)]
        self.left_out += [a for a in lacks if a not in self.left_out]
        build_dir = os.path.join(self.base, "build-bench" + ("" if name == "auto" else "-" + name))
        log("building quillarn (%s) of %s in %s/" % (name, self.short, os.path.relpath(build_dir, ROOT)))
        return cmake(self.key(name), [a for a in args if a not in lacks], jobs, env, src=self.src,
                     build_dir=build_dir, base=[a for a in BASE if a not in lacks])


def git(*args):
    """What git prints for args in the repository, stripped; "" when it fails."""
    r = subprocess.run(["git", "-C", ROOT] + list(args), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       text=True)
    return r.stdout.strip() if r.returncode == 0 else ""


def fails_here(name, exe):
    """Why a build forced to one copy does not copy a listing of a few blocks right on this
    processor, or None. It runs its copy whatever the processor: one that needs instructions the
    processor lacks is killed by SIGILL."""
    listing, source = os.path.join(OUT, "try-%s.lst" % name), os.path.join(OUT, "try-%s.c" % name)
    data = b"".join((b"@" if i % 3 == 0 else b"k") + b"x @"[i % 3:i % 3 + 1] * (i * 37 % 300) + b"\n"
                    for i in range(200))
    with open(listing, "wb") as f:
        f.write(data)
    try:
        r = subprocess.run([exe, source, listing], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=60)
        if r.returncode == -signal.SIGILL:
            return CANNOT_RUN + " (killed by SIGILL on a %d-byte listing)" % len(data)
        wrote = None
        if os.path.exists(source):
            with open(source, "rb") as f:
                wrote = f.read()
        if r.returncode != 0 or r.stdout or wrote != strip(data):
            return "it does not copy a %d-byte listing right here (status %d, printed %r)" % (
                len(data), r.returncode, r.stdout[:200].decode(errors="replace"))
        return None
    finally:
        remove(listing, source)


def package_flags():
    """Debian's flags for a package build, as .ci/buildflags.sh gives them to the packages:
    {"CXXFLAGS": the compiler's and the preprocessor's, "LDFLAGS": ...}."""
    if not shutil.which("dpkg-buildflags"):
        return None, "dpkg-buildflags is missing (apt-get install dpkg-dev)"

    def get(function):
        return subprocess.run(["bash", "-c", ". .ci/buildflags.sh && " + function], cwd=ROOT,
                              stdout=subprocess.PIPE, text=True).stdout.strip()

    return {"CXXFLAGS": get("buildflags_cxx"), "LDFLAGS": get("buildflags_ld")}, None


def package_flags_shown():
    """The package build's flags as the tables show them, without the path of the tree."""
    flags, problem = package_flags()
    if problem:
        return problem
    shown = " ".join(f for f in flags["CXXFLAGS"].split() if not f.startswith("-ffile-prefix-map="))
    return "CMAKE_BUILD_TYPE=None, CXXFLAGS=%s, LDFLAGS=%s" % (shown, flags["LDFLAGS"])


def native(jobs):
    """The default build (auto, GCC, dynamic, Release) in build-bench/; exits when it fails."""
    need("cmake", "cmake")
    need("g++", "g++")
    exe, problem = build("auto", jobs)
    if not exe:
        blog = os.path.join(WORK, "build-auto.log")
        if os.path.exists(blog):
            with open(blog) as f:
                sys.stderr.write(f.read())
        sys.exit("bench: quillarn: " + problem)
    return exe


def copy_benchmark(jobs):
    """The copy's micro-benchmark (bench/copy/), built in the default build's folder, which
    native() has just configured: CMake adds its target where it finds Google Benchmark.

    Returns (binary, None) or (None, why not)."""
    with open(os.path.join(folder("auto"), "CMakeCache.txt")) as f:
        found = re.search(r"^benchmark_DIR:PATH=(.*)$", f.read(), re.M)
    if not found or found.group(1).endswith("NOTFOUND"):
        return None, "Google Benchmark is missing (apt-get install libbenchmark-dev)"
    log("building copy_benchmark in %s/" % os.path.relpath(folder("auto"), ROOT))
    return steps("copy_benchmark", os.path.join(folder("auto"), "bench", "copy", "copy_benchmark"),
                 [("building", target(folder("auto"), "copy_benchmark", jobs))])


def cross(name, triplet, jobs):
    """A cross build (auto) for the architecture of that Debian name, with
    cmake/toolchains/debian-cross.cmake, in build-bench-<name>/."""
    toolchain = os.path.join(ROOT, "cmake", "toolchains", "debian-cross.cmake")
    if not shutil.which(triplet + "-g++"):
        return None, "%s-g++ is missing (apt-get install g++-%s)" % (triplet, triplet.replace("_", "-"))
    log("cross-building quillarn for %s in %s/" % (name, os.path.relpath(folder(name), ROOT)))
    return cmake(name, ["-DQUILLARN_COPY=auto", "-DCMAKE_TOOLCHAIN_FILE=" + toolchain,
                        "-DQUILLARN_ARCH=" + name], jobs)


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
