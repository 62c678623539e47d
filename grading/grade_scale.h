#pragma once

// The one constant grade scale: eleven passing grades, the failing grade and
// the class bands.

#include <array>
#include <cstddef>
#include <string_view>

namespace grading {

inline constexpr std::size_t kPassingGradeCount = 11;
inline constexpr std::size_t kClassBandCount = 3;

struct GradeRow {
    std::string_view letter;
    std::string_view thresholdBox;       // name of the window's box; empty for F
    std::string_view defaultLowestMark;  // empty for F
    std::string_view cgpaText;
    std::string_view comment;
};

struct ClassBand {
    double lowestCgpa;
    std::string_view classText;
};

struct GradeScale {
    std::array<GradeRow, kPassingGradeCount> passingRows;  // cascade order, A+ first
    GradeRow failingRow;
    std::array<ClassBand, kClassBandCount> classBands;  // highest first
    std::string_view noClassText;
};

const GradeScale& GetGradeScale();

}  // namespace grading
