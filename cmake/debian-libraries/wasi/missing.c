/*
 * Fails dup and chmod calls the POSIX way: -1, reason in errno.
 */
#include "missing.h"

#include <errno.h>

int kestavo_no_dup(int fd) {
    (void)fd;
    errno = ENOSYS;
    return -1;
}

int kestavo_no_chmod(const char* path, mode_t mode) {
    (void)path;
    (void)mode;
    errno = ENOSYS;
    return -1;
}
