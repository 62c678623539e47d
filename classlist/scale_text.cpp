/*
 * Tries the text as a preset's name, then refuses a single line without separators as an unknown
 * name, and otherwise copies the text into an in-memory file for the descriptor reader to parse. A
 * rounding text is read only after the scale succeeds, so when both are bad the scale's failure is
 * the one reported.
 */
#include "classlist/scale_text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace classlist {
namespace {

// An empty text counts as a name, and so does "abc", while "abc" with a trailing line break counts
// as contents.
bool NamesAPreset(std::string_view text) {
    return text.find_first_of(",;\t\r\n") == std::string_view::npos;
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The scale file's reader reads a file: the text is one, held in memory.
std::expected<Scale, Failure> FromContents(std::string_view text) {
    const Descriptor file{::memfd_create("scale", MFD_CLOEXEC)};
    if (file.fd < 0)
        return std::unexpected(
            Failure::Of(Failure::Kind::CannotRead, kScaleTextName).withError(errno));
    for (std::string_view left = text; !left.empty();) {
        const ssize_t written = ::write(file.fd, left.data(), left.size());
        if (written < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so ENOSPC is reported for it.
        if (written <= 0)
            return std::unexpected(Failure::Of(Failure::Kind::CannotRead, kScaleTextName)
                                       .withError(written < 0 ? errno : ENOSPC));
        left.remove_prefix(std::size_t(written));
    }
    // The writes leave the offset at the end, where reading on from it would find nothing.
    if (::lseek(file.fd, 0, SEEK_SET) != 0)
        return std::unexpected(
            Failure::Of(Failure::Kind::CannotRead, kScaleTextName).withError(errno));
    return ScaleFromDescriptor(file.fd, kScaleTextName, false);
}

std::expected<Scale, Failure> GivenScale(std::string_view text) {
    if (auto preset = ScaleFromPreset(text, false)) return *preset;
    if (NamesAPreset(text))
        return std::unexpected(Failure::Of(Failure::Kind::NoSuchScale, std::string(text)));
    return FromContents(text);
}

}  // namespace

std::expected<Scale, Failure> ScaleOfText(std::string_view text,
                                          std::optional<std::string_view> rounding) {
    auto scale = GivenScale(text);
    if (!scale || !rounding) return scale;
    const auto rule = grading::RoundingRule::Read(*rounding);
    if (!rule)
        return std::unexpected(Failure::Of(Failure::Kind::NoSuchRounding, std::string(*rounding)));
    scale->grades.rounding = *rule;
    return scale;
}

}  // namespace classlist
