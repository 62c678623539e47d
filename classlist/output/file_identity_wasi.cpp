// Which file a name or a descriptor stands for, under WASI: its device and
// inode as the host gives them; a name where nothing stands yet, its
// folder's with the name.
#include "classlist/output/file_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace classlist {
namespace {

std::optional<FileIdentity> OfStat(const struct stat& seen, std::string newName = {}) {
    if (!S_ISREG(seen.st_mode) && !S_ISDIR(seen.st_mode)) return std::nullopt;
    FileIdentity identity;
    identity.device = std::uint64_t(seen.st_dev);
    const std::uint64_t inode = std::uint64_t(seen.st_ino);
    std::memcpy(identity.file.data(), &inode, sizeof inode);
    identity.newName = std::move(newName);
    return identity;
}

}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.file == b.file && a.newName == b.newName;
}

std::optional<FileIdentity> IdentityOf(int fd) {
    struct stat seen {};
    if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) return std::nullopt;
    return OfStat(seen);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat seen {};
    if (::stat(path.c_str(), &seen) == 0)
        return S_ISREG(seen.st_mode) ? OfStat(seen) : std::nullopt;
    if (errno != ENOENT) return std::nullopt;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::stat(folder.c_str(), &seen) != 0) return std::nullopt;
    return OfStat(seen, path.substr(slash == std::string::npos ? 0 : slash + 1));
}

}  // namespace classlist
