/*
 * Builds the sentence announced for a grading outcome and the title and text of two information
 * boxes. Result texts and the caption table are walked side by side, each caption cleaned by
 * SpokenCaption before its result is added. Nothing is kept between calls.
 */
#include "window/window_texts.h"

#include "window/results.h"
#include "window/web_addresses.h"

#include <cstddef>

namespace kestavo {
namespace {

// Bytes of multi-byte UTF-8 characters match none of these, so trimming cannot split a character.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string SpokenCaption(std::string_view caption) {
    caption = Trimmed(caption);
    // Trimming first lets a colon followed by spaces be found; only one colon is dropped.
    if (!caption.empty() && caption.back() == ':') caption.remove_suffix(1);
    // The spaces before the colon are now at the end. This trim also guarantees that caption[0] is
    // no space, so caption[i - 1] below stays in range.
    caption = Trimmed(caption);
    std::string said;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (!IsSpace(caption[i]))
            said += caption[i];
        else if (!IsSpace(caption[i - 1]))  // no space starts the trimmed caption
            said += ' ';
    }
    return said;
}

std::string GradingAnnouncement(const grading::GradingOutcome& outcome) {
    const auto texts = ResultTexts(outcome);
    std::string said;
    // One index serves both tables, so their rows must keep the same order.
    for (std::size_t row = 0; row < kResultCount; ++row) {
        if (!texts[row]) continue;
        said += SpokenCaption(kResultRows[row].caption.row().text) + ": " + *texts[row] + ". ";
    }
    if (!outcome.grade) said += kNotGradedAnnouncement;
    // Each row ends in ". ", so the last space goes when no sentence follows it.
    if (!said.empty() && said.back() == ' ') said.pop_back();
    return said;
}

InformationBox StudioInformation() {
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
