#include "grading/grading_rules.h"

#include "grading/format_general_to.h"
#include "grading/number_text.h"

#include <cmath>
#include <string_view>

namespace grading {
namespace {

// The class of a CGPA text: the first band whose lowest CGPA it reaches.
std::string_view ClassOf(const GradeScale& scale, std::string_view cgpaText) {
    const Converted<double> cgpa = ParseNumberText(cgpaText);
    if (cgpa) {
        for (const ClassBand& band : scale.classBands)
            if (!(band.lowestCgpa > *cgpa)) return band.classText;
    }
    return scale.noClassText;
}

}  // namespace

GradingOutcome EvaluateGrading(const GradingInput& input) {
    GradingOutcome outcome;

    const Converted<double> fullMark = ParseLeadingNumber(input.fullMarkText);
    if (!fullMark || *fullMark == 0.0) return outcome;
    const Converted<double> mark = ParseLeadingNumber(input.markText);
    if (!mark) return outcome;
    const double quotient = *mark / *fullMark;
    if (!std::isfinite(quotient)) return outcome;

    // Both the quotient and the percentage pass through 15-digit text, so
    // that 34.8 of 40 is exactly 87 and not 86.99999999999999.
    char text[kFormatBufferSize];
    const Converted<double> limitedQuotient =
        ParseNumberText(std::string_view(text, FormatGeneralTo(text, quotient)));
    if (!limitedQuotient) return outcome;
    const double product = *limitedQuotient * 100.0;
    if (!std::isfinite(product)) return outcome;
    const Converted<double> percentage =
        ParseNumberText(std::string_view(text, FormatGeneralTo(text, product)));
    if (!percentage) return outcome;

    const std::size_t shownLength = FormatGeneralTo(text, RoundHalfEven(*percentage, 2));
    outcome.percentageDisplay.emplace(text, shownLength).append(" %");

    // Graded on the 15-digit percentage, not the rounded one that is shown.
    const GradeScale& scale = GetGradeScale();
    const GradeRow* winner = &scale.failingRow;
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        const Converted<double> threshold = ParseLeadingNumber(input.thresholdTexts[row]);
        if (!threshold) return outcome;
        if (!(*threshold > *percentage)) {
            winner = &scale.passingRows[row];
            break;
        }
    }

    outcome.grade.emplace(GradeResult{
        .gradeLetter = std::string(winner->letter),
        .cgpaText = std::string(winner->cgpaText),
        .comment = std::string(winner->comment),
        .classText = std::string(ClassOf(scale, winner->cgpaText)),
    });
    return outcome;
}

}  // namespace grading
