#include "classlist/output/file_identity.h"

#include "classlist/output/destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace classlist {
namespace {

// Regular files and pipes hold what one run reads or writes; a terminal or
// a device is read and written by design (standard input and output on
// one terminal).
bool HoldsData(const struct stat& seen) {
    return S_ISREG(seen.st_mode) || S_ISFIFO(seen.st_mode);
}

FileIdentity Standing(const struct stat& seen) {
    FileIdentity identity;
    identity.device = std::uint64_t(seen.st_dev);
    const std::uint64_t inode = std::uint64_t(seen.st_ino);
    std::memcpy(identity.file.data(), &inode, sizeof inode);
    return identity;
}

std::optional<FileIdentity> OfStat(const struct stat& seen) {
    if (!HoldsData(seen)) return std::nullopt;
    return Standing(seen);
}

}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.file == b.file && a.newName == b.newName;
}

std::optional<FileIdentity> IdentityOf(int fd) {
    struct stat seen {};
    if (::fstat(fd, &seen) != 0) return std::nullopt;
    return OfStat(seen);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat seen {};
    if (::stat(path.c_str(), &seen) == 0) return OfStat(seen);
    if (errno != ENOENT) return std::nullopt;
    // Nothing there yet: the directory the name would be made in.
    auto found = FindDestination(path);
    if (!found || found->kind != Destination::Kind::Name || found->existing) return std::nullopt;
    struct stat directory {};
    if (::fstat(found->directory.get(), &directory) != 0) return std::nullopt;
    FileIdentity identity = Standing(directory);
    identity.newName = found->name;
    return identity;
}

}  // namespace classlist
