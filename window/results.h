#pragma once

// The five results of a grading as the window shows them, in its reading
// order from top to bottom: grade, CGPA, percentage, class, comment.

#include "grading/grading_rules.h"
#include "window/control_names.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace kestavo {

inline constexpr std::size_t kResultCount = 5;

// A result label and the caption beside it.
struct ResultRow {
    ControlName label;
    ControlName caption;
};

// clang-format off
inline constexpr std::array<ResultRow, kResultCount> kResultRows{{
    {"lblYourGrdRes",    "lblYourGrd"},
    {"lblCGPARes",       "lblCGPA"},
    {"lblMrkPercentRes", "lblMrkPercent"},
    {"lblClassRes",      "lblClass"},
    {"lblGrdComRes",     "lblGrdCom"},
}};
// clang-format on

// Below the results, what the window says of the last request: that its
// marks could not be graded (kNotGradedStatus), or nothing.
inline constexpr ControlName kStatusLabel = "lblStatus";

// The rows by what they show. The percentage is the one result that a
// request may give without a grade.
enum ResultRowIndex : std::size_t { kGradeRow, kCgpaRow, kPercentageRow, kClassRow, kCommentRow };

// An outcome's texts for the rows of kResultRows; absent where the outcome
// holds none.
std::array<std::optional<std::string>, kResultCount> ResultTexts(
    const grading::GradingOutcome& outcome);

}  // namespace kestavo
