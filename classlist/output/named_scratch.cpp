// The named scratch file where the system names every open file (Linux):
// libxlsxwriter opens /proc/self/fd/N, which is the sink's own unnamed
// scratch file, so that nobody else sees it and it is gone however the run
// ends, SIGKILL too.
#include "classlist/output/byte_sink.h"

#include <string>
#include <utility>

namespace classlist {

struct NamedScratchFile::Place {
    ScratchFile file;
    std::string name;
};

NamedScratchFile::NamedScratchFile(std::unique_ptr<Place> place) : place_(std::move(place)) {}
NamedScratchFile::NamedScratchFile(NamedScratchFile&& other) noexcept = default;
NamedScratchFile& NamedScratchFile::operator=(NamedScratchFile&& other) noexcept = default;
NamedScratchFile::~NamedScratchFile() = default;

const std::string& NamedScratchFile::name() const {
    return place_->name;
}

std::expected<int, Failure> NamedScratchFile::written() {
    return place_->file.fd();
}

std::expected<NamedScratchFile, Failure> ByteSink::namedScratch() {
    auto file = scratch();
    if (!file) return std::unexpected(file.error());
    std::string name = "/proc/self/fd/" + std::to_string(file->fd());
    return NamedScratchFile(std::make_unique<NamedScratchFile::Place>(
        NamedScratchFile::Place{std::move(*file), std::move(name)}));
}

std::optional<std::string> NarrowDirectory(const std::string& directory) {
    return directory;
}

}  // namespace classlist
