/*
 * Spreads a grading outcome over an array indexed by ResultRowIndex; the four rows that need a
 * grade are filled together or stay nullopt together.
 */
#include "window/results.h"

namespace kestavo {

std::array<std::optional<std::string>, kResultCount> ResultTexts(
    const grading::GradingOutcome& outcome) {
    std::array<std::optional<std::string>, kResultCount> texts;
    texts[kPercentageRow] = outcome.percentageDisplay;
    if (const auto& grade = outcome.grade) {
        texts[kGradeRow] = grade->gradeLetter;
        texts[kCgpaRow] = grade->cgpaText;
        texts[kClassRow] = grade->classText;
        texts[kCommentRow] = grade->comment;
    }
    return texts;
}

}  // namespace kestavo
