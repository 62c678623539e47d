#pragma once

// Where the graded list goes: standard output, or the file of a path,
// replaced only when whole.

#include "classlist/failure.h"
#ifndef _WIN32
#include "classlist/output_destination.h"
#endif

#include <sys/types.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace classlist {

class RemovalOnSignal;

// Standard output, or the file of a path:
// - a path that names one of the process's descriptors (/dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written through that
//   descriptor, as `>>` or a shell's redirection left it; so is a device, a
//   pipe or a socket that the path names;
// - a regular file, or a name where none stands yet, is written into an
//   unnamed file in the destination's directory (a named hidden one where
//   the file system has no unnamed files), which commit() moves into place
//   whole; until then the destination is as it was, and the written file
//   is gone if the run ends otherwise, by a signal too (SIGKILL included,
//   for an unnamed file). A file that stands there keeps its permissions
//   and, where the user may give it, its owner and group; set-user-ID and
//   set-group-ID bits are never carried over. A file with more than one
//   link is written over in place by commit(), so that every link sees the
//   new list.
// On Windows the file being written is a hidden one beside the destination
// that the system removes when the program ends without commit(), however
// it ends; commit() renames it over the destination through its handle. A
// destination that another program holds open is refused by name, and
// stays as it was.
class OutputFile {
  public:
    // `force`: replace a file that the user may not write all the same.
    static std::expected<std::unique_ptr<OutputFile>, Failure> Open(
        const std::optional<std::string>& path, bool force = false);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where writers write.
    int fd() const { return fd_; }
    // A name that opens what fd() writes, for a writer that takes a file
    // name: "/proc/self/fd/N". Opening it anew truncates what it opens if
    // the writer asks so, which for a descriptor written through (such as
    // standard output sent to a file) is the file behind it: such writers
    // write through fd() where writtenThrough(). On Windows: the hidden
    // file's own name, which no one else can open while it is marked for
    // removal, so a writer there writes through fd().
    const std::string& path() const { return path_; }
    bool writtenThrough() const { return way_ == Way::Through; }

    // The written file in place of the destination. Call it once every
    // write has succeeded; a failure leaves the destination as it was.
    std::expected<void, Failure> commit();

  private:
    enum class Way {
        Through,  // written directly
        Replace,  // a new file moved over the destination's name
        InPlace,  // copied over the destination itself, for its other links
    };

    OutputFile() = default;
    Failure writeFailure(int error) const;

    Way way_ = Way::Through;
    int fd_ = -1;
    std::string path_;
    std::string shown_;  // the path as the user gave it, for messages
    bool committed_ = false;
#ifdef _WIN32
    struct Beside;  // the hidden file and the destination's name
    std::unique_ptr<Beside> beside_;
#else
    std::expected<void, Failure> openThrough(int descriptor);
    std::expected<void, Failure> openFile(Destination found, bool force);
    std::expected<void, Failure> openTemporary();
    std::expected<void, Failure> moveIntoPlace();
    std::expected<void, Failure> copyOverInPlace();

    UniqueFd owned_;  // fd_ where it is the program's own
    UniqueFd directory_;
    std::string name_;                         // the destination's name in directory_
    std::string temporaryName_;                // a named temporary file's; empty: unnamed
    std::unique_ptr<RemovalOnSignal> listed_;  // the named temporary file, on the list
    UniqueFd destination_;                     // InPlace: the destination, open for writing
    std::optional<struct stat> existing_;
    mode_t mode_ = 0;
#endif
};

// Whether `path` names the regular file open as `fd`, by any path: the same
// device and inode, or on Windows the same volume and file index.
bool IsSameFile(int fd, const std::string& path);

}  // namespace classlist
