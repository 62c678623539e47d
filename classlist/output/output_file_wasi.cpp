// The output file under WASI (the page's library): no /proc, no unnamed
// files, no signals, no owners. A regular file, or a name where none
// stands yet, is written into a hidden file beside it, which commit()
// renames over the destination; however the run ends otherwise, the
// hidden file is removed when the OutputFile goes. Anything else the path
// names (a device, a pipe) is written through. Scratch files are made in
// the same folder and their names removed at once.
#include "classlist/output/output_file.h"

#include "classlist/output/descriptor_io.h"
#include "classlist/output/temporary_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace classlist {
namespace {

TagBytes RandomBytes() {
    static unsigned calls = 0;
    TagBytes bytes{};
    if (::getentropy(bytes.data(), bytes.size()) != 0)
        for (unsigned char& byte : bytes) byte = (unsigned char)(++calls * 2654435761u >> 9);
    return bytes;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new file in `directory` under a free hidden name made of `name`: the
// descriptor, or -1 with errno set; `made` gets the whole path.
int OpenBeside(const std::string& directory, const std::string& name, std::string& made) {
    int fd = -1;
    int error = 0;
    TryTags(RandomBytes, [&](const std::string& tag) {
        const std::string path = directory + TemporaryName(name, tag, NAME_MAX);
        fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        error = errno;
        if (fd >= 0) made = path;
        return fd >= 0 ? NameTry::Made : error == EEXIST ? NameTry::Taken : NameTry::Failed;
    });
    errno = fd >= 0 ? 0 : error == 0 ? EEXIST : error;
    return fd;
}

}  // namespace

struct OutputFile::Place {
    bool through = true;  // written directly, not replaced
    bool ownsFd = false;
    std::string directory;  // the destination's, "" for the current one
    std::string destination;
    std::string temporary;  // the hidden file, until it is in place
};

OutputFile::OutputFile() : place_(std::make_unique<Place>()) {}

OutputFile::~OutputFile() {
    if (!place_->temporary.empty()) ::unlink(place_->temporary.c_str());
    if (fd_ >= 0 && place_->ownsFd) CloseDescriptor(fd_);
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
    struct stat seen {};
    const bool exists = ::stat(path->c_str(), &seen) == 0;
    if (exists && S_ISDIR(seen.st_mode)) return std::unexpected(file->writeFailure(EISDIR));
    if (exists && !S_ISREG(seen.st_mode)) {
        file->fd_ = ::open(path->c_str(), O_WRONLY);
        if (file->fd_ < 0) return std::unexpected(file->writeFailure(errno));
        place.ownsFd = true;
        return file;
    }
    if (exists && (seen.st_mode & 0222) == 0 && !force)
        return std::unexpected(Failure::Of(Failure::Kind::WriteProtected, *path));
    place.directory = DirectoryOf(*path);
    place.destination = *path;
    file->fd_ = OpenBeside(place.directory, path->substr(place.directory.size()), place.temporary);
    if (file->fd_ < 0) return std::unexpected(file->writeFailure(errno));
    place.ownsFd = true;
    place.through = false;
    return file;
}

std::string OutputFile::scratchDirectory() const {
    if (!place_->through) return place_->directory.empty() ? "." : place_->directory;
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

std::expected<ScratchFile, Failure> OutputFile::scratch() {
    std::string directory = scratchDirectory();
    if (directory.back() != '/') directory += '/';
    std::string made;
    const int fd = OpenBeside(directory, "kestavo-scratch", made);
    if (fd < 0)
        return std::unexpected(Failure::Of(Failure::Kind::CannotWrite, directory).withError(errno));
    ::unlink(made.c_str());
    return ScratchFile(fd);
}

std::expected<void, Failure> OutputFile::commit() {
    if (committed_ || place_->through) {
        committed_ = true;
        return {};
    }
    if (failed_) return std::unexpected(*failed_);
    if (::fsync(fd_) != 0 && errno != ENOTSUP && errno != EINVAL)
        return std::unexpected(writeFailure(errno));
    if (::rename(place_->temporary.c_str(), place_->destination.c_str()) != 0)
        return std::unexpected(writeFailure(errno));
    place_->temporary.clear();
    committed_ = true;
    return {};
}

}  // namespace classlist
