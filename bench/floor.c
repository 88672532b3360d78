/* floor: the system-call floor of quillarn's copy.
 *
 *   floor [-m] OUTSIZE src [list]
 *
 * Makes the read and write requests the tool makes, and nothing else: it
 * opens the listing (default "LISTING", "-" is standard input), creates the
 * source ("-" is standard output), reads the listing with 1024-byte requests
 * until a read returns 0, and writes OUTSIZE bytes in 1024-byte blocks, the
 * rest (1..1024 bytes) at the end. It never looks at a byte: OUTSIZE, the
 * size the source will have, is worked out beforehand by the caller.
 *
 * When the listing's size is known (a regular file), each full block goes
 * out as soon as the tool would have gathered it if the kept bytes were
 * spread evenly over the listing, so reads and writes interleave as in the
 * tool's run. The bytes written are whatever the buffer holds.
 *
 * With -m (the limit), it also moves the bytes it writes as the tool must at
 * the least: after each read, one memcpy of as many of the block's bytes as
 * are due to go out by then, appended to an output buffer of the tool's
 * (eight blocks, its bytes moved back to the start when the room after them
 * runs short), and the writes go out from there. So its requests are the
 * same, and it costs what a copy that looked at no byte would. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { BLOCK = 1024, HELD = 8 * BLOCK };
static char buf[BLOCK];
static char held[HELD]; /* -m: the bytes copied and not yet written, from `from` to `to` */
static size_t from, to;

static int put(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

static void say(const char *s) { (void)!write(1, s, strlen(s)); }

int main(int argc, char **argv) {
    int move = argc > 1 && strcmp(argv[1], "-m") == 0;
    argc -= move;
    argv += move;
    if (argc < 3 || argc > 4) {
        say("usage: floor [-m] OUTSIZE src [list]\n");
        return 2;
    }
    char *end;
    unsigned long long out = strtoull(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0') {
        say("floor: OUTSIZE must be a number of bytes\n");
        return 2;
    }
    const char *src = argv[2], *list = argc == 4 ? argv[3] : "LISTING";

    int in = strcmp(list, "-") == 0 ? 0 : open(list, O_RDONLY);
    if (in < 0) {
        say("floor: cannot read the listing\n");
        return 0;
    }
    int dst = strcmp(src, "-") == 0 ? 1 : open(src, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (dst < 0) {
        say("floor: cannot write the source\n");
        return 0;
    }
    struct stat st;
    unsigned long long insize = 0;
    if (fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        insize = (unsigned long long)st.st_size;

    unsigned long long got = 0, written = 0, copied = 0;
    for (;;) {
        ssize_t r = read(in, buf, BLOCK);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (r == 0) break;
        got += (unsigned long long)r;
        /* full blocks due so far; the last 1..1024 bytes wait for the end */
        unsigned long long due = insize ? (unsigned long long)((long double)got * out / insize)
                                        : written + BLOCK + 1;
        if (move) {
            /* the bytes due by now, at most the block's, and never past OUTSIZE */
            unsigned long long n = (insize ? due : out) - copied;
            if (n > (unsigned long long)r) n = (unsigned long long)r;
            if (n > out - copied) n = out - copied;
            if (to + BLOCK > HELD) {
                memmove(held, held + from, to - from);
                to -= from;
                from = 0;
            }
            memcpy(held + to, buf, (size_t)n);
            to += (size_t)n;
            copied += n;
        }
        while (written + BLOCK < out && written + BLOCK <= due) {
            if (put(dst, move ? held + from : buf, BLOCK) < 0) goto done;
            if (move) from += BLOCK;
            written += BLOCK;
        }
    }
    while (written + BLOCK < out) {
        if (put(dst, buf, BLOCK) < 0) goto done;
        written += BLOCK;
    }
    if (written < out) put(dst, buf, (size_t)(out - written));
done:
    if (in != 0) close(in);
    if (dst != 1) close(dst);
    return 0;
}
