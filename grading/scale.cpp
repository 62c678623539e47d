/*
 * Converts rounding rules to and from their texts and builds the window's scale in the general
 * Scale form. WindowScale joins the caller's lowest marks to the letters, CGPAs and comments of
 * GetGradeScale(), and takes each class from a table worked out on first use. UsualWindowScale
 * does the same with the default marks.
 */
#include "grading/scale.h"

#include "grading/number_text.h"

#include <charconv>

namespace grading {
namespace {

struct RuleName {
    RoundingRule::Kind kind;
    std::string_view name;
};
// Exact has no entry, as its text carries no places; Read and text() each handle it apart.
constexpr RuleName kRuleNames[] = {
    {RoundingRule::Kind::HalfUp, "half-up"},
    {RoundingRule::Kind::HalfEven, "half-even"},
    {RoundingRule::Kind::Down, "down"},
};

// The window's class of a CGPA text: the first band whose lowest CGPA it
// reaches, else "No Class".
std::string_view WindowClass(std::string_view cgpaText) {
    const GradeScale& scale = GetGradeScale();
    // A CGPA equal to a band's lowest earns that band; a text that ParseNumberText refuses gets
    // noClassText.
    if (const Converted<double> cgpa = ParseNumberText(cgpaText))
        for (const ClassBand& band : scale.classBands)
            if (!(band.lowestCgpa > *cgpa)) return band.classText;
    return scale.noClassText;
}

// Each row's class, F last, worked out once in a process.
const std::array<std::string_view, kPassingGradeCount + 1>& WindowClasses() {
    // Initialized once, even with several threads calling. It keeps views, so the texts of
    // GetGradeScale() must outlive it.
    static const auto classes = [] {
        std::array<std::string_view, kPassingGradeCount + 1> texts;
        for (std::size_t row = 0; row < kPassingGradeCount; ++row)
            texts[row] = WindowClass(GetGradeScale().passingRows[row].cgpaText);
        texts[kPassingGradeCount] = WindowClass(GetGradeScale().failingRow.cgpaText);
        return texts;
    }();
    return classes;
}

// `position` must be the row's index in WindowClasses(), with kPassingGradeCount for F.
ScaleGrade WindowGrade(const GradeRow& row, std::size_t position, std::string lowestMark) {
    return ScaleGrade{
        .label = std::string(row.letter),
        .lowestMark = std::move(lowestMark),
        .points = std::string(row.cgpaText),
        .comment = std::string(row.comment),
        .classText = std::string(WindowClasses()[position]),
    };
}

}  // namespace

std::optional<RoundingRule> RoundingRule::Read(std::string_view text) {
    if (text == "exact") return RoundingRule{};
    for (const RuleName& rule : kRuleNames) {
        // The length is tested before the colon is looked up, which keeps the index in range:
        // "half-up:2" is 7 + 2 characters.
        if (!text.starts_with(rule.name) || text.size() != rule.name.size() + 2 ||
            text[rule.name.size()] != ':')
            continue;
        const char digit = text.back();
        // One digit is all that fits, so "down:6" is read while "down:7" gives none.
        if (digit < '0' || digit > '0' + kMostRoundingPlaces) return std::nullopt;
        return RoundingRule{.kind = rule.kind, .places = digit - '0'};
    }
    return std::nullopt;
}

std::string RoundingRule::text() const {
    for (const RuleName& rule : kRuleNames) {
        if (rule.kind != kind) continue;
        // Room for any 32-bit int with its sign, so to_chars can't run out of space.
        char digits[12];
        char* end = std::to_chars(digits, digits + sizeof digits, places).ptr;
        return std::string(rule.name) + ":" + std::string(digits, end);
    }
    return "exact";
}

// The mark texts are copied unread, even when blank; F gets "0".
Scale WindowScale(const std::array<std::string, kPassingGradeCount>& thresholdTexts) {
    const GradeScale& window = GetGradeScale();
    Scale scale{.grades = {},
                .hasPoints = true,
                .hasComment = true,
                .hasClass = true,
                .pointsName = "CGPA",
                .rounding = {}};
    scale.grades.reserve(kPassingGradeCount + 1);
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        scale.grades.push_back(WindowGrade(window.passingRows[row], row, thresholdTexts[row]));
    scale.grades.push_back(WindowGrade(window.failingRow, kPassingGradeCount, "0"));
    return scale;
}

Scale UsualWindowScale() {
    std::array<std::string, kPassingGradeCount> marks;
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        marks[row] = GetGradeScale().passingRows[row].defaultLowestMark;
    return WindowScale(marks);
}

}  // namespace grading
