#pragma once

// What the output file and the identity of files share on Windows: the
// system's errors as errno values, whole paths, handles closed with their
// owners, and a file's volume and index.

#include "classlist/output/file_identity.h"

#include <windows.h>

#include <optional>
#include <string>

namespace classlist {

// The system's error as the errno whose text the messages show.
int ErrnoOf(DWORD error);

// The whole path, with the prefix that lifts the length limit where it is long.
std::wstring FullPath(const std::wstring& path);

struct Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE opened) : handle(opened) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    bool open() const { return handle != INVALID_HANDLE_VALUE; }
};

// What stands at a path, opened to be looked at only; a symbolic link is
// followed to its target.
HANDLE LookAt(const std::wstring& path);

// The volume serial and file index of an open file on a disk.
std::optional<FileIdentity> IdentityOfHandle(HANDLE file);

}  // namespace classlist
