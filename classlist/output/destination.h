#pragma once

// Where an output path leads. The path is followed one name at a time, as
// the kernel follows it, so that the directory that will hold the file is
// known, and with the kernel's rule for links in shared directories
// applied whatever the system's setting (fs.protected_symlinks): a link in
// a sticky world-writable directory, such as /tmp, is followed only if it
// belongs to the user or to the directory's owner.

#include "classlist/failure.h"

#include <sys/stat.h>

#include <expected>
#include <optional>
#include <string>

namespace classlist {

// A descriptor, closed with its owner.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();
    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

struct Destination {
    enum class Kind {
        OwnDescriptor,  // /dev/stdout, /dev/fd/N, /proc/self/fd/N: a descriptor of this process
        KernelLink,     // another link of /proc, which only the kernel can follow
        Name,           // a name in a directory: a file that stands there, or none yet
    };
    Kind kind = Kind::Name;
    int descriptor = -1;  // of OwnDescriptor
    UniqueFd directory;   // of KernelLink and Name: the directory of `name`
    std::string name;
    std::optional<struct stat> existing;  // of Name: what stands there, never a link
};

// `path` followed to its last name; a failure names `path`.
std::expected<Destination, Failure> FindDestination(const std::string& path);

// A directory's path for messages, as the system names it.
std::string DirectoryPath(int directory);

}  // namespace classlist
