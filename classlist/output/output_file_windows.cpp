// The output file on Windows, where a file that is open cannot be renamed
// over and files have no inode numbers: the hidden file beside the
// destination is marked for deletion while it is written, so that the
// system removes it however the program ends, and is renamed over the
// destination through its own handle.
#include "classlist/output_file.h"

#include "classlist/wide_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace classlist {
namespace {

constexpr std::size_t kLongestName = 255;  // in UTF-16 units, as NTFS counts

// The system's error as the errno whose text the messages show.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return EINVAL;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        default:
            return EIO;
    }
}

// The whole path, with the prefix that lifts the length limit where it is long.
std::wstring FullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(length);
    if (full.size() < MAX_PATH || full.starts_with(L"\\\\")) return full;
    return L"\\\\?\\" + full;
}

struct Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

// What stands at a path, opened to be looked at only.
bool LookAt(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& type) {
    Handle file{::CreateFileW(path.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) return false;
    type = ::GetFileType(file.handle);
    // A device (NUL, CON) has no file information, and stands there all the same.
    return type != FILE_TYPE_DISK || ::GetFileInformationByHandle(file.handle, &info) != 0;
}

std::wstring RandomTag() {
    constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    unsigned long long seed =
        (unsigned long long)now.QuadPart ^ ((unsigned long long)::GetCurrentProcessId() << 32);
    std::wstring tag;
    for (int i = 0; i < 6; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        tag += kLetters[(seed >> 33) % (sizeof kLetters / sizeof kLetters[0] - 1)];
    }
    return tag;
}

// ".graded.csv.kestavo-ab12cd", cut where it would not fit, never between
// the two halves of a surrogate pair.
std::wstring TemporaryName(const std::wstring& name) {
    constexpr std::wstring_view kSuffix = L".kestavo-";
    const std::size_t room = kLongestName - 1 - kSuffix.size() - 6;
    std::size_t keep = std::min(name.size(), room);
    if (keep > 0 && keep < name.size() && name[keep] >= 0xDC00 && name[keep] <= 0xDFFF) --keep;
    return L"." + name.substr(0, keep) + std::wstring(kSuffix) + RandomTag();
}

bool MarkForDeletion(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// Renames the open file over `destination`, replacing what stands there.
bool RenameOver(HANDLE file, const std::wstring& destination) {
    const std::size_t bytes = destination.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(bytes);
    std::memcpy(rename->FileName, destination.data(), bytes);
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename, DWORD(buffer.size())) != 0;
}

bool SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
    basic.FileAttributes = attributes;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

struct FileIdentity {
    unsigned long long volume = 0;
    std::array<unsigned char, 16> id{};
};

// The volume serial and file index of an open file. The 128-bit index where
// the system gives it (wine gives it for a handle inherited from a Unix
// descriptor, with the volume as 0, where the older call fails); else the
// 64-bit one, which NTFS's 128-bit index extends with zeros.
std::optional<FileIdentity> IdentityOf(HANDLE file) {
    FileIdentity identity;
    FILE_ID_INFO id{};
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        identity.volume = id.VolumeSerialNumber;
        std::memcpy(identity.id.data(), id.FileId.Identifier, identity.id.size());
        return identity;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
    identity.volume = info.dwVolumeSerialNumber;
    const unsigned long long index =
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    std::memcpy(identity.id.data(), &index, sizeof index);
    return identity;
}

// Errors of a rename that say another program has the destination open.
bool HeldOpen(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

}  // namespace

struct OutputFile::Beside {
    HANDLE handle = INVALID_HANDLE_VALUE;      // the hidden file's; closed with fd_
    std::wstring destination;                  // the whole path
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;  // the old file's, kept
    bool readOnly = false;                     // replaced with --force
};

std::expected<std::unique_ptr<OutputFile>, Failure> OutputFile::Open(
    const std::optional<std::string>& path, bool force) {
    std::unique_ptr<OutputFile> file(new OutputFile);
    if (!path) {
        file->fd_ = _fileno(stdout);
        _setmode(file->fd_, _O_BINARY);
        return file;
    }
    file->shown_ = *path;
    const std::wstring destination = FullPath(Wide(*path));
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD type = FILE_TYPE_DISK;
    const bool exists = LookAt(destination, info, type);
    if (exists && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::unexpected(file->writeFailure(EISDIR));
    if (exists && type != FILE_TYPE_DISK) {  // NUL, CON, a pipe: written as they are
        file->fd_ = ::_wopen(destination.c_str(), _O_WRONLY | _O_BINARY);
        if (file->fd_ < 0) return std::unexpected(file->writeFailure(errno));
        return file;
    }
    const bool readOnly = exists && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !force)
        return std::unexpected(Failure::Of(Failure::Kind::WriteProtected, *path));

    auto beside = std::make_unique<Beside>();
    beside->destination = destination;
    beside->readOnly = readOnly;
    if (exists) beside->attributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
    const std::size_t slash = destination.find_last_of(L"\\/");
    const std::wstring directory = destination.substr(0, slash + 1);
    const std::wstring name = destination.substr(slash + 1);
    DWORD error = ERROR_FILE_EXISTS;
    std::wstring temporary;
    for (int tries = 0; error == ERROR_FILE_EXISTS && tries < 100; ++tries) {
        temporary = directory + TemporaryName(name);
        beside->handle =
            ::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        error = beside->handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    }
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
        return std::unexpected(Failure::Of(Failure::Kind::DirectoryNotWritable, Narrow(directory))
                                   .withError(ErrnoOf(error)));
    if (error != ERROR_SUCCESS) return std::unexpected(file->writeFailure(ErrnoOf(error)));
    // Removed by the system when the last handle closes, unless commit() says otherwise.
    if (!MarkForDeletion(beside->handle, true)) {
        const DWORD failed = ::GetLastError();
        ::CloseHandle(beside->handle);
        ::DeleteFileW(temporary.c_str());
        return std::unexpected(file->writeFailure(ErrnoOf(failed)));
    }
    file->fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(beside->handle), _O_BINARY);
    if (file->fd_ < 0) {
        ::CloseHandle(beside->handle);
        return std::unexpected(file->writeFailure(EMFILE));
    }
    file->path_ = Narrow(temporary);
    file->way_ = Way::Replace;
    file->beside_ = std::move(beside);
    return file;
}

Failure OutputFile::writeFailure(int error) const {
    return Failure::Of(Failure::Kind::CannotWrite, shown_).withError(error);
}

OutputFile::~OutputFile() {
    // Closing the hidden file's handle removes it, unless it is in place.
    if (fd_ >= 0 && (beside_ || fd_ != _fileno(stdout))) ::_close(fd_);
}

std::expected<void, Failure> OutputFile::commit() {
    if (committed_ || way_ != Way::Replace) {
        committed_ = true;
        return {};
    }
    const HANDLE file = beside_->handle;
    if (!::FlushFileBuffers(file)) return std::unexpected(writeFailure(ErrnoOf(::GetLastError())));
    if (!SetAttributes(file, beside_->attributes) || !MarkForDeletion(file, false))
        return std::unexpected(writeFailure(ErrnoOf(::GetLastError())));
    if (beside_->readOnly) ::SetFileAttributesW(beside_->destination.c_str(), beside_->attributes);
    if (!RenameOver(file, beside_->destination)) {
        const DWORD error = ::GetLastError();
        MarkForDeletion(file, true);
        if (beside_->readOnly)
            ::SetFileAttributesW(beside_->destination.c_str(),
                                 beside_->attributes | FILE_ATTRIBUTE_READONLY);
        if (HeldOpen(error))
            return std::unexpected(Failure::Of(Failure::Kind::OutputHeldOpen, shown_));
        return std::unexpected(writeFailure(ErrnoOf(error)));
    }
    if (beside_->readOnly) SetAttributes(file, beside_->attributes | FILE_ATTRIBUTE_READONLY);
    // Closed now: while our handle holds DELETE access, others could not open the file.
    ::_close(fd_);
    fd_ = -1;
    beside_.reset();
    committed_ = true;
    return {};
}

bool IsSameFile(int fd, const std::string& path) {
    const HANDLE open = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (open == INVALID_HANDLE_VALUE || ::GetFileType(open) != FILE_TYPE_DISK) return false;
    Handle named{::CreateFileW(FullPath(Wide(path)).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (named.handle == INVALID_HANDLE_VALUE || ::GetFileType(named.handle) != FILE_TYPE_DISK)
        return false;
    const auto in = IdentityOf(open), out = IdentityOf(named.handle);
    // An unknown volume (0) matches any: a doubt refuses the run rather than
    // writing over its own input.
    return in && out && in->id == out->id &&
           (in->volume == out->volume || in->volume == 0 || out->volume == 0);
}

}  // namespace classlist
