#include "grading/grading_rules.h"

#include "grading/format_general_to.h"
#include "grading/number_text.h"
#include "grading/plain_percentage.h"

#include <algorithm>
#include <cmath>
#include <expected>

namespace grading {
namespace {

// A value written with at most 15 significant digits and read back. The
// quotient and the percentage both take this step, so that 34.8 of 40 is
// exactly 87 and not 86.99999999999999.
Converted<double> ThroughFifteenDigits(double value) {
    char text[kFormatBufferSize];
    return ParseNumberText(std::string_view(text, FormatGeneralTo(text, value)));
}

// A quotient or product beyond the double range fails as out of range.
Converted<double> Finite(double value) {
    if (!std::isfinite(value)) return std::unexpected(ConversionError::OutOfRange);
    return value;
}

// The text of a percentage rounded as the window shows it: "66.67 %".
std::string ShownPercentage(double rounded) {
    char text[kFormatBufferSize];
    std::string shown(text, FormatGeneralTo(text, rounded));
    shown += " %";
    return shown;
}

// Each grade's class's position among the scale's distinct classes, in
// cascade order; their count (1 without classes).
template <class Grades>
std::size_t SetClassIndexes(const Scale& scale, Grades& grades) {
    if (!scale.hasClass) return 1;
    std::vector<std::string_view> classes;
    classes.reserve(scale.grades.size());
    for (std::size_t row = 0; row < scale.grades.size(); ++row) {
        const std::string_view text = scale.grades[row].classText;
        std::size_t index = 0;
        while (index < classes.size() && classes[index] != text) ++index;
        if (index == classes.size()) classes.push_back(text);
        grades[row].classIndex = index;
    }
    return classes.size();
}

// A lowest mark exactly: its text where it is a number and nothing more,
// else the number the window reads in it.
Decimal ExactLowestMark(std::string_view text, double read) {
    if (auto exact = Decimal::Read(text)) return *exact;
    return Decimal::OfDouble(read);
}

// The percentage, or why there is none.
std::expected<double, NoGrade> PercentageOf(std::string_view markText,
                                            std::string_view fullMarkText, double* read = nullptr) {
    const Converted<double> fullMark = ParseLeadingNumber(fullMarkText);
    if (!fullMark) return std::unexpected(NoGrade::FullMarkOutOfRange);
    if (*fullMark == 0.0) return std::unexpected(NoGrade::FullMarkReadsZero);
    const Converted<double> mark = ParseLeadingNumber(markText);
    if (!mark) return std::unexpected(NoGrade::MarkOutOfRange);
    const Converted<double> quotient = Finite(*mark / *fullMark);
    const Converted<double> limitedQuotient = quotient ? ThroughFifteenDigits(*quotient) : quotient;
    const Converted<double> product =
        limitedQuotient ? Finite(*limitedQuotient * 100.0) : limitedQuotient;
    const Converted<double> percentage = product ? ThroughFifteenDigits(*product) : product;
    if (!percentage) return std::unexpected(NoGrade::PercentageOutOfRange);
    if (read != nullptr) {
        read[0] = *mark;
        read[1] = *fullMark;
    }
    return *percentage;
}

// The points of each grade, read once for the window's constant CGPAs.
std::vector<double> PointsOf(const Scale& scale) {
    std::vector<double> points;
    for (const ScaleGrade& grade : scale.grades)
        points.push_back(scale.hasPoints ? ParseLeadingNumber(grade.points).value_or(0) : 0);
    return points;
}

const std::vector<double>& WindowPoints() {
    static const std::vector<double> points = PointsOf(UsualWindowScale());
    return points;
}

}  // namespace

std::optional<double> GradingPercentage(std::string_view markText, std::string_view fullMarkText) {
    const std::expected<double, NoGrade> percentage = PercentageOf(markText, fullMarkText);
    if (!percentage) return std::nullopt;
    return *percentage;
}

PreparedScale::PreparedScale(const std::array<std::string, kPassingGradeCount>& thresholdTexts)
    : PreparedScale(WindowScale(thresholdTexts), WindowPoints()) {}

PreparedScale::PreparedScale(Scale scale) : PreparedScale(std::move(scale), {}) {}

PreparedScale::PreparedScale(Scale scale, std::span<const double> points)
    : scale_(std::make_shared<const Scale>(std::move(scale))) {
    const bool exactly = scale_->rounding.kind != RoundingRule::Kind::Exact;
    grades_.reserve(scale_->grades.size());
    for (std::size_t row = 0; row < scale_->grades.size(); ++row) {
        const ScaleGrade& grade = scale_->grades[row];
        Grade read;
        if (const Converted<double> lowest = ParseLeadingNumber(grade.lowestMark)) {
            read.lowest = *lowest;
            // Only a rounding rule's shown numbers are compared exactly.
            if (exactly) read.lowestExact = ExactLowestMark(grade.lowestMark, *lowest);
        }
        if (!points.empty())
            read.points = points[row];
        else if (scale_->hasPoints)
            read.points = ParseLeadingNumber(grade.points).value_or(0);
        grades_.push_back(std::move(read));
    }
    classes_ = SetClassIndexes(*scale_, grades_);
}

// The cascade: the position of the first grade whose lowest mark the
// percentage reaches, else the bottom grade's. None when a lowest mark that
// it reaches is beyond the double range; the grades below the winner do not
// count.
std::optional<std::size_t> PreparedScale::winningRow(double percentage) const {
    const std::size_t bottom = grades_.size() - 1;
    for (std::size_t row = 0; row < bottom; ++row) {
        if (!grades_[row].lowest) return std::nullopt;
        if (!(*grades_[row].lowest > percentage)) return row;
    }
    return bottom;
}

// The same for a shown number, compared exactly.
std::optional<std::size_t> PreparedScale::winningRow(const Decimal& shown) const {
    const std::size_t bottom = grades_.size() - 1;
    for (std::size_t row = 0; row < bottom; ++row) {
        if (!grades_[row].lowest) return std::nullopt;
        if (!(grades_[row].lowestExact > shown)) return row;
    }
    return bottom;
}

void PreparedScale::fill(GradingOutcome& outcome, std::size_t winner) const {
    const ScaleGrade& grade = scale_->grades[winner];
    outcome.gradeRow = winner;
    outcome.classBand = grades_[winner].classIndex;
    outcome.cgpa = grades_[winner].points;
    GradeResult& result = outcome.grade.emplace();
    result.gradeLetter = grade.label;
    result.cgpaText = grade.points;
    result.comment = grade.comment;
    result.classText = grade.classText;
}

GradingOutcome PreparedScale::gradePercentage(double percentage) const {
    GradingOutcome outcome;
    gradeInto(outcome, percentage);
    return outcome;
}

void PreparedScale::gradeInto(GradingOutcome& outcome, double percentage) const {
    outcome.percentage = percentage;
    outcome.shownPercentage = RoundHalfEven(percentage, 2);
    outcome.percentageDisplay = ShownPercentage(outcome.shownPercentage);
    // Graded on the 15-digit percentage, not the rounded one that is shown.
    const std::optional<std::size_t> winner = winningRow(percentage);
    if (winner)
        fill(outcome, *winner);
    else
        outcome.noGrade = NoGrade::ThresholdOutOfRange;
}

GradingOutcome PreparedScale::gradeShown(double percentage, const Decimal& shown,
                                         int places) const {
    GradingOutcome outcome;
    outcome.percentage = percentage;
    outcome.shownPercentage = shown.toDouble();
    outcome.percentageDisplay = shown.fixed(places) + " %";
    const std::optional<std::size_t> winner = winningRow(shown);
    if (!winner) {
        outcome.noGrade = NoGrade::ThresholdOutOfRange;
        return outcome;
    }
    fill(outcome, *winner);
    return outcome;
}

GradingOutcome PreparedScale::evaluate(std::string_view markText,
                                       std::string_view fullMarkText) const {
    const std::optional<PlainPercentage> plain = PlainPercentageOf(markText, fullMarkText);
    if (!plain) [[unlikely]]
        return evaluateInFull(markText, fullMarkText);
    GradingOutcome outcome;
    outcome.percentage = plain->percentage;
    outcome.shownPercentage = plain->shown;
    outcome.percentageDisplay.emplace(plain->display, plain->displaySize);
    outcome.mark = plain->mark;
    outcome.fullMark = plain->fullMark;
    if (const std::optional<std::size_t> winner = winningRow(plain->percentage))
        fill(outcome, *winner);
    else
        outcome.noGrade = NoGrade::ThresholdOutOfRange;
    return outcome;
}

std::optional<PlainGrade> PreparedScale::evaluatePlain(std::string_view markText,
                                                       std::string_view fullMarkText) const {
    const std::optional<PlainPercentage> plain = PlainPercentageOf(markText, fullMarkText);
    if (!plain) return std::nullopt;
    const std::optional<std::size_t> winner = winningRow(plain->percentage);
    if (!winner) return std::nullopt;
    PlainGrade graded;
    graded.mark = plain->mark;
    graded.fullMark = plain->fullMark;
    graded.percentage = plain->percentage;
    graded.shown = plain->shown;
    graded.gradeRow = *winner;
    graded.classBand = grades_[*winner].classIndex;
    graded.cgpa = grades_[*winner].points;
    static_assert(PlainGrade::kDisplaySize >= kPlainDisplaySize);
    std::copy_n(plain->display, kPlainDisplaySize, graded.display);
    graded.displaySize = plain->displaySize;
    return graded;
}

GradingOutcome PreparedScale::evaluateInFull(std::string_view markText,
                                             std::string_view fullMarkText) const {
    GradingOutcome outcome;
    double read[2] = {0, 0};
    const std::expected<double, NoGrade> percentage = PercentageOf(markText, fullMarkText, read);
    if (!percentage) {
        outcome.noGrade = percentage.error();
    } else {
        gradeInto(outcome, *percentage);
        outcome.mark = read[0];
        outcome.fullMark = read[1];
    }
    return outcome;
}

namespace {

// Eleven short texts compared in place, without a call for each.
bool SameTexts(const std::array<std::string, kPassingGradeCount>& a,
               const std::array<std::string, kPassingGradeCount>& b) {
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        const std::string& x = a[row];
        const std::string& y = b[row];
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i]) return false;
    }
    return true;
}

}  // namespace

// The WebAssembly build runs on one thread, and wasi-libc has no
// destructors for thread-local storage.
#if defined(__wasi__)
#define KESTAVO_PER_THREAD static
#else
#define KESTAVO_PER_THREAD thread_local
#endif

const PreparedScale& WindowScaleOf(const std::array<std::string, kPassingGradeCount>& texts) {
    // The window asks again and again with the same eleven boxes: their
    // scale is read once for each set of texts, in each thread.
    KESTAVO_PER_THREAD std::array<std::string, kPassingGradeCount> preparedTexts;
    KESTAVO_PER_THREAD std::optional<PreparedScale> prepared;
    if (!prepared || !SameTexts(texts, preparedTexts)) [[unlikely]] {
        prepared.emplace(texts);
        preparedTexts = texts;
    }
    return *prepared;
}

GradingOutcome EvaluateGrading(const GradingInput& input) {
    return WindowScaleOf(input.thresholdTexts).evaluate(input.markText, input.fullMarkText);
}

}  // namespace grading
