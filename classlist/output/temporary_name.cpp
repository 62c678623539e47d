/*
 * Joins a dot, as much of the destination's name as fits, the suffix and a tag into one name, in
 * UTF-8 or UTF-16 through one template. The two differ in the test that tells Kept where a
 * character goes on. TryTags touches no file itself and leaves that to `attempt`.
 */
#include "classlist/output/temporary_name.h"

namespace classlist {
namespace {

constexpr std::string_view kSuffix = ".kestavo-";

// How much of `name` fits, cut back while `inside` says the cut would
// split a character.
template <class Char, class Inside>
std::size_t Kept(std::basic_string_view<Char> name, std::size_t room, Inside inside) {
    // name[keep] is the first unit left out, so a continuation there means a split character. With
    // "aé", three bytes, and room 2, keep falls back to 1.
    std::size_t keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && inside(name[keep])) --keep;
    return keep;
}

template <class Char, class Inside>
std::basic_string<Char> Joined(std::basic_string_view<Char> name, std::basic_string_view<Char> tag,
                               std::size_t longest, Inside inside) {
    const std::size_t fixed = 1 + kSuffix.size() + tag.size();
    // A six-letter tag makes `fixed` 16, so a limit of 255 leaves 239 for the name. The comparison
    // keeps the unsigned subtraction from wrapping round.
    const std::size_t room = longest > fixed ? longest - fixed : 0;
    std::basic_string<Char> joined(1, Char('.'));
    joined.append(name.substr(0, Kept(name, room, inside)));
    for (const char c : kSuffix) joined += Char(c);
    joined.append(tag);
    return joined;
}

}  // namespace

std::string TagText(const TagBytes& bytes) {
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag;
    // The remainder brings a byte into the 36 letters: 255 gives 3, which is 'd'.
    for (const unsigned char byte : bytes) tag += kLetters[byte % kLetters.size()];
    return tag;
}

std::string TemporaryName(std::string_view destination, std::string_view tag, std::size_t longest) {
    return Joined(destination, tag, longest,
                  [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
}

std::u16string TemporaryName(std::u16string_view destination, std::u16string_view tag,
                             std::size_t longest) {
    return Joined(destination, tag, longest,
                  [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; });
}

bool TryTags(const std::function<TagBytes()>& random,
             const std::function<NameTry(const std::string& tag)>& attempt) {
    for (int tries = 0; tries < kNameTries; ++tries) {
        switch (attempt(TagText(random()))) {
            case NameTry::Made:
                return true;
            case NameTry::Failed:
                return false;
            case NameTry::Taken:
                break;
        }
    }
    return false;
}

}  // namespace classlist
