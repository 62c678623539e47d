#include "classlist/output_file.h"

#include "classlist/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <vector>

namespace classlist {
namespace {

constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;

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

// Six random letters and digits for a temporary name.
std::string RandomTag() {
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        const auto seed = std::size_t(std::time(nullptr)) ^ std::size_t(::getpid()) * 2654435761u ^
                          std::size_t(&bytes);
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = (unsigned char)(seed >> (i * 5));
    }
    std::string tag;
    for (const unsigned char byte : bytes) tag += kLetters[byte % (sizeof kLetters - 1)];
    return tag;
}

// ".graded.csv.kestavo-ab12cd", the destination's name cut where it would
// not fit in a name, and never in the middle of a UTF-8 character.
std::string TemporaryName(const std::string& destination) {
    constexpr std::string_view kSuffix = ".kestavo-";
    const std::size_t room = NAME_MAX - 1 - kSuffix.size() - 6;
    std::size_t keep = std::min(destination.size(), room);
    while (keep > 0 && keep < destination.size() &&
           (static_cast<unsigned char>(destination[keep]) & 0xC0) == 0x80)
        --keep;
    std::string name(1, '.');
    name.append(destination, 0, keep);
    name += kSuffix;
    name += RandomTag();
    return name;
}

// A file of the kernel's that has no name: written, then linked in by name.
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

// `fd`'s contents from the start over `destination`'s, which ends where they end.
int CopyOver(int fd, int destination, off_t size) {
    std::vector<char> buffer(1 << 20);
    for (off_t done = 0; done < size;) {
        const ssize_t read = ::pread(fd, buffer.data(), buffer.size(), done);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return read < 0 ? errno : EIO;
        for (ssize_t put = 0; put < read;) {
            const ssize_t wrote =
                ::pwrite(destination, buffer.data() + put, std::size_t(read - put), done + put);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) return errno;
            put += wrote;
        }
        done += read;
    }
    return ::ftruncate(destination, size) == 0 ? 0 : errno;
}

}  // namespace

std::expected<std::unique_ptr<OutputFile>, Failure> OutputFile::Open(
    const std::optional<std::string>& path, bool force) {
    std::unique_ptr<OutputFile> file(new OutputFile);
    if (!path) {
        file->fd_ = STDOUT_FILENO;
        file->path_ = DescriptorPath(STDOUT_FILENO);
        return file;
    }
    file->shown_ = *path;
    auto found = FindDestination(*path);
    if (!found) return std::unexpected(found.error());
    std::expected<void, Failure> opened;
    if (found->kind == Destination::Kind::OwnDescriptor)
        opened = file->openThrough(found->descriptor);
    else
        opened = file->openFile(std::move(*found), force);
    if (!opened) return std::unexpected(opened.error());
    file->path_ = DescriptorPath(file->fd_);
    return file;
}

Failure OutputFile::writeFailure(int error) const {
    return Failure::Of(Failure::Kind::CannotWrite, shown_).withError(error);
}

// The descriptor itself, shared: its offset and O_APPEND hold for our writes.
std::expected<void, Failure> OutputFile::openThrough(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return std::unexpected(writeFailure(EBADF));
    owned_ = UniqueFd(::fcntl(descriptor, F_DUPFD_CLOEXEC, 3));
    if (!owned_) return std::unexpected(writeFailure(errno));
    fd_ = owned_.get();
    return {};
}

std::expected<void, Failure> OutputFile::openFile(Destination found, bool force) {
    directory_ = std::move(found.directory);
    name_ = std::move(found.name);
    existing_ = found.existing;
    const bool kernelLink = found.kind == Destination::Kind::KernelLink;
    if (kernelLink || (existing_ && !S_ISREG(existing_->st_mode))) {
        // A device, a pipe, a socket: written as it is.
        const int nofollow = kernelLink ? 0 : O_NOFOLLOW;
        owned_ = UniqueFd(
            ::openat(directory_.get(), name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | nofollow));
        if (!owned_) return std::unexpected(writeFailure(errno));
        fd_ = owned_.get();
        return {};
    }
    if (existing_ && !force && IsWriteProtected(directory_.get(), name_, *existing_))
        return std::unexpected(Failure::Of(Failure::Kind::WriteProtected, shown_));
    if (existing_ && existing_->st_nlink > 1) {
        way_ = Way::InPlace;
        destination_ =
            UniqueFd(::openat(directory_.get(), name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!destination_) return std::unexpected(writeFailure(errno));
    } else {
        way_ = Way::Replace;
        mode_ = existing_ ? existing_->st_mode & 0777 : NewFileMode();
    }
    return openTemporary();
}

std::expected<void, Failure> OutputFile::openTemporary() {
    owned_ = UniqueFd(OpenUnnamed(directory_.get()));
    for (int tries = 0; !owned_ && NoUnnamedFiles(errno) && tries < 100; ++tries) {
        temporaryName_ = TemporaryName(name_);
        owned_ = UniqueFd(::openat(directory_.get(), temporaryName_.c_str(),
                                   O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (owned_) {
            listed_ = std::make_unique<RemovalOnSignal>(directory_.get(), temporaryName_);
        } else {
            temporaryName_.clear();
            if (errno == EEXIST) errno = EOPNOTSUPP;  // another name, then
        }
    }
    if (!owned_) {
        const int error = errno;
        if (IsDirectorysFault(error))
            return std::unexpected(
                Failure::Of(Failure::Kind::DirectoryNotWritable, DirectoryPath(directory_.get()))
                    .withError(error));
        return std::unexpected(writeFailure(error));
    }
    fd_ = owned_.get();
    return {};
}

OutputFile::~OutputFile() {
    if (!temporaryName_.empty())  // not moved into place, or copied from
        ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
}

std::expected<void, Failure> OutputFile::commit() {
    if (committed_) return {};
    std::expected<void, Failure> done;
    if (way_ == Way::Replace) done = moveIntoPlace();
    if (way_ == Way::InPlace) done = copyOverInPlace();
    if (done) committed_ = true;
    return done;
}

// The owner, the group and the mode the old file had, then the new file
// under the destination's name in one step.
std::expected<void, Failure> OutputFile::moveIntoPlace() {
    if (existing_ && ::fchown(fd_, existing_->st_uid, existing_->st_gid) != 0 &&
        ::fchown(fd_, uid_t(-1), existing_->st_gid) != 0) {
        // Neither owner nor group may be given: the file is the user's, as a new one.
    }
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) return std::unexpected(writeFailure(errno));
    const SignalsHeld held;  // a signal comes before the name or after the move
    const bool unnamed = temporaryName_.empty();
    for (int tries = 0; unnamed && tries < 100; ++tries) {
        temporaryName_ = TemporaryName(name_);
        if (::linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), directory_.get(),
                     temporaryName_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        const int error = errno;
        temporaryName_.clear();
        if (error != EEXIST) return std::unexpected(writeFailure(error));
    }
    if (temporaryName_.empty()) return std::unexpected(writeFailure(EEXIST));
    if (::renameat(directory_.get(), temporaryName_.c_str(), directory_.get(), name_.c_str()) != 0)
        return std::unexpected(writeFailure(errno));  // the destructor removes the temporary
    temporaryName_.clear();
    listed_.reset();
    // The new name on disk too, where the directory can be opened for it.
    const UniqueFd directory(::openat(directory_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory) ::fsync(directory.get());
    return {};
}

// The space reserved first, so that a full disk stops the copy before it
// changes a byte; the set-id bits cleared before the new bytes are there.
std::expected<void, Failure> OutputFile::copyOverInPlace() {
    struct stat written {
    }, now{};
    if (::fstat(fd_, &written) != 0 || ::fstat(destination_.get(), &now) != 0)
        return std::unexpected(writeFailure(errno));
    if (written.st_size > 0 &&
        ::fallocate(destination_.get(), FALLOC_FL_KEEP_SIZE, 0, written.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return std::unexpected(writeFailure(errno));
    if ((now.st_mode & kSetIdBits) != 0 &&
        ::fchmod(destination_.get(), now.st_mode & 07777 & ~kSetIdBits) != 0)
        return std::unexpected(writeFailure(errno));
    const SignalsHeld held;
    if (const int error = CopyOver(fd_, destination_.get(), written.st_size); error != 0)
        return std::unexpected(writeFailure(error));
    if (::fsync(destination_.get()) != 0) return std::unexpected(writeFailure(errno));
    return {};
}

bool IsSameFile(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && S_ISREG(open.st_mode) &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace classlist
