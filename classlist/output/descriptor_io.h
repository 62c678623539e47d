#pragma once

// The system calls that move bytes, each in one loop for every platform:
// a short write or read goes on, an interrupted one is tried again.

#include <cstddef>
#include <string_view>

namespace classlist {

// One write(2) as the system makes it: how many bytes it took, or -1 with
// errno set. Tests put a fake in its place.
using SystemWrite = long long (*)(int fd, const char* bytes, std::size_t size);

// Every byte of `bytes` to the descriptor, through `write` (the system's
// where it is null): 0, or the system's error. A write that takes none of
// them (which the system may do on a device) is EIO, never a loop.
int WriteAll(int fd, std::string_view bytes, SystemWrite write = nullptr);

void CloseDescriptor(int fd);

// Up to `size` bytes from `offset` on, without moving the descriptor's
// own offset: how many (0 at the end), or -1 with errno set.
long long ReadAt(int fd, char* into, std::size_t size, long long offset);

// Up to `size` bytes written at `offset`, likewise: how many, or -1 with
// errno set. (On Windows, whose C library has neither pread nor pwrite, the
// offset moves and is put back: a descriptor is not shared across threads.)
long long WriteAt(int fd, const char* bytes, std::size_t size, long long offset);

// Every byte of `bytes` written at `offset`: 0, or the system's error; a
// write that takes none of them is EIO.
int WriteAllAt(int fd, std::string_view bytes, long long offset);

// The file cut to no bytes: 0, or the system's error.
int TruncateToEmpty(int fd);

}  // namespace classlist
