// The named scratch file under WASI, which names no open file and has no
// signals: a new file in the scratch directory that libxlsxwriter opens by
// its name while the program holds it open too; its name is removed once
// the library has closed it, or when the object goes, however the run ends
// short of the module being stopped.
#include "classlist/output/byte_sink.h"
#include "classlist/output/descriptor_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace classlist {
namespace {

constexpr int kNameTries = 100;

// Six letters and digits, from the system's entropy where it gives some.
std::string Tag() {
    static unsigned long long calls = 0;
    unsigned char bytes[6] = {};
    if (::getentropy(bytes, sizeof bytes) != 0)
        for (unsigned char& byte : bytes) byte = (unsigned char)(++calls * 2654435761u >> 7);
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag;
    for (const unsigned char byte : bytes) tag += kLetters[byte % 36];
    return tag;
}

}  // namespace

struct NamedScratchFile::Place {
    int fd = -1;
    std::string name;
    bool named = true;  // the name still stands
    ~Place() {
        if (named) ::unlink(name.c_str());
        if (fd >= 0) CloseDescriptor(fd);
    }
};

NamedScratchFile::NamedScratchFile(std::unique_ptr<Place> place) : place_(std::move(place)) {}
NamedScratchFile::NamedScratchFile(NamedScratchFile&& other) noexcept = default;
NamedScratchFile& NamedScratchFile::operator=(NamedScratchFile&& other) noexcept = default;
NamedScratchFile::~NamedScratchFile() = default;

const std::string& NamedScratchFile::name() const {
    return place_->name;
}

// The library has closed the file by now: the name goes, the file stays open.
std::expected<int, Failure> NamedScratchFile::written() {
    if (place_->named && ::unlink(place_->name.c_str()) == 0) place_->named = false;
    return place_->fd;
}

std::expected<NamedScratchFile, Failure> ByteSink::namedScratch() {
    std::string directory = scratchDirectory();
    if (directory.empty()) directory = ".";
    if (directory.back() != '/') directory += '/';
    int error = EEXIST;
    for (int i = 0; i < kNameTries && error == EEXIST; ++i) {
        auto place = std::make_unique<NamedScratchFile::Place>();
        place->name = directory + ".kestavo-scratch-" + Tag();
        place->fd = ::open(place->name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (place->fd >= 0) return NamedScratchFile(std::move(place));
        place->named = false;
        error = errno;
    }
    return std::unexpected(Failure::Of(Failure::Kind::CannotWrite, directory).withError(error));
}

std::optional<std::string> NarrowDirectory(const std::string& directory) {
    return directory;
}

}  // namespace classlist
