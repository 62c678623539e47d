#include "classlist/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace classlist {
namespace {

bool IsClosed(int fd) {
    return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

}  // namespace

bool StandardOutputClosed() {
    return IsClosed(STDOUT_FILENO);
}

bool OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (!IsClosed(fd)) continue;
        // The lowest free number: this one, as the ones below are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return false;
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return true;
}

}  // namespace classlist
