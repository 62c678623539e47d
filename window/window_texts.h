#pragma once

// What the window says: the announcements of the commands' results for
// screen readers, and the two information boxes.

#include "grading/grading_rules.h"
#include "window/results.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kestavo {

// The results as the window reads, top to bottom, each after its caption's
// words, the grades spoken (SpokenText): "Your Grade: D-plus. CGPA: 1.30.
// Mark In Percent: 66.67 %. ...". A request that gives no grade says so,
// after its percentage if it has one.
std::string GradingAnnouncement(const grading::GradingOutcome& outcome);

// A shown text as a screen reader is handed it: every grade letter with a
// sign ("A-", "B+", a word of its own) gets the sign's word ("A-minus",
// "B-plus"); the rest stays as it is. Speech synthesisers drop a "-" after
// a letter, so "A-" would be heard as "A"; and espeak-ng, Orca's voice,
// reads a lone "A" before another word as the article, which the hyphen
// keeps it from.
std::string SpokenText(std::string_view shown);

// The results that the labels show, in kResultRows' order, as the lines a
// copy puts on the clipboard: "Your Grade: A-", "CGPA: 3.70", ... Results
// that are empty are left out; with none, the text is empty. The lines are
// joined by lineEnd ("\n", or "\r\n" on Windows).
std::string ResultLines(const std::array<std::string, kResultCount>& shown,
                        std::string_view lineEnd);

// A caption's words as they are said: runs of spaces as one, without the
// colon at its end ("Mark In Percent     :" is said "Mark In Percent").
std::string SpokenCaption(std::string_view caption);

inline constexpr char kNotGradedAnnouncement[] = "The marks could not be graded.";
// What the status label (kStatusLabel) shows after a request that gives
// no grade, until the next grading or "Clear".
inline constexpr char kNotGradedStatus[] = "The marks could not be graded.";
inline constexpr char kClearedAnnouncement[] = "The marks and the results are cleared.";
inline constexpr char kResetAnnouncement[] = "The usual lowest marks of the grades are back.";
// A copy of the results (ResultLines) put on the clipboard, or none to put.
inline constexpr char kCopiedAnnouncement[] = "The results are copied.";
inline constexpr char kNothingToCopyAnnouncement[] = "There are no results to copy.";

// The most a text box holds, far more than any mark: each view cuts a longer
// paste there and says kBoxCutAnnouncement, with a beep and beside the box.
// Every view counts in UTF-16 units, as Qt's line edit, an HTML input's
// maxlength and a Win32 edit box do.
inline constexpr int kTextBoxCapacity = 10'000;
inline constexpr char kBoxCutAnnouncement[] =
    "A box holds at most 10,000 characters; the rest was left out.";

// Whether a text names the capacity as the window writes numbers, with a
// comma between the thousands.
constexpr bool NamesCapacity(std::string_view text, int capacity) {
    char digits[16]{};
    int at = 16, written = 0;
    do {
        if (written > 0 && written % 3 == 0) digits[--at] = ',';
        digits[--at] = char('0' + capacity % 10);
        capacity /= 10;
        ++written;
    } while (capacity > 0);
    // Compared by index: the sanitizers' checks keep GCC 12 from evaluating
    // string_view's own search at compile time.
    const std::size_t length = std::size_t(16 - at);
    for (std::size_t start = 0; start + length <= text.size(); ++start) {
        std::size_t same = 0;
        while (same < length && text[start + same] == digits[std::size_t(at) + same]) ++same;
        if (same == length) return true;
    }
    return false;
}
static_assert(NamesCapacity(kBoxCutAnnouncement, kTextBoxCapacity),
              "the message names the capacity");

struct InformationBox {
    std::string title;
    std::string text;  // one line
};

InformationBox StudioInformation();
InformationBox ProgrammerInformation();

}  // namespace kestavo
