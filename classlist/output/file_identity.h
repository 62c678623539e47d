#pragma once

// Which file a name or a descriptor stands for, so that two names of one
// file (a link, "./x", "/dev/fd/3") are told from two files before a run
// writes anything.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace classlist {

struct FileIdentity {
    // A file that stands: its device and inode (on Windows its volume and
    // file index). A name where none stands yet: its directory's, with
    // the name itself, which the run would make there.
    std::uint64_t device = 0;
    std::array<unsigned char, 16> file{};
    std::string newName;  // empty for a file that stands
};

// Whether two identities are one file. On Windows an unknown volume (0,
// which wine gives a handle inherited from a Unix descriptor) matches any,
// and new names compare without case, as the file system does: a doubt
// refuses a run rather than have it write over what it reads.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The file open as `fd`; none for what is no file to lose (a terminal, a
// device such as /dev/null, a socket) and for a descriptor that is not open.
std::optional<FileIdentity> IdentityOf(int fd);

// The file a path names, followed as the system opens it; for a name that
// does not stand yet, its directory and the name. None as for IdentityOf,
// and where the path leads nowhere that could be written.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace classlist
