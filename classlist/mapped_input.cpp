#include "classlist/mapped_input.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace classlist {
namespace {

// The mappings a SIGBUS may come from, read by the handler without locks.
struct Slot {
    std::atomic<char*> begin{nullptr}, end{nullptr};
    std::atomic<bool> lost{false};
    std::atomic<bool> used{false};
};
std::array<Slot, 8> gSlots;

std::atomic<bool> gGuarded{false};
struct sigaction gBefore {};
std::size_t gPage = 4096;

std::size_t PageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? std::size_t(size) : 4096;
}

// A fault on a page of a mapped input past its file's end: from
// there to the end the mapping reads zeros, and the loss is noted. Any
// other SIGBUS is the previous handler's.
extern "C" void OnBusError(int signal, siginfo_t* info, void* context) {
    auto* const address = static_cast<char*>(info->si_addr);
    const bool fault = info->si_code > 0;  // from the system, not sent by a program
    for (Slot& slot : gSlots) {
        char* const begin = slot.begin.load();
        char* const end = slot.end.load();
        if (!fault || begin == nullptr || address < begin || address >= end) continue;
        char* const page = begin + (std::size_t(address - begin) & ~(gPage - 1));
        if (::mmap(page, std::size_t(end - page), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        slot.lost.store(true);
        return;
    }
    if ((gBefore.sa_flags & SA_SIGINFO) != 0) return gBefore.sa_sigaction(signal, info, context);
    if (gBefore.sa_handler != SIG_DFL && gBefore.sa_handler != SIG_IGN)
        return gBefore.sa_handler(signal);
    // The default: a fault comes again on return and ends the process as
    // it would have; a signal sent is raised again.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    if (!fault) ::raise(signal);
}

int TakeSlot() {
    for (std::size_t i = 0; i < gSlots.size(); ++i) {
        bool free = false;
        if (!gSlots[i].used.compare_exchange_strong(free, true)) continue;
        gSlots[i].lost.store(false);
        return int(i);
    }
    return -1;
}

std::size_t PageAfter(std::size_t at) {
    return (at + gPage - 1) / gPage * gPage;
}

}  // namespace

std::unique_ptr<MappedInput> MappedInput::Map(int fd, std::size_t alreadyRead,
                                              std::size_t leastBytes) {
    if (!gGuarded.load()) return nullptr;
    struct stat seen {};
    if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) return nullptr;
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 || std::size_t(position) < alreadyRead) return nullptr;
    const std::size_t offset = std::size_t(position) - alreadyRead;
    const auto fileSize = std::size_t(seen.st_size);
    if (fileSize <= offset || fileSize - offset < std::max<std::size_t>(leastBytes, 1))
        return nullptr;
    const int slot = TakeSlot();
    if (slot < 0) return nullptr;
    return std::unique_ptr<MappedInput>(new MappedInput(fd, offset, fileSize - offset, slot));
}

MappedInput::MappedInput(int fd, std::size_t offset, std::size_t size, int slot)
    : fd_(fd), offset_(offset), size_(size), slot_(slot) {}

MappedInput::~MappedInput() {
    unmap();
    gSlots[std::size_t(slot_)].used.store(false);
}

void MappedInput::unmap() {
    if (area_ == nullptr) return;
    Slot& slot = gSlots[std::size_t(slot_)];
    slot.begin.store(nullptr);
    slot.end.store(nullptr);
    ::munmap(area_, areaSize_);
    area_ = nullptr;
}

// The window runs from the page of `from` to kWindow bytes on, or further
// where `least` asks for more, and never past the file's end. The padding
// after it is the file's next bytes, or after its end the rest of its last
// page and a page more, which read zeros.
std::expected<std::string_view, int> MappedInput::bytes(std::size_t from, std::size_t least) {
    unmap();
    const std::size_t first = offset_ + from, fileEnd = offset_ + size_;
    const std::size_t start = first & ~(gPage - 1);
    const std::size_t end = std::min(fileEnd, std::max(start + kWindow, first + least));
    const std::size_t mappedEnd = PageAfter(end + kPadding);
    const std::size_t fileMappedEnd = std::min(mappedEnd, PageAfter(fileEnd));
    // Zeros first, the file's pages over them: the pages past the file's
    // last one stay zeros.
    void* const area =
        ::mmap(nullptr, mappedEnd - start, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return std::unexpected(errno);
    auto* const bytes = static_cast<char*>(area);
    // A window of the usual size is filled in at once; the pages of a
    // larger one (a long row) only as they are read, so that memory holds
    // no more of them than the row's bytes read so far.
    const int populate = end - start <= kWindow ? MAP_POPULATE : 0;
    if (::mmap(area, fileMappedEnd - start, PROT_READ, MAP_PRIVATE | MAP_FIXED | populate, fd_,
               off_t(start)) == MAP_FAILED) {
        const int error = errno;
        ::munmap(area, mappedEnd - start);
        return std::unexpected(error);
    }
    area_ = bytes;
    areaSize_ = mappedEnd - start;
    Slot& slot = gSlots[std::size_t(slot_)];
    slot.end.store(bytes + areaSize_);
    slot.begin.store(bytes);
    return std::string_view(bytes + (first - start), end - first);
}

// A cut inside a page lets that page read zeros past the new end, with no
// fault: the file's size tells.
bool MappedInput::shortened() const {
    if (gSlots[std::size_t(slot_)].lost.load()) return true;
    struct stat seen {};
    return ::fstat(fd_, &seen) != 0 || std::size_t(seen.st_size) < offset_ + size_;
}

MappedInputGuard::MappedInputGuard() {
    gPage = PageSize();
    struct sigaction handler {};
    handler.sa_sigaction = OnBusError;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    if (::sigaction(SIGBUS, &handler, &gBefore) == 0) gGuarded.store(true);
}

MappedInputGuard::~MappedInputGuard() {
    if (!gGuarded.exchange(false)) return;
    ::sigaction(SIGBUS, &gBefore, nullptr);
}

}  // namespace classlist
