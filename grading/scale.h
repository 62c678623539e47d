#pragma once

// A grade scale of any shape: 2 to 40 grades, each with a label and the
// lowest percentage that earns it, and perhaps points (a CGPA or GPA
// figure), a comment and a class; and the rounding rule that says which
// number is shown and graded. The window's scale is one of them.

#include "grading/grade_scale.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grading {

inline constexpr std::size_t kFewestGrades = 2;
inline constexpr std::size_t kMostGrades = 40;
inline constexpr int kMostRoundingPlaces = 6;

// Which number a percentage is graded on, and how it is shown.
struct RoundingRule {
    enum class Kind : unsigned char {
        // The window's: the percentage to 15 significant digits is graded,
        // and shown rounded half to even to two places.
        Exact,
        HalfUp,    // rounded to `places`, halves away from zero, shown and graded so
        HalfEven,  // likewise, halves to the even digit
        Down,      // cut after `places` (towards zero), shown and graded so
    };
    Kind kind = Kind::Exact;
    int places = 2;  // 0 to kMostRoundingPlaces; Exact always shows 2 at most

    // "exact", "half-up:N", "half-even:N" or "down:N" with N from 0 to 6;
    // none for any other text.
    static std::optional<RoundingRule> Read(std::string_view text);
    // The text Read reads.
    std::string text() const;
    bool operator==(const RoundingRule&) const = default;
};

struct ScaleGrade {
    std::string label;
    // The lowest percentage that earns it, as ParseLeadingNumber reads it;
    // the bottom grade's is never compared ("0").
    std::string lowestMark;
    // Empty where the scale has no such column.
    std::string points;  // a number's text, with the decimal point
    std::string comment;
    std::string classText;
};

struct Scale {
    // In cascade order: a percentage earns the first grade whose lowest mark
    // it reaches; the last, the bottom grade, takes every percentage below
    // them all.
    std::vector<ScaleGrade> grades;
    bool hasPoints = false;
    bool hasComment = false;
    bool hasClass = false;
    std::string pointsName = "Points";  // the points column's header
    RoundingRule rounding;
};

// The window's scale from the texts of its eleven boxes, A+ first, as they
// stand: the grades A+ to D with those lowest marks, F below, the CGPA
// ("CGPA"), comment and class of each as the window shows them.
Scale WindowScale(const std::array<std::string, kPassingGradeCount>& thresholdTexts);

// The window's scale with the lowest marks it starts with.
Scale UsualWindowScale();

}  // namespace grading
