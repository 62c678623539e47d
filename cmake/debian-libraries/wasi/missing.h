/* What WASI lacks and libzip calls, on paths the page's library never
   takes (it reads and writes archives through sources of its own): each
   fails with ENOSYS (missing.c). */
#include <sys/types.h>

int kestavo_no_dup(int fd);
int kestavo_no_chmod(const char* path, mode_t mode);
#define dup kestavo_no_dup
#define chmod kestavo_no_chmod
