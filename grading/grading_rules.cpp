#include "grading/grading_rules.h"

#include "grading/format_general_to.h"
#include "grading/number_text.h"

#include <cmath>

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

// The percentage as the window shows it, rounded to two places: "66.67 %".
std::string ShownPercentage(double percentage) {
    char text[kFormatBufferSize];
    std::string shown(text, FormatGeneralTo(text, RoundHalfEven(percentage, 2)));
    shown += " %";
    return shown;
}

// The cascade: the first passing row whose threshold the percentage
// reaches, else F. Null when a threshold that it reads is beyond the
// double range; the rows below the winner are not read.
const GradeRow* WinningRow(const GradeScale& scale, double percentage,
                           const std::array<std::string, kPassingGradeCount>& thresholds) {
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        const Converted<double> threshold = ParseLeadingNumber(thresholds[row]);
        if (!threshold) return nullptr;
        if (!(*threshold > percentage)) return &scale.passingRows[row];
    }
    return &scale.failingRow;
}

// The class of a CGPA text: the first band whose lowest CGPA it reaches.
std::string_view ClassOf(const GradeScale& scale, std::string_view cgpaText) {
    const Converted<double> cgpa = ParseNumberText(cgpaText);
    if (cgpa) {
        for (const ClassBand& band : scale.classBands)
            if (!(band.lowestCgpa > *cgpa)) return band.classText;
    }
    return scale.noClassText;
}

GradeResult ResultOf(const GradeScale& scale, const GradeRow& winner) {
    return GradeResult{
        .gradeLetter = std::string(winner.letter),
        .cgpaText = std::string(winner.cgpaText),
        .comment = std::string(winner.comment),
        .classText = std::string(ClassOf(scale, winner.cgpaText)),
    };
}

}  // namespace

std::optional<double> GradingPercentage(std::string_view markText, std::string_view fullMarkText) {
    const Converted<double> fullMark = ParseLeadingNumber(fullMarkText);
    if (!fullMark || *fullMark == 0.0) return std::nullopt;
    const Converted<double> mark = ParseLeadingNumber(markText);
    if (!mark) return std::nullopt;
    const Converted<double> quotient = Finite(*mark / *fullMark);
    if (!quotient) return std::nullopt;
    const Converted<double> limitedQuotient = ThroughFifteenDigits(*quotient);
    if (!limitedQuotient) return std::nullopt;
    const Converted<double> product = Finite(*limitedQuotient * 100.0);
    if (!product) return std::nullopt;
    const Converted<double> percentage = ThroughFifteenDigits(*product);
    if (!percentage) return std::nullopt;
    return *percentage;
}

GradingOutcome EvaluateGrading(const GradingInput& input) {
    GradingOutcome outcome;
    const std::optional<double> percentage = GradingPercentage(input.markText, input.fullMarkText);
    if (!percentage) return outcome;
    outcome.percentageDisplay = ShownPercentage(*percentage);

    // Graded on the 15-digit percentage, not the rounded one that is shown.
    const GradeScale& scale = GetGradeScale();
    const GradeRow* winner = WinningRow(scale, *percentage, input.thresholdTexts);
    if (winner != nullptr) outcome.grade = ResultOf(scale, *winner);
    return outcome;
}

}  // namespace grading
