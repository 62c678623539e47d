#pragma once

// What the window says: the announcements of the commands' results for
// screen readers, and the two information boxes.

#include "grading/grading_rules.h"

#include <string>
#include <string_view>

namespace kestavo {

// The results as the window reads, top to bottom, each after its caption's
// words: "Your Grade: D+. CGPA: 1.30. Mark In Percent: 66.67 %. ...". A
// request that gives no grade says so, after its percentage if it has one.
std::string GradingAnnouncement(const grading::GradingOutcome& outcome);

// A caption's words as they are said: runs of spaces as one, without the
// colon at its end ("Mark In Percent     :" is said "Mark In Percent").
std::string SpokenCaption(std::string_view caption);

inline constexpr char kNotGradedAnnouncement[] = "The marks could not be graded.";
inline constexpr char kClearedAnnouncement[] = "The marks and the results are cleared.";
inline constexpr char kResetAnnouncement[] = "The usual lowest marks of the grades are back.";

struct InformationBox {
    std::string title;
    std::string text;  // one line
};

InformationBox StudioInformation();
InformationBox ProgrammerInformation();

}  // namespace kestavo
