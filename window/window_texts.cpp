/*
 * Builds the wording for announcements, for the lines of results and for the two information
 * boxes. Results are walked in the order of kResultRows, with captions taken from the layout's
 * table, so a changed caption changes here too. Announcements also spell out the sign of a grade,
 * while the result lines keep the text as shown.
 */
#include "window/window_texts.h"

#include "window/results.h"
#include "window/web_addresses.h"

#include <cstddef>

namespace kestavo {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as parts of a word; the cast
// is needed because char may be signed.
bool IsWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A passing grade's letter with its sign at `at`, a word of its own: no
// letter, digit or sign stands right before or after it.
bool IsSignedGrade(std::string_view text, std::size_t at) {
    // `at` must lie inside the text. The size test comes before the sign is read.
    const char letter = text[at];
    if (letter < 'A' || letter > 'D' || at + 1 >= text.size()) return false;
    const char sign = text[at + 1];
    if (sign != '+' && sign != '-') return false;
    const bool startsWord = at == 0 || !IsWordCharacter(text[at - 1]);
    // The end of the text is tested first, so text[at + 2] is read only where it exists. "B+"
    // passes, "C++" and "A-B" do not.
    const bool endsWord = at + 2 == text.size() || (!IsWordCharacter(text[at + 2]) &&
                                                    text[at + 2] != '+' && text[at + 2] != '-');
    return startsWord && endsWord;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string SpokenCaption(std::string_view caption) {
    caption = Trimmed(caption);
    if (!caption.empty() && caption.back() == ':') caption.remove_suffix(1);
    // Trimmed again because a space may stand before the colon: "Your Grade :" leaves "Your Grade
    // " at this point.
    caption = Trimmed(caption);
    std::string said;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // The first space of a run is kept as a plain blank and the others are dropped.
        if (!IsSpace(caption[i]))
            said += caption[i];
        else if (!IsSpace(caption[i - 1]))  // no space starts the trimmed caption
            said += ' ';
    }
    return said;
}

std::string SpokenText(std::string_view shown) {
    std::string said;
    said.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        said += shown[i];
        // The test looks at the shown text, not at what is built so far, so its neighbours are the
        // original ones. "A-" becomes "A-minus", and the extra step skips the sign.
        if (IsSignedGrade(shown, i)) {
            said += shown[i + 1] == '+' ? "-plus" : "-minus";
            ++i;
        }
    }
    return said;
}

std::string ResultLines(const std::array<std::string, kResultCount>& shown,
                        std::string_view lineEnd) {
    std::string lines;
    for (std::size_t row = 0; row < kResultCount; ++row) {
        if (shown[row].empty()) continue;
        // Put before each line but the first, so skipped rows leave no blank line and no line end
        // trails.
        if (!lines.empty()) lines += lineEnd;
        lines += SpokenCaption(kResultRows[row].caption.row().text) + ": " + shown[row];
    }
    return lines;
}

std::string GradingAnnouncement(const grading::GradingOutcome& outcome) {
    const auto texts = ResultTexts(outcome);
    std::string said;
    for (std::size_t row = 0; row < kResultCount; ++row) {
        if (!texts[row]) continue;
        said += SpokenCaption(kResultRows[row].caption.row().text) + ": " +
                SpokenText(*texts[row]) + ". ";
    }
    // A percentage may precede this, as an outcome can hold one without a grade.
    if (!outcome.grade) said += kNotGradedAnnouncement;
    if (!said.empty() && said.back() == ' ') said.pop_back();
    return said;
}

InformationBox StudioInformation() {
    // Starts from a std::string because two character arrays cannot be joined with +.
    return {std::string("Studio iNFO. : Talvane - ") + kStudioHost,
            std::string("Software Studio : Talvane. For More Details See Here : https://") +
                kStudioHost};
}

InformationBox ProgrammerInformation() {
    return {std::string("Programmer iNFO. : Morvessa - ") + kProgrammerHost,
            std::string("Software Programmer & Designer : Jalvesk. For More Details See Here : "
                        "https://") +
                kProgrammerHost};
}

}  // namespace kestavo
