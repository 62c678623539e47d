#pragma once

// The names of the files written beside a destination before they take
// its place, the same on every platform: ".graded.csv.kestavo-ab12cd",
// tried again under another tag where the name is taken.

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace classlist {

inline constexpr std::size_t kTagLength = 6;
// A clash on six random letters and digits is rare; a hundred in a row
// means that something other than chance is taking the names.
inline constexpr int kNameTries = 100;

using TagBytes = std::array<unsigned char, kTagLength>;

// Six letters and digits made of random bytes.
std::string TagText(const TagBytes& bytes);

// The destination's name after a dot and before ".kestavo-" and the tag,
// cut so that the whole is at most `longest` bytes, never inside a
// character of UTF-8.
std::string TemporaryName(std::string_view destination, std::string_view tag, std::size_t longest);
// The same in UTF-16, as Windows names files: `longest` counts its units,
// and the cut never falls between the two halves of a surrogate pair.
std::u16string TemporaryName(std::u16string_view destination, std::u16string_view tag,
                             std::size_t longest);

// Where a try of one name ended.
enum class NameTry {
    Made,    // the file is made under the name
    Taken,   // another file has the name: try the next
    Failed,  // another failure: stop
};

// Calls `attempt` with one new tag after another until it makes the file
// or fails otherwise; Taken kNameTries times over ends as a failure too.
// Whether the file was made.
bool TryTags(const std::function<TagBytes()>& random,
             const std::function<NameTry(const std::string& tag)>& attempt);

}  // namespace classlist
