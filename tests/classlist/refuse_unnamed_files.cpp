// Loaded before the C library (LD_PRELOAD) into kestavo-grade, it makes
// every directory refuse unnamed files (O_TMPFILE), as some file systems
// do, so that the tests see the named temporary file that stands in then.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

int Refuse(int directory, const char* path, int flags, mode_t mode, const char* real) {
    if ((flags & __O_TMPFILE) == __O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const auto next = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, real));
    return next(directory, path, flags, mode);
}

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | __O_TMPFILE)) != 0 ? mode_t(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Refuse(directory, path, flags, mode, "openat");
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Refuse(directory, path, flags, mode, "openat64");
}
