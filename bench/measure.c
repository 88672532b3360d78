/* measure: run one command and report its wall time, CPU time and peak
 * resident size, measured from outside.
 *
 *   measure [-i IN] [-o OUT] [-t SEC] [-e NAME=VALUE]... -- PROG ARG...
 *
 * -i IN   standard input of the command (default /dev/null)
 * -o OUT  standard output of the command: OUT is removed first and created
 *         anew, so each run writes a fresh file (default /dev/null)
 * -e      set an environment variable for the command
 * -t SEC  give up after SEC seconds: the command is killed and reported with
 *         status 124 and the peak resident size it had reached (the larger of
 *         its VmHWM just before the kill, where that can be read, and what
 *         wait4 reports)
 *
 * Prints one line on standard output:
 *   wall_ns user_us sys_us maxrss_kib exit_status
 *
 * This program is linked statically and keeps almost no memory of its own,
 * because Linux reports as the peak resident size of a child at least what
 * the parent's copy held at the moment of exec. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t expired;
static void on_alarm(int sig) { (void)sig; expired = 1; }

/* VmHWM of a running process in KiB, 0 when it cannot be read. */
static long peak_of(pid_t pid) {
    char path[64], buf[4096];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    char *p = strstr(buf, "VmHWM:");
    return p ? strtol(p + 6, NULL, 10) : 0;
}

static void die(const char *what, const char *arg) {
    fprintf(stderr, "measure: %s %s: %s\n", what, arg ? arg : "", strerror(errno));
    exit(127);
}

int main(int argc, char **argv) {
    const char *in = "/dev/null", *out = "/dev/null";
    unsigned limit = 0;
    int i = 1;
    for (; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0) { i++; break; }
        if (i + 1 >= argc) { fprintf(stderr, "measure: missing value for %s\n", argv[i]); return 127; }
        if (strcmp(argv[i], "-i") == 0) in = argv[++i];
        else if (strcmp(argv[i], "-o") == 0) out = argv[++i];
        else if (strcmp(argv[i], "-t") == 0) limit = (unsigned)strtoul(argv[++i], NULL, 10);
        else if (strcmp(argv[i], "-e") == 0) { if (putenv(argv[++i]) != 0) die("putenv", argv[i]); }
        else { fprintf(stderr, "measure: unknown option %s\n", argv[i]); return 127; }
    }
    if (i >= argc) {
        fprintf(stderr, "usage: measure [-i IN] [-o OUT] [-t SEC] [-e NAME=VALUE]... -- PROG ARG...\n");
        return 127;
    }

    int ifd = open(in, O_RDONLY | O_CLOEXEC);
    if (ifd < 0) die("cannot open", in);
    int ofd;
    if (strcmp(out, "/dev/null") == 0) {
        ofd = open(out, O_WRONLY | O_CLOEXEC);
    } else {
        if (unlink(out) != 0 && errno != ENOENT) die("cannot remove", out);
        ofd = open(out, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (ofd < 0) die("cannot create", out);

    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid < 0) die("fork", NULL);
    if (pid == 0) {
        if (dup2(ifd, 0) < 0 || dup2(ofd, 1) < 0) _exit(127);
        execvp(argv[i], argv + i);
        fprintf(stderr, "measure: cannot run %s: %s\n", argv[i], strerror(errno));
        _exit(127);
    }
    if (limit) {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_alarm; /* no SA_RESTART: wait4 returns EINTR */
        sigaction(SIGALRM, &sa, NULL);
        alarm(limit);
    }
    int status;
    struct rusage ru;
    long seen = 0;
    int killed = 0;
    while (wait4(pid, &status, 0, &ru) < 0) {
        if (errno != EINTR) die("wait4", NULL);
        if (expired && !killed) {
            seen = peak_of(pid);
            killed = kill(pid, SIGKILL) == 0;
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    /* A command that ended by itself before the kill keeps its own status. */
    if (killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        if (seen > ru.ru_maxrss) ru.ru_maxrss = seen;
        status = 124 << 8; /* reported as exit status 124 */
    }

    long long wall = (long long)(t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
    long long user = (long long)ru.ru_utime.tv_sec * 1000000LL + ru.ru_utime.tv_usec;
    long long sys = (long long)ru.ru_stime.tv_sec * 1000000LL + ru.ru_stime.tv_usec;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%lld %lld %lld %ld %d\n", wall, user, sys, ru.ru_maxrss, code);
    return 0;
}
