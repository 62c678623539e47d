#pragma once

// One grading request: the texts typed into the window in, the texts it shows
// out.

#include "grading/decimal.h"
#include "grading/grade_scale.h"
#include "grading/scale.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // for the class of none); in another scale, the grade's position and its
    // class's among the scale's classes, in cascade order.
    std::size_t gradeRow = 0;
    std::size_t classBand = 0;
    double cgpa = 0;  // the number of the CGPA text (of the points: 0 without)
    // Present exactly when there is no grade.
    std::optional<NoGrade> noGrade;
    // With a percentage: the mark and the full mark as read.
    double mark = 0, fullMark = 0;
};

// A request of plain decimals graded by integer arithmetic alone
// (PreparedScale::evaluatePlain): the figures evaluate() gives, the
// percentage's text in place, and the winning grade's row, whose texts are
// the scale's.
struct PlainGrade {
    static constexpr std::size_t kDisplaySize = 16;
    double mark = 0, fullMark = 0;
    double percentage = 0;  // to 15 significant digits
    double shown = 0;       // rounded half to even to two places
    std::size_t gradeRow = 0;
    std::size_t classBand = 0;
    double cgpa = 0;
    char display[kDisplaySize];  // "66.67 %", displaySize of them written
    std::uint8_t displaySize = 0;
    std::string_view displayText() const { return {display, displaySize}; }
};

// A scale read once, for grading many requests with it. Built from the
// window's eleven threshold texts, evaluate() gives exactly what
// EvaluateGrading gives for the same texts and these thresholds.
class PreparedScale {
  public:
    explicit PreparedScale(const std::array<std::string, kPassingGradeCount>& thresholdTexts);
    explicit PreparedScale(Scale scale);

    // The window's rule, whatever the scale's own: the 15-digit percentage
    // graded, shown rounded to two places. (Rounding rules need exact
    // arithmetic: grading/course.h.)
    // Plain decimals (digits with a point) take a path of integer
    // arithmetic that gives the same outcome as the double steps.
    GradingOutcome evaluate(std::string_view markText, std::string_view fullMarkText) const;
    // The same by the double steps alone, whatever the texts: what the
    // integer path is compared with.
    GradingOutcome evaluateInFull(std::string_view markText, std::string_view fullMarkText) const;
    // What evaluate() gives where the integer path decides it and a grade
    // wins, without the outcome's texts: the grade's are the scale's
    // (scale().grades[gradeRow]). None where evaluate() would take the
    // double steps or give no grade.
    std::optional<PlainGrade> evaluatePlain(std::string_view markText,
                                            std::string_view fullMarkText) const;
    // The outcome of a percentage made elsewhere, to 15 significant digits,
    // by the window's rule.
    GradingOutcome gradePercentage(double percentage) const;
    // The outcome of a percentage that a rounding rule showed as `shown`
    // with `places` decimals: that number is shown and graded, compared
    // exactly with the lowest marks. Only for a scale whose rule is not Exact.
    GradingOutcome gradeShown(double percentage, const Decimal& shown, int places) const;

    const Scale& scale() const { return *scale_; }
    std::size_t gradeCount() const { return grades_.size(); }
    // The distinct classes, in cascade order of their first grade; 1 (the
    // class of none) for a scale without classes.
    std::size_t classCount() const { return classes_; }
    // A grade's lowest mark as read; none beyond the double range.
    std::optional<double> lowestMark(std::size_t grade) const { return grades_[grade].lowest; }

  private:
    // With `points` (one for each grade) where they are read already.
    PreparedScale(Scale scale, std::span<const double> points);
    struct Grade {
        std::optional<double> lowest;  // none beyond the double range
        Decimal lowestExact;
        double points = 0;
        std::size_t classIndex = 0;
    };
    std::optional<std::size_t> winningRow(double percentage) const;
    std::optional<std::size_t> winningRow(const Decimal& shown) const;
    void gradeInto(GradingOutcome& outcome, double percentage) const;
    void fill(GradingOutcome& outcome, std::size_t winner) const;

    std::shared_ptr<const Scale> scale_;
    std::vector<Grade> grades_;
    std::size_t classes_ = 1;
};

GradingOutcome EvaluateGrading(const GradingInput& input);

// The window's scale of these eleven threshold texts, prepared once while
// they stay the same (in each thread); valid until the next call with others.
const PreparedScale& WindowScaleOf(const std::array<std::string, kPassingGradeCount>& texts);

// The percentage that a grading request compares with the thresholds: the
// mark in percent of the full mark, to at most 15 significant digits (2 of
// 3 gives 66.6666666666667). Absent where the request has no percentage: a
// full mark that reads 0, or a number beyond the double range on the way.
std::optional<double> GradingPercentage(std::string_view markText, std::string_view fullMarkText);

}  // namespace grading
