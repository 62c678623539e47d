// A scale file of any bytes: it is refused with a scale's or the CSV
// reader's failure, or read as a scale that holds 2 to 40 grades in cascade
// order above a bottom grade at 0, that --print-scale writes so that it
// reads back as the same, and that grades any mark into one of its grades.

#include "classlist/scale.h"
#include "fuzz/fuzz_check.h"
#include "grading/course.h"
#include "grading/decimal.h"
#include "grading/number_text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

using classlist::Failure;

namespace {

// A kind that is not listed aborts the run, so a new reason to refuse a scale file needs its case
// here too.
bool IsScaleFailure(Failure::Kind kind) {
    using Kind = Failure::Kind;
    switch (kind) {
        case Kind::LowestMarkNotANumber:
        case Kind::LowestMarkOutOfRange:
        case Kind::LowestMarksRise:
        case Kind::ScaleFileHeader:
        case Kind::ScaleFileGrade:
        case Kind::ScaleFileGradeTwice:
        case Kind::ScaleFileGradeMissing:
        case Kind::ScaleFileRow:
        case Kind::ScaleFileFailingRow:
        case Kind::ScaleFileColumn:
        case Kind::ScaleFileLabelEmpty:
        case Kind::ScaleFileLabelTwice:
        case Kind::ScaleFileLowestMark:
        case Kind::ScaleFileLowestMarkRange:
        case Kind::ScaleFileBelowZero:
        case Kind::ScaleFilePoints:
        case Kind::ScaleFileExtraCell:
        case Kind::ScaleFileControl:
        case Kind::ScaleFileSameLowestMark:
        case Kind::ScaleFileGradeCount:
        case Kind::ScaleFileNoBottom:
        case Kind::ScaleFileRounding:
        case Kind::ScaleFileNotText:
        // What the CSV reader refuses in any file.
        case Kind::UnterminatedQuote:
        case Kind::MisplacedQuote:
        case Kind::RowTooLong:
        case Kind::InvalidUtf16:
            return true;
        default:
            return false;
    }
}

// The caller owns the descriptor and has to close it. A short write fails the check, so a
// truncated file does not pass for the input.
int MemoryFile(const std::string& bytes) {
    const int fd = ::memfd_create("scale", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

std::expected<classlist::Scale, Failure> Read(const std::string& bytes, bool decimalPoint) {
    const int fd = MemoryFile(bytes);
    // ScaleFromFile takes a path, and a memfd is reachable by one only through /proc while its
    // descriptor is open, so the close comes after the read.
    auto scale = classlist::ScaleFromFile("/proc/self/fd/" + std::to_string(fd), decimalPoint);
    ::close(fd);
    return scale;
}

void CheckShape(const classlist::Scale& scale) {
    const grading::Scale& grades = scale.grades;
    FUZZ_CHECK(grades.grades.size() >= grading::kFewestGrades &&
               grades.grades.size() <= grading::kMostGrades);
    // A scale in window form has a fixed size, the passing grades and one more, and skips the
    // checks of its lowest marks below.
    if (scale.windowForm) {
        FUZZ_CHECK(grades.grades.size() == grading::kPassingGradeCount + 1);
        return;
    }
    // Strictly falling lowest marks, exactly and as the engine's doubles,
    // down to the bottom grade at 0.
    for (std::size_t i = 0; i < grades.grades.size(); ++i) {
        // Both readings are needed: 50.00000000000000001 is above 50 as an exact decimal, yet both
        // become the same double, and then the last check of the loop fails.
        const auto exact = grading::Decimal::Read(grades.grades[i].lowestMark);
        const auto value = grading::ParseLeadingNumber(grades.grades[i].lowestMark);
        FUZZ_CHECK(exact && value && !exact->negative());
        if (i + 1 == grades.grades.size()) FUZZ_CHECK(exact->isZero());
        if (i == 0) continue;
        // Dereferenced below without a test, because the previous pass has already checked that
        // this mark can be read.
        const auto above = grading::Decimal::Read(grades.grades[i - 1].lowestMark);
        FUZZ_CHECK(*above > *exact);
        FUZZ_CHECK(*grading::ParseLeadingNumber(grades.grades[i - 1].lowestMark) > *value);
    }
}

void CheckSame(const classlist::Scale& a, const classlist::Scale& b) {
    FUZZ_CHECK(a.windowForm == b.windowForm && a.decimalComma == b.decimalComma);
    FUZZ_CHECK(a.grades.rounding == b.grades.rounding);
    FUZZ_CHECK(a.grades.hasPoints == b.grades.hasPoints &&
               a.grades.hasComment == b.grades.hasComment &&
               a.grades.hasClass == b.grades.hasClass);
    // The name of the points matters only where the scale has points.
    FUZZ_CHECK(!a.grades.hasPoints || a.grades.pointsName == b.grades.pointsName);
    FUZZ_CHECK(a.grades.grades.size() == b.grades.grades.size());
    for (std::size_t i = 0; i < a.grades.grades.size(); ++i) {
        const grading::ScaleGrade& x = a.grades.grades[i];
        const grading::ScaleGrade& y = b.grades.grades[i];
        // Lowest marks are compared as texts, not as values, so a mark of "50" that came back as
        // "50.0" would fail.
        FUZZ_CHECK(x.label == y.label && x.lowestMark == y.lowestMark && x.points == y.points &&
                   x.comment == y.comment && x.classText == y.classText);
    }
}

// Any mark earns one of the grades, by the scale's rule.
void CheckGrades(const classlist::Scale& scale) {
    const grading::PreparedScale prepared(scale.grades);
    // With a full mark of 100 each mark is its own percentage. The list covers both ends, a
    // negative, a huge value, a mark close to a half and one with more digits than a double holds.
    for (const char* mark : {"0", "100", "-3", "49.995", "1e300", "66.6666666666666666"}) {
        const grading::GradingOutcome outcome = grading::EvaluateWithRule(prepared, mark, "100");
        FUZZ_CHECK(outcome.percentageDisplay.has_value());
        FUZZ_CHECK(outcome.grade.has_value());
        // The row number is bounded here because the label check below indexes the grades with it.
        FUZZ_CHECK(outcome.gradeRow < scale.grades.grades.size());
        FUZZ_CHECK(outcome.classBand < prepared.classCount());
        FUZZ_CHECK(outcome.grade->gradeLetter == scale.grades.grades[outcome.gradeRow].label);
    }
    // A mark below the bottom grade's 0 still earns that grade, which is the last in the list.
    const grading::GradingOutcome bottom = grading::EvaluateWithRule(prepared, "-1", "100");
    FUZZ_CHECK(bottom.gradeRow + 1 == scale.grades.grades.size());
}

}  // namespace

// Input: a byte whose lowest bit sets decimalPoint (1 gives true, 2 gives false), then the bytes
// of the scale file, which may be none. A refused file ends the run once its failure kind is
// checked; an accepted scale goes on to the checks of shape, round trip and grading.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool decimalPoint = (data[0] & 1) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto scale = Read(bytes, decimalPoint);
    if (!scale) {
        FUZZ_CHECK(IsScaleFailure(scale.error().kind));
        return 0;
    }
    CheckShape(*scale);
    // Read back with the same decimalPoint as the first time, so that the text written is the only
    // thing that could change the scale.
    const auto again = Read(classlist::ScaleText(*scale), decimalPoint);
    FUZZ_CHECK(again.has_value());
    CheckSame(*scale, *again);
    CheckGrades(*scale);
    return 0;
}
