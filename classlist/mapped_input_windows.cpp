#include "classlist/mapped_input.h"

// Windows reads every file: a mapping there would hold the file open
// against a program that replaces it. WASI, which maps no files, too.

namespace classlist {

std::unique_ptr<MappedInput> MappedInput::Map(int /*fd*/, std::size_t /*alreadyRead*/,
                                              std::size_t /*leastBytes*/) {
    return nullptr;
}

MappedInput::MappedInput(int fd, std::size_t offset, std::size_t size, int slot)
    : fd_(fd), offset_(offset), size_(size), slot_(slot) {}

MappedInput::~MappedInput() = default;

void MappedInput::unmap() {}

std::expected<std::string_view, int> MappedInput::bytes(std::size_t /*from*/,
                                                        std::size_t /*least*/) {
    return std::unexpected(0);
}

bool MappedInput::shortened() const {
    return false;
}

MappedInputGuard::MappedInputGuard() = default;
MappedInputGuard::~MappedInputGuard() = default;

}  // namespace classlist
