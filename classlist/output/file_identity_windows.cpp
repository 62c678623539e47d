// Files told apart on Windows by volume and file index; a name that does
// not stand yet by its whole path, without case, as NTFS compares names.
#include "classlist/output/file_identity.h"

#include "classlist/output/windows_files.h"
#include "classlist/wide_text.h"

#include <io.h>

#include <cwctype>

namespace classlist {

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    if (!a.newName.empty() || !b.newName.empty()) return a.newName == b.newName;
    // An unknown volume (0) matches any: a doubt refuses the run rather than
    // have it write over what it reads.
    return a.file == b.file && (a.device == b.device || a.device == 0 || b.device == 0);
}

std::optional<FileIdentity> IdentityOf(int fd) {
    const HANDLE open = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (open == INVALID_HANDLE_VALUE) return std::nullopt;
    return IdentityOfHandle(open);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const std::wstring full = FullPath(Wide(path));
    const Handle named(LookAt(full));
    if (named.open()) return IdentityOfHandle(named.handle);
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return std::nullopt;
    FileIdentity identity;
    std::wstring lowered = full;
    for (wchar_t& c : lowered) c = wchar_t(std::towlower(c));
    identity.newName = Narrow(lowered);
    return identity;
}

}  // namespace classlist
