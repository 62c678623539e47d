/*
 * Walks an output path over directory descriptors instead of handing the whole string to the
 * kernel. FindDestination keeps the directory reached so far and a queue of names still to go;
 * each round takes the front name, and steps into it, puts a link's target at the front of the
 * queue, or ends with a Destination. Because the result holds its directory open, it stays tied to
 * that directory even if the path to it is renamed. Failures name the path as the caller gave it,
 * not the link target where the walk stopped.
 */
#include "classlist/output/destination.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <deque>
#include <string_view>

namespace classlist {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        // release() leaves -1 in `other`, so its destructor does not close the descriptor now held
        // here.
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

Failure Refused(const std::string& path, int error) {
    return Failure::Of(Failure::Kind::CannotWrite, path).withError(error);
}

std::string Decimal(long value) {
    // A 64-bit long takes at most 20 characters with its sign, so to_chars cannot run out of room.
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The names of a path, in order; "." left out, as it changes nothing.
void PutNamesFirst(std::string_view path, std::deque<std::string>& names) {
    std::deque<std::string> found;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        // Empty names come from a leading or doubled slash. ".." is kept, as its meaning depends
        // on the directory the walk has reached.
        if (!name.empty() && name != ".") found.emplace_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // Inserted as one block, since pushing each name to the front would reverse them: "a//./b"
    // before a queue of "c" gives a, b, c.
    names.insert(names.begin(), found.begin(), found.end());
}

UniqueFd OpenDirectory(int at, const char* name) {
    // O_PATH needs no read permission on the directory. O_NOFOLLOW makes the open fail if a link
    // has taken the name's place since it was looked at.
    return UniqueFd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool OnProc(int directory) {
    struct statfs seen {};
    return ::fstatfs(directory, &seen) == 0 && seen.f_type == PROC_SUPER_MAGIC;
}

bool AllDigits(std::string_view text) {
    // At most nine digits, so the value fits an int when FindDestination parses it.
    return !text.empty() && text.size() < 10 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether a directory of /proc is this process's table of descriptors.
bool IsOwnDescriptorTable(int directory) {
    // Compared by number, because the system names the directory behind /proc/self by the process
    // id.
    const std::string own = "/proc/" + Decimal(::getpid());
    const std::string path = DirectoryPath(directory);
    return path == own + "/fd" || path == own + "/task/" + Decimal(::gettid()) + "/fd";
}

// The kernel's rule for shared directories: in a sticky world-writable
// directory, only a link of the user's own or of the directory's owner.
bool MayFollow(int directory, const struct stat& link) {
    struct stat seen {};
    // A directory that cannot be examined counts as one whose links are not followed.
    if (::fstat(directory, &seen) != 0) return false;
    const bool shared = (seen.st_mode & S_ISVTX) != 0 && (seen.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == seen.st_uid;
}

std::expected<std::string, int> ReadLink(int directory, const std::string& name, std::size_t size) {
    // readlinkat cuts a long target without an error. The spare byte shows it: with a size of
    // 4096, a length of 4097 means the target did not fit.
    std::string target(size + 1, '\0');
    const ssize_t length = ::readlinkat(directory, name.c_str(), target.data(), target.size());
    if (length < 0) return std::unexpected(errno);
    if (std::size_t(length) > size) return std::unexpected(ENAMETOOLONG);
    target.resize(std::size_t(length));
    return target;
}

// One step of the walk: where a link leads, with its names put first.
std::optional<Failure> FollowLink(const std::string& path, UniqueFd& directory,
                                  const std::string& name, const struct stat& link,
                                  std::deque<std::string>& names) {
    if (!MayFollow(directory.get(), link)) return Failure::Of(Failure::Kind::LinkNotFollowed, path);
    // The extra 256 bytes leave room where st_size is less than the target's length, as when the
    // link was replaced after the stat.
    const auto target = ReadLink(directory.get(), name, std::size_t(link.st_size) + 256);
    if (!target) return Refused(path, target.error());
    if (target->empty()) return Refused(path, ENOENT);
    // An absolute target starts again at the root; a relative one goes on from the directory that
    // holds the link, which is already `directory`.
    if (target->front() == '/') directory = OpenDirectory(AT_FDCWD, "/");
    if (!directory) return Refused(path, errno);
    PutNamesFirst(*target, names);
    return std::nullopt;
}

Destination Named(Destination::Kind kind, UniqueFd directory, std::string name,
                  std::optional<struct stat> existing = std::nullopt) {
    Destination found;
    found.kind = kind;
    found.directory = std::move(directory);
    found.name = std::move(name);
    found.existing = existing;
    return found;
}

}  // namespace

std::string DirectoryPath(int directory) {
    const auto path = ReadLink(AT_FDCWD, "/proc/self/fd/" + Decimal(directory), 4096);
    return path ? *path : std::string(".");
}

std::expected<Destination, Failure> FindDestination(const std::string& path) {
    if (path.empty()) return std::unexpected(Refused(path, ENOENT));
    // Checked here because PutNamesFirst drops the trailing slash, and "out/" would then pass for
    // "out".
    if (path.back() == '/') return std::unexpected(Refused(path, EISDIR));
    UniqueFd directory = OpenDirectory(AT_FDCWD, path.front() == '/' ? "/" : ".");
    if (!directory) return std::unexpected(Refused(path, errno));
    std::deque<std::string> names;
    PutNamesFirst(path, names);
    for (int links = 0; !names.empty();) {
        const std::string name = std::move(names.front());
        names.pop_front();
        const bool last = names.empty();
        // The parent is taken from the directory really reached, so after a link it is the parent
        // of the link's target. A final ".." goes on to the stat below and ends as EISDIR.
        if (name == ".." && !last) {
            directory = OpenDirectory(directory.get(), "..");
            if (!directory) return std::unexpected(Refused(path, errno));
            continue;
        }
        struct stat seen {};
        if (::fstatat(directory.get(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only the last name may be missing, as the file to be made; a missing directory
            // before it is an error. A link to a missing file ends here too, with the target's
            // name.
            if (errno == ENOENT && last)
                return Named(Destination::Kind::Name, std::move(directory), name);
            return std::unexpected(Refused(path, errno));
        }
        // This must come before the ordinary link branch, which would take the link's text for a
        // path.
        if (S_ISLNK(seen.st_mode) && OnProc(directory.get())) {
            // A link of /proc names an open file, not a path: the kernel follows it.
            if (last && AllDigits(name) && IsOwnDescriptorTable(directory.get())) {
                int descriptor = 0;
                std::from_chars(name.data(), name.data() + name.size(), descriptor);
                Destination own;
                own.kind = Destination::Kind::OwnDescriptor;
                // The number is only borrowed: it is a plain int, so dropping the Destination does
                // not close it.
                own.descriptor = descriptor;
                return own;
            }
            if (last) return Named(Destination::Kind::KernelLink, std::move(directory), name);
            // No O_NOFOLLOW here, unlike in OpenDirectory, as the kernel has to follow this link.
            directory =
                UniqueFd(::openat(directory.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!directory) return std::unexpected(Refused(path, errno));
            continue;
        }
        if (S_ISLNK(seen.st_mode)) {
            // The fortieth link still passes and the next is ELOOP, which ends a circle such as a
            // -> b -> a.
            if (++links > kMostLinks) return std::unexpected(Refused(path, ELOOP));
            // For /home/a/out with out -> ../b/c, the queue becomes "..", "b", "c"; the walk goes
            // to /home, then /home/b, and ends with the name "c".
            if (auto failure = FollowLink(path, directory, name, seen, names))
                return std::unexpected(*failure);
            if (names.empty()) return std::unexpected(Refused(path, EISDIR));  // a link to "/"
            continue;
        }
        if (last) {
            if (S_ISDIR(seen.st_mode)) return std::unexpected(Refused(path, EISDIR));
            return Named(Destination::Kind::Name, std::move(directory), name, seen);
        }
        if (!S_ISDIR(seen.st_mode)) return std::unexpected(Refused(path, ENOTDIR));
        directory = OpenDirectory(directory.get(), name.c_str());
        if (!directory) return std::unexpected(Refused(path, errno));
    }
    return std::unexpected(Refused(path, EISDIR));  // "/", "." and the like
}

}  // namespace classlist
