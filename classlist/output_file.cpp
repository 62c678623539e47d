#include "classlist/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace classlist {
namespace {

Failure WriteFailure(const std::string& path, int error) {
    return Failure::Of(Failure::Kind::CannotWrite, path).withError(error);
}

// The written file's path while a run may still end by a signal: the
// handler removes it, then ends the process as the signal would.
char gTemporary[4096];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (gTemporary[0] != '\0') ::unlink(gTemporary);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void GuardTemporary(const std::string& path) {
    if (path.size() >= sizeof gTemporary) return;  // mkstemp's name would not fit; never so long
    std::memcpy(gTemporary, path.c_str(), path.size() + 1);
    for (const int signal : kCleanupSignals) std::signal(signal, RemoveTemporaryAndDie);
}

void ReleaseTemporary() {
    for (const int signal : kCleanupSignals) std::signal(signal, SIG_DFL);
    gTemporary[0] = '\0';
}

// A new file's mode, as open(2) would give it under the process's umask.
unsigned NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~unsigned(mask);
}

}  // namespace

std::expected<std::unique_ptr<OutputFile>, Failure> OutputFile::Open(
    const std::optional<std::string>& path) {
    std::unique_ptr<OutputFile> file(new OutputFile);
    if (!path) {
        file->fd_ = STDOUT_FILENO;
        return file;
    }
    struct stat seen {};
    if (::stat(path->c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
        if (S_ISDIR(seen.st_mode)) return std::unexpected(WriteFailure(*path, EISDIR));
        file->fd_ = ::open(path->c_str(), O_WRONLY | O_CLOEXEC);
        if (file->fd_ < 0) return std::unexpected(WriteFailure(*path, errno));
        file->ownsFd_ = true;
        return file;
    }
    // A link is followed: the file it names is the one replaced.
    std::error_code ignored;
    const std::filesystem::path target = std::filesystem::is_symlink(*path, ignored)
                                             ? std::filesystem::canonical(*path, ignored)
                                             : std::filesystem::path(*path);
    file->mode_ =
        ::stat(target.c_str(), &seen) == 0 ? unsigned(seen.st_mode & 07777) : NewFileMode();
    if (auto opened = file->openBeside(target.empty() ? *path : target.string()); !opened)
        return std::unexpected(opened.error());
    return file;
}

std::expected<void, Failure> OutputFile::openBeside(const std::string& destination) {
    const std::filesystem::path where(destination);
    const std::filesystem::path directory =
        where.has_parent_path() ? where.parent_path() : std::filesystem::path(".");
    std::string name = ".";
    name += where.filename().string();
    name += ".kestavo-XXXXXX";
    std::string pattern = (directory / name).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return std::unexpected(WriteFailure(destination, errno));
    ownsFd_ = true;
    destination_ = destination;
    temporary_ = pattern;
    GuardTemporary(temporary_);
    return {};
}

OutputFile::~OutputFile() {
    if (ownsFd_) ::close(fd_);
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        ReleaseTemporary();
    }
}

std::expected<void, Failure> OutputFile::commit() {
    if (temporary_.empty()) return {};
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0)
        return std::unexpected(WriteFailure(destination_, errno));
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
        return std::unexpected(WriteFailure(destination_, errno));
    temporary_.clear();
    ReleaseTemporary();
    return {};
}

}  // namespace classlist
