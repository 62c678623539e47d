#include "classlist/output/output_file.h"

#include "classlist/output/descriptor_io.h"
#include "classlist/output/destination.h"
#include "classlist/output/temporary_name.h"
#include "classlist/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>

namespace classlist {
namespace {

std::string DescriptorPath(int fd) {
    char number[16];
    return "/proc/self/fd/" + std::string(number, std::to_chars(number, number + 16, fd).ptr);
}

// A new file's mode, as open(2) would give it under the process's umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// As a shell's `>` refuses: a file the user may not write. Root may write
// anything, so for root a file that nobody may write is protected.
bool IsWriteProtected(int directory, const std::string& name, const struct stat& file) {
    if (::geteuid() == 0) return (file.st_mode & 0222) == 0;
    return ::faccessat(directory, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Errors of creating a file that are the directory's, not the file's.
bool IsDirectorysFault(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

TagBytes RandomBytes() {
    TagBytes bytes{};
    if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) != ssize_t(bytes.size())) {
        const auto seed = std::size_t(std::time(nullptr)) ^ std::size_t(::getpid()) * 2654435761u ^
                          std::size_t(&bytes) ^ std::size_t(std::clock());
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(seed >> (i * 5));
    }
    return bytes;
}

std::string TemporaryNameFor(const std::string& destination, const std::string& tag) {
    return TemporaryName(destination, tag, NAME_MAX);
}

// A file of the kernel's that has no name: written, then linked in by name
// where it is to stay.
int OpenUnnamed(int directory) {
    const int fd = ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    // It is linked in through /proc at the end; without /proc it never could be.
    struct stat seen {};
    if (::stat(DescriptorPath(fd).c_str(), &seen) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// Errors that say the file system (or the kernel) has no unnamed files.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A new file in `directory` under a free hidden name, which `made` gets:
// the descriptor, or -1 with errno set.
int OpenNamed(int directory, const std::string& destination, std::string& made) {
    int fd = -1;
    int error = 0;
    TryTags(RandomBytes, [&](const std::string& tag) {
        const std::string name = TemporaryNameFor(destination, tag);
        fd = ::openat(directory, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        error = errno;
        if (fd >= 0) made = name;
        return fd >= 0 ? NameTry::Made : error == EEXIST ? NameTry::Taken : NameTry::Failed;
    });
    errno = fd >= 0 ? 0 : error == 0 ? EEXIST : error;
    return fd;
}

// The system's temporary directory, for a scratch file of an output
// written through (a pipe has no directory to be beside).
std::string SystemTemporaryDirectory() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The owner and group the old file had, where the user may give them;
// where neither may be given the new file stays the user's own, as any
// file the user makes.
void KeepOwner(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
    [[maybe_unused]] const int groupOnly = ::fchown(fd, uid_t(-1), old.st_gid);
}

}  // namespace

struct OutputFile::Place {
    enum class Way {
        Through,  // written directly
        Replace,  // a new file renamed over the destination's name
    };
    Way way = Way::Through;
    UniqueFd owned;                           // the written file, where it is the program's own
    UniqueFd directory;                       // Replace: the destination's directory
    std::string name;                         // Replace: the destination's name in `directory`
    std::string temporaryName;                // a named temporary file's; empty: unnamed
    std::unique_ptr<RemovalOnSignal> listed;  // the named temporary file, on the list
    std::optional<struct stat> existing;
    mode_t mode = 0;

    ~Place() {
        if (!temporaryName.empty()) ::unlinkat(directory.get(), temporaryName.c_str(), 0);
    }
    std::expected<void, int> openThrough(int descriptor);
    std::expected<void, int> openDevice(bool kernelLink);
    std::expected<void, Failure> openTemporary(const std::string& shown);
    std::expected<void, int> moveIntoPlace();
};

OutputFile::OutputFile() : place_(std::make_unique<Place>()) {}

OutputFile::~OutputFile() = default;

// The descriptor itself, shared: its offset and O_APPEND hold for our writes.
std::expected<void, int> OutputFile::Place::openThrough(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return std::unexpected(EBADF);
    owned = UniqueFd(::fcntl(descriptor, F_DUPFD_CLOEXEC, 3));
    if (!owned) return std::unexpected(errno);
    return {};
}

// A device, a pipe, a socket: written as it is.
std::expected<void, int> OutputFile::Place::openDevice(bool kernelLink) {
    const int nofollow = kernelLink ? 0 : O_NOFOLLOW;
    owned = UniqueFd(
        ::openat(directory.get(), name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | nofollow));
    if (!owned) return std::unexpected(errno);
    return {};
}

std::expected<void, Failure> OutputFile::Place::openTemporary(const std::string& shown) {
    owned = UniqueFd(OpenUnnamed(directory.get()));
    if (!owned && NoUnnamedFiles(errno)) {
        owned = UniqueFd(OpenNamed(directory.get(), name, temporaryName));
        if (owned) listed = std::make_unique<RemovalOnSignal>(directory.get(), temporaryName);
    }
    if (owned) return {};
    const int error = errno;
    if (IsDirectorysFault(error))
        return std::unexpected(
            Failure::Of(Failure::Kind::DirectoryNotWritable, DirectoryPath(directory.get()))
                .withError(error));
    return std::unexpected(Failure::Of(Failure::Kind::CannotWrite, shown).withError(error));
}

std::expected<std::unique_ptr<OutputFile>, Failure> OutputFile::Open(
    const std::optional<std::string>& path, bool force) {
    std::unique_ptr<OutputFile> file(new OutputFile);
    Place& place = *file->place_;
    if (!path) {
        file->fd_ = STDOUT_FILENO;
        return file;
    }
    file->shown_ = *path;
    auto found = FindDestination(*path);
    if (!found) return std::unexpected(found.error());
    if (found->kind == Destination::Kind::OwnDescriptor) {
        if (auto opened = place.openThrough(found->descriptor); !opened)
            return std::unexpected(file->writeFailure(opened.error()));
        file->fd_ = place.owned.get();
        return file;
    }
    place.directory = std::move(found->directory);
    place.name = std::move(found->name);
    place.existing = found->existing;
    const bool kernelLink = found->kind == Destination::Kind::KernelLink;
    if (kernelLink || (place.existing && !S_ISREG(place.existing->st_mode))) {
        if (auto opened = place.openDevice(kernelLink); !opened)
            return std::unexpected(file->writeFailure(opened.error()));
        file->fd_ = place.owned.get();
        return file;
    }
    if (place.existing && !force &&
        IsWriteProtected(place.directory.get(), place.name, *place.existing))
        return std::unexpected(Failure::Of(Failure::Kind::WriteProtected, *path));
    place.way = Place::Way::Replace;
    place.mode = place.existing ? place.existing->st_mode & 0777 : NewFileMode();
    if (place.existing && place.existing->st_nlink > 1)
        file->otherNames_ = std::size_t(place.existing->st_nlink - 1);
    if (auto opened = place.openTemporary(*path); !opened) return std::unexpected(opened.error());
    file->fd_ = place.owned.get();
    return file;
}

std::expected<ScratchFile, Failure> OutputFile::scratch() {
    UniqueFd system;
    int directory = place_->directory.get();
    if (place_->way == Place::Way::Through) {
        const std::string where = SystemTemporaryDirectory();
        system = UniqueFd(::open(where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!system)
            return std::unexpected(Failure::Of(Failure::Kind::CannotWrite, where).withError(errno));
        directory = system.get();
    }
    int fd = OpenUnnamed(directory);
    if (fd < 0 && NoUnnamedFiles(errno)) {
        // Named only until the name is gone again, a moment later.
        std::string name;
        fd = OpenNamed(directory, ".kestavo-scratch", name);
        if (fd >= 0) ::unlinkat(directory, name.c_str(), 0);
    }
    if (fd < 0)
        return std::unexpected(
            Failure::Of(Failure::Kind::CannotWrite, DirectoryPath(directory)).withError(errno));
    return ScratchFile(fd);
}

std::string OutputFile::scratchDirectory() const {
    if (place_->way == Place::Way::Through) return SystemTemporaryDirectory();
    return DirectoryPath(place_->directory.get());
}

std::expected<void, Failure> OutputFile::commit() {
    if (committed_ || place_->way == Place::Way::Through) {
        committed_ = true;
        return {};
    }
    if (failed_) return std::unexpected(*failed_);
    if (auto moved = place_->moveIntoPlace(); !moved)
        return std::unexpected(writeFailure(moved.error()));
    committed_ = true;
    return {};
}

// The owner, the group and the mode the old file had, the bytes on disk,
// then the new file under the destination's name in one step.
std::expected<void, int> OutputFile::Place::moveIntoPlace() {
    const int fd = owned.get();
    if (existing) KeepOwner(fd, *existing);
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return std::unexpected(errno);
    const SignalsHeld held;  // a signal comes before the name or after the move
    if (temporaryName.empty()) {
        int error = 0;
        TryTags(RandomBytes, [&](const std::string& tag) {
            const std::string candidate = TemporaryNameFor(name, tag);
            if (::linkat(AT_FDCWD, DescriptorPath(fd).c_str(), directory.get(), candidate.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                temporaryName = candidate;
                return NameTry::Made;
            }
            error = errno;
            return error == EEXIST ? NameTry::Taken : NameTry::Failed;
        });
        if (temporaryName.empty()) return std::unexpected(error == 0 ? EEXIST : error);
    }
    if (::renameat(directory.get(), temporaryName.c_str(), directory.get(), name.c_str()) != 0)
        return std::unexpected(errno);  // the destructor removes the temporary file
    temporaryName.clear();
    listed.reset();
    // The new name on disk too, where the directory can be opened for it.
    const UniqueFd opened(::openat(directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened) ::fsync(opened.get());
    return {};
}

}  // namespace classlist
