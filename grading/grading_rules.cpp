#include "grading/grading_rules.h"

#include "grading/format_general_to.h"
#include "grading/number_text.h"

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

// The position of a CGPA text's class: the first band whose lowest CGPA it
// reaches, else kClassBandCount.
std::size_t ClassBandOf(const GradeScale& scale, const Converted<double>& cgpa) {
    if (cgpa) {
        for (std::size_t band = 0; band < kClassBandCount; ++band)
            if (!(scale.classBands[band].lowestCgpa > *cgpa)) return band;
    }
    return kClassBandCount;
}

const GradeRow& RowAt(const GradeScale& scale, std::size_t row) {
    return row < kPassingGradeCount ? scale.passingRows[row] : scale.failingRow;
}

std::string_view ClassText(const GradeScale& scale, std::size_t band) {
    return band < kClassBandCount ? scale.classBands[band].classText : scale.noClassText;
}

GradeResult ResultOf(const GradeScale& scale, const GradeRow& winner, std::size_t band) {
    return GradeResult{
        .gradeLetter = std::string(winner.letter),
        .cgpaText = std::string(winner.cgpaText),
        .comment = std::string(winner.comment),
        .classText = std::string(ClassText(scale, band)),
    };
}

// The percentage, or why there is none.
std::expected<double, NoGrade> PercentageOf(std::string_view markText,
                                            std::string_view fullMarkText) {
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
    return *percentage;
}

}  // namespace

std::optional<double> GradingPercentage(std::string_view markText, std::string_view fullMarkText) {
    const std::expected<double, NoGrade> percentage = PercentageOf(markText, fullMarkText);
    if (!percentage) return std::nullopt;
    return *percentage;
}

PreparedScale::PreparedScale(const std::array<std::string, kPassingGradeCount>& thresholdTexts) {
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        const Converted<double> threshold = ParseLeadingNumber(thresholdTexts[row]);
        if (threshold) thresholds_[row] = *threshold;
    }
    const GradeScale& scale = GetGradeScale();
    for (std::size_t row = 0; row <= kPassingGradeCount; ++row) {
        const Converted<double> cgpa = ParseNumberText(RowAt(scale, row).cgpaText);
        cgpas_[row] = cgpa.value_or(0);
        classBands_[row] = ClassBandOf(scale, cgpa);
    }
}

// The cascade: the position of the first passing row whose threshold the
// percentage reaches, else kPassingGradeCount for F. None when a threshold
// that it reaches is beyond the double range; the rows below the winner
// do not count.
std::optional<std::size_t> PreparedScale::winningRow(double percentage) const {
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        if (!thresholds_[row]) return std::nullopt;
        if (!(*thresholds_[row] > percentage)) return row;
    }
    return kPassingGradeCount;
}

GradingOutcome PreparedScale::evaluate(std::string_view markText,
                                       std::string_view fullMarkText) const {
    GradingOutcome outcome;
    const std::expected<double, NoGrade> percentage = PercentageOf(markText, fullMarkText);
    if (!percentage) {
        outcome.noGrade = percentage.error();
        return outcome;
    }
    outcome.percentage = *percentage;
    outcome.shownPercentage = RoundHalfEven(*percentage, 2);
    outcome.percentageDisplay = ShownPercentage(outcome.shownPercentage);

    // Graded on the 15-digit percentage, not the rounded one that is shown.
    const std::optional<std::size_t> winner = winningRow(*percentage);
    if (!winner) {
        outcome.noGrade = NoGrade::ThresholdOutOfRange;
        return outcome;
    }
    const GradeScale& scale = GetGradeScale();
    outcome.gradeRow = *winner;
    outcome.classBand = classBands_[*winner];
    outcome.cgpa = cgpas_[*winner];
    outcome.grade = ResultOf(scale, RowAt(scale, *winner), outcome.classBand);
    return outcome;
}

GradingOutcome EvaluateGrading(const GradingInput& input) {
    return PreparedScale(input.thresholdTexts).evaluate(input.markText, input.fullMarkText);
}

}  // namespace grading
