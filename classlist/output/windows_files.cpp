/*
 * Wraps the Windows calls that the output code needs: errors become errno values, paths become
 * absolute, and a file is known by its volume and index. LookAt gives a handle that
 * IdentityOfHandle can ask, so two paths can be compared by the file behind them.
 */
#include "classlist/output/windows_files.h"

#include <cerrno>
#include <cstring>

namespace classlist {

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
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
    }
    return EIO;  // every other failure of a file's system
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // The first call counts the terminating null and the second does not, so the text is cut by
    // that one character here.
    full.resize(length);
    // The prefix turns off the system's own clean-up of a path, so it goes only before a full one.
    // A path that starts with two backslashes, a share or one already prefixed, would not stay
    // valid behind it.
    if (full.size() < MAX_PATH || full.starts_with(L"\\\\")) return full;
    return L"\\\\?\\" + full;
}

HANDLE LookAt(const std::wstring& path) {
    // Access 0 asks for attributes only, and sharing everything keeps other programs' opens from
    // failing. Without the backup flag a directory could not be opened. The caller closes the
    // handle.
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The 128-bit index where the system gives it (wine gives it for a handle
// inherited from a Unix descriptor, with the volume as 0, where the older
// call fails); else the 64-bit one, which NTFS's 128-bit index extends
// with zeros.
std::optional<FileIdentity> IdentityOfHandle(HANDLE file) {
    if (::GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
    FileIdentity identity;
    FILE_ID_INFO id{};
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        identity.device = id.VolumeSerialNumber;
        std::memcpy(identity.file.data(), id.FileId.Identifier, identity.file.size());
        return identity;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
    identity.device = info.dwVolumeSerialNumber;
    // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. High 1
    // and low 2 give 0x100000002.
    const unsigned long long index =
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    std::memcpy(identity.file.data(), &index, sizeof index);
    return identity;
}

}  // namespace classlist
