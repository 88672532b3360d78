"""The listings: made from a fixed seed, so that every run sees the same bytes.

Each stream of listings (one shape) is made once at the largest size asked for; smaller listings
of that stream are its prefixes, ending in a line feed. bench/.work/listings/index.json remembers
what was made, with the size each filter should write (the kept bytes)."""

import json
import os
import random
import re

from common import KIB, LISTINGS, MIB, human, log

SEED = 20240611
GEN_VERSION = 2  # bump when a generator changes

WORDS = ("count total index value buffer length offset next prev head tail item node "
         "list size block line start end result state flag mode limit width height "
         "source target reader writer").split()
TYPES = "int long size_t char unsigned bool auto double".split()
HOSTS = "example.org mail.example.net lists.example.com dev.example.io".split()
NAMES = "ada alan grace linus ken dennis barbara margaret edsger donald".split()


def code_line(r):
    ind = "    " * r.choice((0, 1, 2, 2, 2, 3, 3, 4))
    a, b, c = r.choice(WORDS), r.choice(WORDS), r.choice(WORDS)
    n = r.randint(0, 9999)
    return r.choice((
        "%s%s %s = %s + %d;" % (ind, r.choice(TYPES), a, b, n),
        "%sif (%s < %s) %s = %d;" % (ind, a, b, c, n),
        "%sfor (size_t i = 0; i < %s; ++i) {" % (ind, a),
        "%s%s[%s] = %s(%d);" % (ind, a, b, c, n),
        "%sreturn %s * %s - %s;" % (ind, a, b, c),
        "%s// the %s of the %s, kept in %s" % (ind, a, b, c),
        "%s}" % ind,
        "%s%s += %s->%s;" % (ind, a, b, c),
        "%swhile (%s != %s) %s = %s[%s];" % (ind, a, b, a, c, a),
        "%s%s(%s, %s, %d);" % (ind, a, b, c, n),
        "",
    )) + "\n"


def annotation_line(r):
    a, b = r.choice(WORDS), r.choice(WORDS)
    return r.choice((
        "@%05d %s %s: %d cycles, %d bytes" % (r.randint(1, 99999), a, b, r.randint(0, 999),
                                              r.randint(0, 99)),
        "@line %d \"src/%s/%s_%s.cpp\"" % (r.randint(1, 9999), a, b, r.choice(WORDS)),
        "@ %s: %s at 0x%08x" % (a, b, r.randint(0, 1 << 32)),
    )) + "\n"


def code_line_with_at(r):
    """A source line that holds an "@" one time in five, never as its first byte."""
    line = code_line(r)
    if r.random() < 0.2:
        line = line[:-1] + r.choice((" // @%s" % r.choice(WORDS),
                                     " // %s@%s" % (r.choice(NAMES), r.choice(HOSTS)))) + "\n"
    return line


RUSSIAN = "счётчик сумма индекс значение буфер длина смещение следующий голова хвост узел".split()


def code_line_utf8(r):
    """A source line with a comment in Russian one time in two: two bytes a letter in UTF-8."""
    line = code_line(r)
    if r.random() < 0.5:
        line = line[:-1] + " // " + " ".join(r.choice(RUSSIAN) for _ in range(r.randint(1, 4))) + "\n"
    return line


def address(r):
    return "%s.%s@%s" % (r.choice(NAMES), r.choice(WORDS), r.choice(HOSTS))


def mail_line(r):
    """A line of a mail archive: nearly every one holds an address."""
    return r.choice((
        "From: %s <%s>" % (r.choice(NAMES).title(), address(r)),
        "To: %s, %s" % (address(r), address(r)),
        "Cc: %s" % address(r),
        "Message-ID: <%d.%d@%s>" % (r.randint(1, 1 << 30), r.randint(1, 9999), r.choice(HOSTS)),
        "On %d May, %s wrote:" % (r.randint(1, 31), address(r)),
        "> the %s of the %s is kept in %s (ask %s)" % (r.choice(WORDS), r.choice(WORDS),
                                                      r.choice(WORDS), address(r)),
        "the %s and the %s" % (r.choice(WORDS), r.choice(WORDS)),
    )) + "\n"


def pool_stream(make_pool):
    """A generator of size bytes of lines drawn from the pool that make_pool(r) gives."""
    def make(size):
        r = random.Random(SEED)
        pool = [line.encode() for line in make_pool(r)]
        mean = sum(map(len, pool)) / len(pool)
        parts, total = [], 0
        while total < size:
            chunk = r.choices(pool, k=int((size - total) / mean) + 64)
            parts.extend(chunk)
            total += sum(map(len, chunk))
        return b"".join(parts)[:size]
    return make


def random_bytes(size):
    r = random.Random(SEED)
    return r.randbytes(size).translate(bytes(b"@\nab"[i % 4] for i in range(256)))


def two_byte_lines(size):
    return (b"@\nx\n" * (size // 4 + 1))[:size]


def one_in_five_annotated(kept_line):
    """Lines drawn from a pool of 4096 that kept_line(r) makes and 1024 annotation lines."""
    return pool_stream(lambda r: [kept_line(r) for _ in range(4096)] +
                       [annotation_line(r) for _ in range(1024)])


# name: (label in the tables, generator)
STREAMS = {
    "source": ('source, no "@" inside', one_in_five_annotated(code_line)),
    "source-at": ('source, "@" inside some', one_in_five_annotated(code_line_with_at)),
    "utf8": ("source, UTF-8 comments", one_in_five_annotated(code_line_utf8)),
    "mail": ('mail, "@" inside most', one_in_five_annotated(mail_line)),
    "compiler": ("compiler-style",
                 pool_stream(lambda r: [code_line(r) + annotation_line(r) for _ in range(4096)])),
    "random": ('random "@", LF, a, b', random_bytes),
    "two-byte": ('two-byte "@"/"x" lines', two_byte_lines),
}
SHAPES = list(STREAMS)

ANNOTATION = re.compile(rb"^@[^\n]*\n?", re.M)


def strip(data):
    """What the tool should write for data."""
    return ANNOTATION.sub(b"", data)


def mean_line(data):
    return len(data) / max(1, data.count(b"\n"))


def name(stream, size):
    return "%s-%d" % (stream, size)


def huge_line(path, size):
    chunk = (b"abcdefghijklmnopqrstuvwxyz0123456789 =+-*/;(){}[]<>,." * 20000)[:MIB]
    with open(path, "wb") as f:
        left = size
        while left > 0:
            piece = chunk[:min(left, MIB)]
            if left <= MIB:
                piece = piece[:-1] + b"\n"
            f.write(piece)
            left -= len(piece)


class Listing:
    def __init__(self, path, size, kept, mean=None):
        self.path, self.size, self.kept, self.mean = path, size, kept, mean


def make_listings(wanted, huge):
    """Writes the listings under bench/.work/listings.

    wanted: (stream, size) pairs. Returns {name: Listing}, with "one-line" and "huge" (a single
    line of huge bytes) besides name(stream, size) for each wanted pair."""
    os.makedirs(LISTINGS, exist_ok=True)
    index_path = os.path.join(LISTINGS, "index.json")
    try:
        with open(index_path) as f:
            index = json.load(f)
        if index.get("version") != [GEN_VERSION, SEED]:
            index = {}
    except (OSError, ValueError):
        index = {}
    files = index.setdefault("files", {})
    index["version"] = [GEN_VERSION, SEED]

    def fresh(n, size):
        e = files.get(n)
        return e and e[1] == size and os.path.exists(e[0]) and os.path.getsize(e[0]) == size

    def write(n, data, mean=None):
        path = os.path.join(LISTINGS, n + ".lst")
        with open(path, "wb") as f:
            f.write(data)
        files[n] = [path, len(data), len(strip(data)), mean]

    for stream in sorted({s for s, _ in wanted}):
        missing = sorted(size for s, size in wanted if s == stream and not fresh(name(s, size), size))
        if not missing:
            continue
        log("making %s listings up to %s" % (stream, human(missing[-1])))
        data = STREAMS[stream][1](missing[-1])
        for size in missing:
            part = bytearray(data[:size])
            part[-1] = ord("\n")
            write(name(stream, size), bytes(part), mean_line(part))
        del data
    one = b"int main(void) { return 0; }\n"
    if not fresh("one-line", len(one)):
        write("one-line", one)
    huge_name = name("huge", huge)  # one file for each size, so that quick and full runs keep theirs
    if not fresh(huge_name, huge):
        log("making a single line of %s" % human(huge))
        path = os.path.join(LISTINGS, huge_name + ".lst")
        huge_line(path, huge)
        files[huge_name] = [path, huge, huge, huge]
    with open(index_path, "w") as f:
        json.dump(index, f)
    res = {k: Listing(*v) for k, v in files.items()}
    res["huge"] = res[huge_name]
    return res


def powers_of_two(largest):
    """1 KiB, 2 KiB, ... up to largest."""
    sizes, s = [], KIB
    while s <= largest:
        sizes.append(s)
        s *= 2
    return sizes

