/*
 * Moves whole buffers through system calls that may take only part of them. WriteAll and
 * WriteAllAt drop what was taken from the front of their view and go on with the rest, while
 * ReadAt and WriteAt make one transfer, repeated only when a signal interrupts it. WriteFileInto
 * copies a file to a sink through ReadAt and counts its own position, so it starts at the first
 * byte wherever the descriptor stands.
 */
#include "classlist/output/descriptor_io.h"

#include "classlist/output/byte_sink.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace classlist {
namespace {

#ifdef _WIN32
long long WriteOnce(int fd, const char* bytes, std::size_t size) {
    // _write counts in unsigned and answers in int, so a larger request is cut to INT_MAX and
    // WriteAll's loop sends the rest.
    return ::_write(fd, bytes, unsigned(std::min<std::size_t>(size, INT_MAX)));
}

// The CRT has no pread or pwrite: `transfer` at `offset`, and the
// descriptor's offset put back where it stood (a list's first bytes are
// looked at before it is read).
template <typename Transfer>
long long AtOffset(int fd, long long offset, Transfer transfer) {
    const long long before = ::_lseeki64(fd, 0, SEEK_CUR);
    if (before < 0 || ::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    const long long done = transfer();
    // The seek below may change errno, and the callers' EINTR check needs the transfer's own.
    const int error = errno;
    if (::_lseeki64(fd, before, SEEK_SET) < 0) return -1;
    errno = error;
    return done;
}
#else
long long WriteOnce(int fd, const char* bytes, std::size_t size) {
    return ::write(fd, bytes, size);
}
#endif

}  // namespace

int WriteAll(int fd, std::string_view bytes, SystemWrite write) {
    if (write == nullptr) write = WriteOnce;
    while (!bytes.empty()) {
        const long long wrote = write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return EIO;
        // With 4 of 10 bytes taken, the view keeps the last 6 and the next call starts there.
        bytes.remove_prefix(std::size_t(wrote));
    }
    return 0;
}

long long ReadAt(int fd, char* into, std::size_t size, long long offset) {
    for (;;) {
#ifdef _WIN32
        const long long got = AtOffset(fd, offset, [&] {
            return ::_read(fd, into, unsigned(std::min<std::size_t>(size, INT_MAX)));
        });
#else
        const long long got = ::pread(fd, into, size, off_t(offset));
#endif
        // errno counts only after a negative result: a 0 at the end of the file returns even if an
        // old EINTR is still in errno.
        if (got >= 0 || errno != EINTR) return got;
    }
}

long long WriteAt(int fd, const char* bytes, std::size_t size, long long offset) {
    for (;;) {
#ifdef _WIN32
        const long long wrote = AtOffset(fd, offset, [&] {
            return ::_write(fd, bytes, unsigned(std::min<std::size_t>(size, INT_MAX)));
        });
#else
        const long long wrote = ::pwrite(fd, bytes, size, off_t(offset));
#endif
        if (wrote >= 0 || errno != EINTR) return wrote;
    }
}

int WriteAllAt(int fd, std::string_view bytes, long long offset) {
    while (!bytes.empty()) {
        const long long wrote = WriteAt(fd, bytes.data(), bytes.size(), offset);
        if (wrote < 0) return errno;
        if (wrote == 0) return EIO;
        bytes.remove_prefix(std::size_t(wrote));
        // Offset and view advance together: 10 bytes for offset 100, with 4 taken, go on as 6
        // bytes at 104.
        offset += wrote;
    }
    return 0;
}

int TruncateToEmpty(int fd) {
#ifdef _WIN32
    // _chsize_s returns the error itself, ftruncate -1 with errno.
    return ::_chsize_s(fd, 0);
#else
    return ::ftruncate(fd, 0) == 0 ? 0 : errno;
#endif
}

void CloseDescriptor(int fd) {
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
    // A move onto itself would otherwise close the file and forget it.
    if (this != &other) {
        if (fd_ >= 0) CloseDescriptor(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ScratchFile::~ScratchFile() {
    if (fd_ >= 0) CloseDescriptor(fd_);
}

std::expected<void, Failure> WriteFileInto(int file, ByteSink& sink) {
    // 256 KiB at a time: a 600 KiB file comes as 256, 256 and 88 when reads are full, and a last
    // read of 0 ends the loop.
    std::vector<char> buffer(std::size_t(1) << 18);
    for (long long done = 0;;) {
        const long long got = ReadAt(file, buffer.data(), buffer.size(), done);
        if (got < 0)
            return std::unexpected(Failure::Of(Failure::Kind::CannotWrite).withError(errno));
        if (got == 0) return {};
        if (auto written = sink.write(std::string_view(buffer.data(), std::size_t(got))); !written)
            return written;
        done += got;
    }
}

}  // namespace classlist
