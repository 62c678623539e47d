#pragma once

// One grading request: the texts typed into the window in, the texts it shows
// out.

#include "grading/grade_scale.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace grading {

struct GradingInput {
    std::string markText;
    std::string fullMarkText;
    std::array<std::string, kPassingGradeCount> thresholdTexts;  // cascade order
};

struct GradeResult {
    std::string gradeLetter;
    std::string cgpaText;
    std::string comment;
    std::string classText;
};

// Why a request gave no grade.
enum class NoGrade {
    FullMarkReadsZero,
    FullMarkOutOfRange,    // beyond the double range
    MarkOutOfRange,        // likewise
    PercentageOutOfRange,  // the quotient or the percentage
    ThresholdOutOfRange,   // a threshold that the cascade reached
};

struct GradingOutcome {
    // Present once the percentage could be made, such as "66.67 %".
    std::optional<std::string> percentageDisplay;
    // Absent when the request cannot be graded: a full mark that reads 0, a
    // number beyond the double range in a mark box or in a threshold that the
    // cascade reaches, or a quotient or percentage beyond it.
    std::optional<GradeResult> grade;

    // The percentage the thresholds are compared with, to 15 significant
    // digits, present with percentageDisplay.
    std::optional<double> percentage;
    // With it, the number percentageDisplay shows: rounded to two places.
    double shownPercentage = 0;
    // With a grade: the winning row's position in the cascade (A+ is 0, F is
    // kPassingGradeCount) and its class's among the bands (kClassBandCount
    // for the class of none).
    std::size_t gradeRow = 0;
    std::size_t classBand = 0;
    double cgpa = 0;  // the number of the CGPA text
    // Present exactly when there is no grade.
    std::optional<NoGrade> noGrade;
};

// The thresholds of one scale, read once, for grading many requests with
// them: evaluate() gives exactly what EvaluateGrading gives for the same
// texts and these thresholds.
class PreparedScale {
  public:
    explicit PreparedScale(const std::array<std::string, kPassingGradeCount>& thresholdTexts);
    GradingOutcome evaluate(std::string_view markText, std::string_view fullMarkText) const;

  private:
    std::optional<std::size_t> winningRow(double percentage) const;

    // Each threshold as read; none where it is beyond the double range,
    // which fails only a request whose cascade reaches it.
    std::array<std::optional<double>, kPassingGradeCount> thresholds_;
    // The CGPA and the class of each row of the cascade, F last.
    std::array<double, kPassingGradeCount + 1> cgpas_{};
    std::array<std::size_t, kPassingGradeCount + 1> classBands_{};
};

GradingOutcome EvaluateGrading(const GradingInput& input);

// The percentage that a grading request compares with the thresholds: the
// mark in percent of the full mark, to at most 15 significant digits (2 of
// 3 gives 66.6666666666667). Absent where the request has no percentage: a
// full mark that reads 0, or a number beyond the double range on the way.
std::optional<double> GradingPercentage(std::string_view markText, std::string_view fullMarkText);

}  // namespace grading
