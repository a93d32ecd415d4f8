/* Preloaded into talvo by the end-to-end run: holds one large write half-way
 * until the harness lets it go, so that a signal surely arrives while the
 * write is under way, however fast the disk is.
 *   HOLD_WRITE_NAME  a part of the name of the file whose write is held
 *   HOLD_WRITE_HELD  made once the first half is written and the write waits
 *   HOLD_WRITE_GO    the write goes on once this file exists
 * Only the first write of at least a mebibyte to such a file is held; every
 * other write passes straight through. The rest of the held write follows in
 * pieces with short pauses, so that it is still under way while the program
 * exits and a shell that does not wait for it loses it. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static char name_part[256], held_file[4096], go_file[4096];
static atomic_int state; /* 0: waiting for the write, 1: holding, 2: paced, 3: done */

static void copy_env(const char* name, char* to, size_t size) {
    const char* value = getenv(name);
    if (value && strlen(value) < size) strcpy(to, value);
    unsetenv(name);
}

/* Programs that talvo starts (the web processes, the browser stand-in) are
 * not the harness's business. */
__attribute__((constructor)) static void take_settings(void) {
    copy_env("HOLD_WRITE_NAME", name_part, sizeof name_part);
    copy_env("HOLD_WRITE_HELD", held_file, sizeof held_file);
    copy_env("HOLD_WRITE_GO", go_file, sizeof go_file);
    unsetenv("LD_PRELOAD");
}

static ssize_t raw_write(int fd, const void* bytes, size_t size) { return syscall(SYS_write, fd, bytes, size); }

static void pause_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

static int names_the_file(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return strstr(path, name_part) != NULL;
}

ssize_t write(int fd, const void* bytes, size_t size) {
    enum { piece = 1 << 20 };
    int expected = 0;
    if (size < piece || !name_part[0] || atomic_load(&state) == 3 || !names_the_file(fd))
        return raw_write(fd, bytes, size);
    if (atomic_compare_exchange_strong(&state, &expected, 1)) {
        ssize_t written = raw_write(fd, bytes, size / 2);
        int saved = errno;
        int made = open(held_file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (made >= 0) close(made);
        while (access(go_file, F_OK) != 0) pause_ms(10);
        atomic_store(&state, 2);
        errno = saved;
        return written;
    }
    if (atomic_load(&state) != 2) return raw_write(fd, bytes, size);
    /* The rest of the held write: one piece at a time. */
    pause_ms(20);
    ssize_t written = raw_write(fd, bytes, size < piece ? size : piece);
    if (written > 0 && (size_t)written == size) atomic_store(&state, 3);
    return written;
}
