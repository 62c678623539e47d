#pragma once

// A file holding given bytes, in memory where the system has such files,
// for the tests of readers and writers.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <filesystem>
#include <random>
#else
#include <sys/mman.h>
#endif

#include <string>
#include <string_view>

namespace classlist {

#ifdef _WIN32
// A temporary file that the system removes when it is closed.
inline int TemporaryFile() {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kestavo-csv-" + std::to_string(std::random_device()()));
    return ::_wopen(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY,
                    _S_IREAD | _S_IWRITE);
}
#else
inline int TemporaryFile() {
    return ::memfd_create("csv", MFD_CLOEXEC);
}
#endif

// A file holding the given bytes, read from its start.
class MemoryFile {
  public:
    explicit MemoryFile(std::string_view bytes) : fd_(TemporaryFile()) {
        EXPECT_GE(fd_, 0);
        for (std::string_view rest = bytes; !rest.empty();) {
            const ssize_t wrote = ::write(fd_, rest.data(), rest.size());
            EXPECT_GT(wrote, 0);
            rest.remove_prefix(std::size_t(wrote));
        }
        ::lseek(fd_, 0, SEEK_SET);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int fd() const { return fd_; }
    std::string all() const {
        std::string bytes(std::size_t(::lseek(fd_, 0, SEEK_END)), '\0');
        ::lseek(fd_, 0, SEEK_SET);
        EXPECT_EQ(::read(fd_, bytes.data(), unsigned(bytes.size())), ssize_t(bytes.size()));
        return bytes;
    }

  private:
    int fd_;
};

}  // namespace classlist
