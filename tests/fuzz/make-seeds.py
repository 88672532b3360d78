#!/usr/bin/env python3
"""Writes the fuzz seeds whose reads leave old bytes in the listing's buffer past a short block:
`tests/fuzz/make-seeds.py` writes them to tests/fuzz/corpus/stale-*. A full block, of "\\n@"
pairs or of random bytes, is followed by short reads, which overwrite only the front of the
buffer; a copy that looked at a byte past the block it was given would find a line feed, an "@",
or both, where the listing has none. The seeds are written the same way each time.

The input's layout is FuzzStripListing.cpp's: two option bytes, a count of read steps and two
bytes for each, a count of write steps and two bytes for each, then the listing."""

import os
import random

BLOCK = 1024
# libFuzzer cuts every input it loads to .ci/fuzz's -max_len.
MAX_LEN = 4096

STANDARD_INPUT, STANDARD_OUTPUT, SOURCE_EXISTS = 1, 2, 4


def read_step(count):
    """The read step that returns `count` bytes (of a request for 1024): kind 6 for a full block,
    kind 3 for 1 to 16 bytes and kind 5 for 1 + 4 s bytes."""
    if count == BLOCK:
        return bytes([6, 0])
    if 1 <= count <= 16:
        return bytes([3, count - 1])
    assert count % 4 == 1 and count <= 1021, count
    return bytes([5, (count - 1) // 4])


def short_write(count):
    """The write step that stores at most `count` bytes, 1 to 16."""
    return bytes([3, count - 1])


def seed(options, pieces, tail=b"", writes=()):
    """An input whose listing is `pieces` (each read by one step that returns it whole) and then
    `tail`, read 1024 bytes at a time once the steps are used up."""
    assert len(pieces) < 64 and len(writes) < 16
    steps = b"".join(read_step(len(piece)) for piece in pieces)
    data = (bytes([options, 0, len(pieces)]) + steps + bytes([len(writes)]) + b"".join(writes)
            + b"".join(pieces) + tail)
    assert len(data) <= MAX_LEN, len(data)
    return data


# Short reads of every size from 1 to 16 bytes, and some of the longer ones the input can ask for.
SHORT = list(range(1, 17)) + [33, 61, 97, 129, 253]


def kept_text(rng, size):
    """`size` bytes of lines that are all kept, but for an annotation line now and then, with
    line feeds at varied places, so that short blocks end inside lines and right after them."""
    text = bytearray()
    while len(text) < size:
        text += b"@note\n" if rng.randrange(6) == 0 else b"k" * rng.randrange(12) + b"\n"
    return bytes(text[:size])


def after_full_blocks(rng, blocks, sizes, text):
    """Each of `blocks` as one full read, then the short reads of `sizes`, whose bytes `text`
    makes."""
    pieces = []
    for block in blocks:
        assert len(block) == BLOCK
        pieces.append(block)
        pieces += [text(rng, size) for size in rng.sample(sizes, len(sizes))]
    return pieces


def random_bytes(rng, size):
    return bytes(rng.choice(b"\n\n\n@@@ab\r\0\xff") for _ in range(size))


def main():
    rng = random.Random(20261219)
    # "\n@" pairs end a full block in an annotation line, "@\n" pairs at a line start; a short
    # block of an even size then has an old line feed right after it, of an odd size an "@".
    pairs = [b"\n@" * (BLOCK // 2), b"@\n" * (BLOCK // 2), b"\n@" * (BLOCK // 2)]
    sizes = list(range(1, 17)) + [33, 61]
    seeds = {
        "stale-line-feed-at-pairs-past-short-blocks":
            seed(0, after_full_blocks(rng, pairs, sizes, kept_text), tail=b"kk\nk" * 40),
        "stale-line-feed-at-pairs-past-short-blocks-standard-streams":
            seed(STANDARD_INPUT | STANDARD_OUTPUT,
                 after_full_blocks(rng, pairs[:2], SHORT, kept_text),
                 writes=[short_write(n) for n in (5, 16, 1, 9)]),
    }
    # Random bytes before and after: the old bytes past a short block are as random as its own.
    for name, options in [("stale-random-bytes-past-short-blocks", SOURCE_EXISTS),
                          ("stale-random-bytes-past-short-blocks-standard-streams",
                           STANDARD_INPUT | STANDARD_OUTPUT)]:
        blocks = [random_bytes(rng, BLOCK) for _ in range(3)]
        seeds[name] = seed(options, after_full_blocks(rng, blocks, sizes, random_bytes),
                           tail=random_bytes(rng, 200))
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for name, data in seeds.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
