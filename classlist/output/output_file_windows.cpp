// The output file on Windows, where a file that is open cannot be renamed
// over and files have no inode numbers: the hidden file beside the
// destination is marked for deletion while it is written, so that the
// system removes it however the program ends, and is renamed over the
// destination through its own handle.
#include "classlist/output/output_file.h"

#include "classlist/output/descriptor_io.h"
#include "classlist/output/temporary_name.h"
#include "classlist/output/windows_files.h"
#include "classlist/wide_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <vector>

namespace classlist {
namespace {

constexpr std::size_t kLongestName = 255;  // in UTF-16 units, as NTFS counts
// A replace that failed and could not make the destination read-only again
// (bit 29: an error of the program's own, never the system's).
constexpr DWORD kReadOnlyNotRestored = 0x20000001;

TagBytes RandomBytes() {
    static unsigned long long calls = 0;
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    unsigned long long seed = (unsigned long long)now.QuadPart ^
                              ((unsigned long long)::GetCurrentProcessId() << 32) ^ ++calls;
    TagBytes bytes{};
    for (unsigned char& byte : bytes) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        byte = (unsigned char)(seed >> 33);
    }
    return bytes;
}

std::wstring TemporaryNameFor(const std::wstring& name, const std::string& tag) {
    const std::u16string cut = TemporaryName(std::u16string(name.begin(), name.end()),
                                             std::u16string(tag.begin(), tag.end()), kLongestName);
    return std::wstring(cut.begin(), cut.end());
}

std::wstring Lowered(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towlower(c));
    return text;
}

// The last name of a path, as Windows reads it for devices: without what
// follows its first dot, and without blanks and dots at its end.
std::wstring DeviceStem(const std::wstring& path) {
    std::wstring name = path.substr(path.find_last_of(L"\\/:") + 1);
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
    return Lowered(name);
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, with any extension
// ("nul.csv", "aux.txt"), name devices in every directory: a file of that
// name can be neither made nor read.
bool IsDeviceName(const std::wstring& path) {
    const std::wstring stem = DeviceStem(path);
    if (stem == L"con" || stem == L"prn" || stem == L"aux" || stem == L"nul") return true;
    return stem.size() == 4 && (stem.starts_with(L"com") || stem.starts_with(L"lpt")) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

// Only NUL itself, whole, is taken as meant: the output thrown away.
bool IsNullDevice(const std::wstring& path) {
    return Lowered(path.substr(path.find_last_of(L"\\/:") + 1)) == L"nul";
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

// Errors of a rename that say another program has the destination open.
bool HeldOpen(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

// The path of the file that an open handle reads: a link's target.
std::optional<std::wstring> FinalPath(HANDLE file) {
    const DWORD size = ::GetFinalPathNameByHandleW(file, nullptr, 0, VOLUME_NAME_DOS);
    if (size == 0) return std::nullopt;
    std::wstring path(size, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), size, VOLUME_NAME_DOS);
    if (length == 0 || length >= size) return std::nullopt;
    path.resize(length);
    return path;
}

std::wstring DirectoryOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring SystemTemporaryDirectory() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : L".\\";
}

// A new file in `directory` under a free hidden name made of `name`, with
// `flags`; `made` gets the whole path.
HANDLE CreateBeside(const std::wstring& directory, const std::wstring& name, DWORD flags,
                    DWORD& error, std::wstring& made) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    error = ERROR_FILE_EXISTS;
    TryTags(RandomBytes, [&](const std::string& tag) {
        made = directory + TemporaryNameFor(name, tag);
        handle = ::CreateFileW(made.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | flags, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
        return error == ERROR_SUCCESS       ? NameTry::Made
               : error == ERROR_FILE_EXISTS ? NameTry::Taken
                                            : NameTry::Failed;
    });
    return handle;
}

}  // namespace

struct OutputFile::Place {
    bool through = true;                       // written directly, not replaced
    HANDLE handle = INVALID_HANDLE_VALUE;      // the hidden file's; closed with the fd
    std::wstring destination;                  // the whole path
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;  // the old file's, kept
    bool readOnly = false;                     // replaced with --force, and read-only again
    bool ownsFd = false;

    std::expected<void, DWORD> replace();
};

OutputFile::OutputFile() : place_(std::make_unique<Place>()) {}

OutputFile::~OutputFile() {
    // Closing the hidden file's handle removes it, unless it is in place.
    if (fd_ >= 0 && place_->ownsFd) ::_close(fd_);
}

std::expected<std::unique_ptr<OutputFile>, Failure> OutputFile::Open(
    const std::optional<std::string>& path, bool force) {
    std::unique_ptr<OutputFile> file(new OutputFile);
    Place& place = *file->place_;
    if (!path) {
        file->fd_ = _fileno(stdout);
        _setmode(file->fd_, _O_BINARY);
        return file;
    }
    file->shown_ = *path;
    const std::wstring given = Wide(*path);
    const bool explicitDevice = given.starts_with(L"\\\\.\\");
    if (!explicitDevice && IsDeviceName(given) && !IsNullDevice(given))
        return std::unexpected(Failure::Of(Failure::Kind::DeviceName, *path));
    std::wstring destination = FullPath(given);
    const Handle seen(LookAt(destination));
    if (explicitDevice || IsNullDevice(given) ||
        (seen.open() && ::GetFileType(seen.handle) != FILE_TYPE_DISK)) {
        // NUL, a pipe, a device named on purpose: written as they are.
        file->fd_ = ::_wopen(destination.c_str(), _O_WRONLY | _O_BINARY);
        if (file->fd_ < 0) return std::unexpected(file->writeFailure(errno));
        place.ownsFd = true;
        file->discarded_ = IsNullDevice(given);
        return file;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool exists = seen.open() && ::GetFileInformationByHandle(seen.handle, &info) != 0;
    if (exists && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::unexpected(file->writeFailure(EISDIR));
    // A symbolic link is written through: its target is replaced, the link stays.
    if (exists)
        if (const auto target = FinalPath(seen.handle)) destination = *target;
    const bool readOnly = exists && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !force)
        return std::unexpected(Failure::Of(Failure::Kind::WriteProtected, *path));
    if (exists && info.nNumberOfLinks > 1) file->otherNames_ = info.nNumberOfLinks - 1;

    place.destination = destination;
    place.readOnly = readOnly;
    if (exists) place.attributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
    const std::wstring directory = DirectoryOf(destination);
    DWORD error = ERROR_SUCCESS;
    std::wstring temporary;
    place.handle =
        CreateBeside(directory, destination.substr(directory.size()), 0, error, temporary);
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
        return std::unexpected(Failure::Of(Failure::Kind::DirectoryNotWritable, Narrow(directory))
                                   .withError(ErrnoOf(error)));
    if (error != ERROR_SUCCESS) return std::unexpected(file->writeFailure(ErrnoOf(error)));
    // Removed by the system when the last handle closes, unless commit() says otherwise.
    if (!MarkForDeletion(place.handle, true)) {
        const DWORD failed = ::GetLastError();
        ::CloseHandle(place.handle);
        ::DeleteFileW(temporary.c_str());
        return std::unexpected(file->writeFailure(ErrnoOf(failed)));
    }
    file->fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(place.handle), _O_BINARY);
    if (file->fd_ < 0) {
        ::CloseHandle(place.handle);
        return std::unexpected(file->writeFailure(EMFILE));
    }
    place.ownsFd = true;
    place.through = false;
    return file;
}

std::string OutputFile::scratchDirectory() const {
    return Narrow(place_->through ? SystemTemporaryDirectory() : DirectoryOf(place_->destination));
}

std::expected<ScratchFile, Failure> OutputFile::scratch() {
    const std::wstring directory =
        place_->through ? SystemTemporaryDirectory() : DirectoryOf(place_->destination);
    DWORD error = ERROR_SUCCESS;
    std::wstring made;
    const HANDLE handle =
        CreateBeside(directory, L"kestavo-scratch",
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, error, made);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(
            Failure::Of(Failure::Kind::CannotWrite, Narrow(directory)).withError(ErrnoOf(error)));
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return std::unexpected(Failure::Of(Failure::Kind::CannotWrite).withError(EMFILE));
    }
    return ScratchFile(fd);
}

// The hidden file, read-only where the old one was, renamed over the
// destination; where the rename fails the destination is as it was, its
// read-only flag too, and the hidden file is removed.
std::expected<void, DWORD> OutputFile::Place::replace() {
    const auto failed = [] { return std::unexpected(::GetLastError()); };
    if (!::FlushFileBuffers(handle) || !MarkForDeletion(handle, false)) return failed();
    const DWORD kept = attributes | (readOnly ? FILE_ATTRIBUTE_READONLY : 0);
    if (!SetAttributes(handle, kept)) {
        const DWORD error = ::GetLastError();
        MarkForDeletion(handle, true);
        return std::unexpected(error);
    }
    const auto undo = [this](DWORD error) -> std::expected<void, DWORD> {
        SetAttributes(handle, attributes);  // a read-only file cannot be removed
        MarkForDeletion(handle, true);
        return std::unexpected(error);
    };
    if (readOnly && !::SetFileAttributesW(destination.c_str(), attributes))
        return undo(::GetLastError());
    if (RenameOver(handle, destination)) return {};
    const DWORD error = ::GetLastError();
    if (readOnly &&
        !::SetFileAttributesW(destination.c_str(), attributes | FILE_ATTRIBUTE_READONLY))
        return undo(kReadOnlyNotRestored);
    return undo(error);
}

std::expected<void, Failure> OutputFile::commit() {
    if (committed_ || place_->through) {
        committed_ = true;
        return {};
    }
    if (failed_) return std::unexpected(*failed_);
    if (auto replaced = place_->replace(); !replaced) {
        if (replaced.error() == kReadOnlyNotRestored)
            return std::unexpected(Failure::Of(Failure::Kind::ReadOnlyLost, shown_));
        if (HeldOpen(replaced.error()))
            return std::unexpected(Failure::Of(Failure::Kind::OutputHeldOpen, shown_));
        return std::unexpected(writeFailure(ErrnoOf(replaced.error())));
    }
    // Closed now: while our handle holds DELETE access, others could not open the file.
    ::_close(fd_);
    fd_ = -1;
    committed_ = true;
    return {};
}

}  // namespace classlist
