#pragma once

// A large regular file read where the system keeps it: mapped read-only,
// a window at a time, so that its bytes are not copied in by read() (for a
// long class list the copy costs about as much as the scan of its rows).
//
// Another program may shorten the file while it is mapped; the pages past
// its new end would then end the process with SIGBUS. With a
// MappedInputGuard (which `main` alone switches on) such a page reads as
// zeros instead, and the mapping tells that it was lost. Without a guard
// nothing is mapped: the file is read as any other.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

namespace classlist {

class MappedInput {
  public:
    // Files smaller than this are read, as mapping one costs more than its copy.
    static constexpr std::size_t kLeastBytes = std::size_t(1) << 20;
    // The bytes mapped at a time. Each window's pages are mapped at once
    // and count as the process's memory while it is mapped: a window of the
    // whole file would grow with the file.
    static constexpr std::size_t kWindow = std::size_t(512) << 10;
    // Readable bytes after the bytes given, which count for nothing.
    static constexpr std::size_t kPadding = 64;

    // The regular file `fd` from where it stood before the `alreadyRead`
    // bytes last read from it, where a guard is on and the file holds at
    // least `leastBytes` from there; none otherwise.
    static std::unique_ptr<MappedInput> Map(int fd, std::size_t alreadyRead,
                                            std::size_t leastBytes = kLeastBytes);

    ~MappedInput();
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    // The bytes from `from` (counted from where the mapping starts) on,
    // at least `least` of them where the file holds them, mapped anew: the
    // bytes given before are gone. An errno where they cannot be mapped.
    std::expected<std::string_view, int> bytes(std::size_t from, std::size_t least);
    // The bytes from where the mapping starts to the file's end, as it was mapped.
    std::size_t size() const { return size_; }
    // The file was shortened while it was read: a page of it was lost, or
    // it holds fewer bytes now. The bytes given may not be the file's.
    bool shortened() const;

  private:
    MappedInput(int fd, std::size_t offset, std::size_t size, int slot);
    void unmap();

    int fd_;
    std::size_t offset_;  // in the file, of the mapping's start
    std::size_t size_;
    int slot_;  // in the guard's list
    char* area_ = nullptr;
    std::size_t areaSize_ = 0;
};

// While it lives, a read of a page that a mapped input lost reads zeros
// and is noted; any other SIGBUS goes to the handler it had before.
class MappedInputGuard {
  public:
    MappedInputGuard();
    ~MappedInputGuard();
    MappedInputGuard(const MappedInputGuard&) = delete;
    MappedInputGuard& operator=(const MappedInputGuard&) = delete;
};

}  // namespace classlist
