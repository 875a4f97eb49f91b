// Preloaded (LD_PRELOAD) into a process under test: each fsync of a regular
// file first waits SLOW_FSYNC_SECONDS, so that a whole-process test can
// interrupt the process in the middle of a save, while its temporary file
// exists, instead of hoping to hit a window of a millisecond.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int fsync(int fd) {  // NOLINT(readability-identifier-naming): the C library's name, which this stands in for
    static int (*next)(int);
    if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    struct stat st;
    const char* seconds = getenv("SLOW_FSYNC_SECONDS");
    if (seconds != NULL && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) sleep((unsigned)atoi(seconds));
    return next(fd);
}
