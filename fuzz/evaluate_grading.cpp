/*
 * Cuts fuzz bytes into the texts of a grading input, grades them by several routes and aborts when
 * two routes disagree. The outcome of EvaluateGrading is first held against the grade scale, by
 * row and by class band. The same texts then go through a PreparedScale built from the thresholds:
 * its full evaluation must equal that outcome, and its plain grade, where it gives one, must equal
 * the full evaluation.
 */
#include "fuzz/fuzz_check.h"
#include "grading/grading.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

using grading::EvaluateGrading;
using grading::GradeResult;
using grading::GradeRow;
using grading::GradingInput;

namespace {

// Letter, CGPA and comment are those of one row of the scale.
const GradeRow* RowOf(const GradeResult& grade) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    const auto matches = [&grade](const GradeRow& row) {
        return row.letter == grade.gradeLetter && row.cgpaText == grade.cgpaText &&
               row.comment == grade.comment;
    };
    // The failing row is stored apart from the passing rows, so both places are searched. A null
    // result means that the three texts do not stand together in one row.
    if (matches(scale.failingRow)) return &scale.failingRow;
    const auto found = std::find_if(scale.passingRows.begin(), scale.passingRows.end(), matches);
    return found == scale.passingRows.end() ? nullptr : &*found;
}

// The class that the bands give a CGPA text, worked out afresh.
std::string_view ClassOfCgpa(std::string_view cgpaText) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    const auto cgpa = grading::ParseNumberText(cgpaText);
    FUZZ_CHECK(cgpa.has_value());
    // The first band reached wins, so the answer depends on the order of classBands. A CGPA below
    // every band gets noClassText.
    for (const grading::ClassBand& band : scale.classBands)
        if (*cgpa >= band.lowestCgpa) return band.classText;
    return scale.noClassText;
}

// Comparing bits is stricter than ==: 0.0 and -0.0 differ here, while a NaN equals another with
// the same bits.
bool SameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The integer path of plain decimals and the double steps agree to the bit.
bool SameOutcome(const grading::GradingOutcome& a, const grading::GradingOutcome& b) {
    // Presence is compared first, since the next test dereferences b.grade on the strength of
    // a.grade alone.
    if (a.grade.has_value() != b.grade.has_value()) return false;
    if (a.grade &&
        (a.grade->gradeLetter != b.grade->gradeLetter || a.grade->cgpaText != b.grade->cgpaText ||
         a.grade->comment != b.grade->comment || a.grade->classText != b.grade->classText))
        return false;
    if (a.percentage.has_value() != b.percentage.has_value()) return false;
    if (a.percentage && !SameDouble(*a.percentage, *b.percentage)) return false;
    // These are compared with or without a grade, so both routes must also leave the same values
    // behind when nothing is graded.
    return a.percentageDisplay == b.percentageDisplay && a.noGrade == b.noGrade &&
           SameDouble(a.shownPercentage, b.shownPercentage) && a.gradeRow == b.gradeRow &&
           a.classBand == b.classBand && SameDouble(a.cgpa, b.cgpa) && SameDouble(a.mark, b.mark) &&
           SameDouble(a.fullMark, b.fullMark);
}

// The integer path's grade without an outcome's texts: the same figures,
// the same display, the texts of the same row of the scale.
bool SamePlain(const grading::PlainGrade& plain, const grading::Scale& scale,
               const grading::GradingOutcome& full) {
    // A plain grade stands for a complete result, so the full outcome must have both grade and
    // percentage. The row number is bounded before it indexes the grades.
    if (!full.grade || !full.percentage || plain.gradeRow >= scale.grades.size()) return false;
    const grading::ScaleGrade& row = scale.grades[plain.gradeRow];
    return plain.displayText() == full.percentageDisplay && plain.gradeRow == full.gradeRow &&
           row.label == full.grade->gradeLetter && row.points == full.grade->cgpaText &&
           row.comment == full.grade->comment && row.classText == full.grade->classText &&
           SameDouble(plain.percentage, *full.percentage) &&
           SameDouble(plain.shown, full.shownPercentage) && plain.classBand == full.classBand &&
           SameDouble(plain.cgpa, full.cgpa) && SameDouble(plain.mark, full.mark) &&
           SameDouble(plain.fullMark, full.fullMark);
}

}  // namespace

// Input: the mark, the full mark and the eleven thresholds, separated by NUL
// bytes; missing fields are empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto next = [&rest] {
        // Without a NUL, find gives npos and both min calls clamp to what is left. With "45", NUL,
        // "100", the first call takes "45" and drops three bytes, the second takes "100" and
        // empties rest, and later calls return empty texts.
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        const std::string_view field = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return std::string(field);
    };
    GradingInput input;
    input.markText = next();
    input.fullMarkText = next();
    for (auto& threshold : input.thresholdTexts) threshold = next();

    const auto outcome = EvaluateGrading(input);
    if (outcome.percentageDisplay) FUZZ_CHECK(outcome.percentageDisplay->ends_with(" %"));
    FUZZ_CHECK(outcome.percentageDisplay.has_value() ==
               grading::GradingPercentage(input.markText, input.fullMarkText).has_value());
    // A percentage may stand without a grade, but a grade needs a percentage.
    if (outcome.grade) {
        FUZZ_CHECK(outcome.percentageDisplay.has_value());
        FUZZ_CHECK(RowOf(*outcome.grade) != nullptr);
        FUZZ_CHECK(outcome.grade->classText == ClassOfCgpa(outcome.grade->cgpaText));
    }
    FUZZ_CHECK(EvaluateGrading(input).grade.has_value() == outcome.grade.has_value());
    const grading::PreparedScale prepared(input.thresholdTexts);
    const grading::GradingOutcome full =
        prepared.evaluateInFull(input.markText, input.fullMarkText);
    FUZZ_CHECK(SameOutcome(outcome, full));
    if (const auto plain = prepared.evaluatePlain(input.markText, input.fullMarkText))
        FUZZ_CHECK(SamePlain(*plain, prepared.scale(), full));
    return 0;
}
