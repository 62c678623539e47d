// The named scratch file on Windows, which names no open file, and where
// libxlsxwriter, built with MinGW, opens the file it writes through the C
// library's fopen, which reads the name in the ANSI code page: a new file
// in the scratch directory as that code page, or its short form, names it
// (else in %TEMP%),
// whose free name is taken first by making it empty, then closed for the
// library, which replaces it. Windows refuses to replace a hidden file: it is hidden, and
// marked for deletion by the system, only when it is opened again to be
// read back. Until then the program removes it itself: when it is done
// with it, and when Ctrl+C, Ctrl+Break or the console's closing ends the
// program. A program ended outright in between leaves it, as Linux leaves a
// named temporary file on SIGKILL.
#include "classlist/output/byte_sink.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

namespace classlist {
namespace {

constexpr int kNameTries = 100;
// The C library opens a narrow name without the prefix that lifts the limit.
constexpr std::size_t kLongestPath = MAX_PATH - 1;
constexpr std::size_t kNameLength = 23;  // ".kestavo-scratch-" and the tag

std::wstring Wide(const std::string& text) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

// `wide` in a code page; none where a character has no byte there.
std::optional<std::string> InCodePage(UINT codePage, const std::wstring& wide) {
    BOOL lost = FALSE;
    BOOL* const lossy = codePage == CP_UTF8 ? nullptr : &lost;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = ::WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr,
                                           0, nullptr, lossy);
    std::string text(std::size_t(size), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), text.data(), size,
                          nullptr, lossy);
    if (lost) return std::nullopt;
    return text;
}

int ErrnoOfSystem(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

std::wstring FromCodePage(UINT codePage, const std::string& text) {
    const int size = ::MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

// A folder as the C library's narrow calls name it, with a separator at
// its end, and the same in UTF-16; none where it cannot be named so, or
// where a scratch file's name in it would be too long.
struct Folder {
    std::string narrow;
    std::wstring wide;
};
std::optional<Folder> Reachable(const std::string& directory) {
    auto narrow = NarrowDirectory(directory);
    if (!narrow) return std::nullopt;
    if (narrow->back() != '\\' && narrow->back() != '/') *narrow += '\\';
    if (narrow->size() + kNameLength > kLongestPath) return std::nullopt;
    return Folder{*narrow, FromCodePage(CP_ACP, *narrow)};
}

std::wstring Tag() {
    static unsigned long long calls = 0;
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    unsigned long long seed = (unsigned long long)now.QuadPart ^
                              ((unsigned long long)::GetCurrentProcessId() << 32) ^ ++calls;
    std::wstring tag;
    for (int i = 0; i < 6; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        tag += L"abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 33) % 36];
    }
    return tag;
}

// The files to remove when a console event ends the program.
class ConsoleEndRemovals {
  public:
    static ConsoleEndRemovals& Of() {
        static ConsoleEndRemovals removals;
        return removals;
    }
    int add(const std::wstring& path) {
        const std::lock_guard lock(mutex_);
        if (!handler_) handler_ = ::SetConsoleCtrlHandler(Handler, TRUE) != 0;
        for (std::size_t i = 0; i < paths_.size(); ++i)
            if (paths_[i].empty()) {
                paths_[i] = path;
                return int(i);
            }
        return -1;  // the list is full: removed by its owner only
    }
    void remove(int slot) {
        if (slot < 0) return;
        const std::lock_guard lock(mutex_);
        paths_[std::size_t(slot)].clear();
    }

  private:
    // On its own thread, while the program goes on: a file that the library
    // holds open is tried again for a second, for the library to close it.
    static BOOL WINAPI Handler(DWORD) {
        ConsoleEndRemovals& removals = Of();
        const std::lock_guard lock(removals.mutex_);
        for (const std::wstring& path : removals.paths_)
            for (int tries = 0; !path.empty() && tries < 50; ++tries)
                if (::DeleteFileW(path.c_str()) || ::GetLastError() != ERROR_SHARING_VIOLATION)
                    break;
                else
                    ::Sleep(20);
        return FALSE;  // and the program ends as it would have
    }

    std::mutex mutex_;
    std::array<std::wstring, 16> paths_;
    bool handler_ = false;
};

}  // namespace

struct NamedScratchFile::Place {
    std::wstring path;
    std::string name;  // the path in the ANSI code page
    int slot = -1;     // in ConsoleEndRemovals
    int fd = -1;       // once opened again
    ~Place() {
        if (fd >= 0)
            ::_close(fd);  // the system removes it
        else if (!path.empty())
            ::DeleteFileW(path.c_str());
        ConsoleEndRemovals::Of().remove(slot);
    }
};

NamedScratchFile::NamedScratchFile(std::unique_ptr<Place> place) : place_(std::move(place)) {}
NamedScratchFile::NamedScratchFile(NamedScratchFile&& other) noexcept = default;
NamedScratchFile& NamedScratchFile::operator=(NamedScratchFile&& other) noexcept = default;
NamedScratchFile::~NamedScratchFile() = default;

const std::string& NamedScratchFile::name() const {
    return place_->name;
}

std::expected<int, Failure> NamedScratchFile::written() {
    Place& place = *place_;
    if (place.fd >= 0) return place.fd;
    ::SetFileAttributesW(place.path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
    const HANDLE handle = ::CreateFileW(place.path.c_str(), GENERIC_READ | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(
            Failure::Of(Failure::Kind::CannotWrite).withError(ErrnoOfSystem(::GetLastError())));
    place.fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (place.fd < 0) {
        ::CloseHandle(handle);
        return std::unexpected(Failure::Of(Failure::Kind::CannotWrite).withError(EMFILE));
    }
    ConsoleEndRemovals::Of().remove(std::exchange(place.slot, -1));
    return place.fd;
}

std::expected<NamedScratchFile, Failure> ByteSink::namedScratch() {
    const std::string directory = scratchDirectory();
    std::optional<Folder> folder = Reachable(directory);
    if (!folder) {
        wchar_t temporary[MAX_PATH + 1] = {};
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
        if (length > 0 && length <= MAX_PATH)
            folder = Reachable(InCodePage(CP_UTF8, std::wstring(temporary, length)).value_or(""));
    }
    DWORD error = folder ? ERROR_FILE_EXISTS : ERROR_FILENAME_EXCED_RANGE;
    for (int i = 0; i < kNameTries && error == ERROR_FILE_EXISTS; ++i) {
        auto place = std::make_unique<NamedScratchFile::Place>();
        const std::wstring tag = Tag();
        place->path = folder->wide + L".kestavo-scratch-" + tag;
        const HANDLE made = ::CreateFileW(place->path.c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
            place->path.clear();  // nothing of ours to remove
            continue;
        }
        ::CloseHandle(made);
        place->name = folder->narrow + ".kestavo-scratch-" + std::string(tag.begin(), tag.end());
        place->slot = ConsoleEndRemovals::Of().add(place->path);
        return NamedScratchFile(std::move(place));
    }
    return std::unexpected(
        Failure::Of(Failure::Kind::CannotWrite, directory).withError(ErrnoOfSystem(error)));
}

std::optional<std::string> NarrowDirectory(const std::string& directory) {
    std::wstring wide = Wide(directory);
    if (wide.starts_with(L"\\\\?\\")) wide.erase(0, 4);
    // "C:\" keeps its separator: "C:" would be the drive's current directory.
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
    if (wide.empty() || wide.size() > kLongestPath) return std::nullopt;
    if (auto ansi = InCodePage(CP_ACP, wide)) return ansi;
    wchar_t shortPath[MAX_PATH + 1] = {};
    const DWORD length = ::GetShortPathNameW(wide.c_str(), shortPath, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return InCodePage(CP_ACP, std::wstring(shortPath, length));
}

}  // namespace classlist
