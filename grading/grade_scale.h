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

// The scale itself, visible to the compiler, so that users can check what
// they build from it (the window's box names) when they are compiled.
inline constexpr GradeScale kGradeScale{
    .passingRows = {{
        {"A+", "txtAplus", "97", "4.00", "Excellent"},
        {"A", "txtA", "90", "4.00", "Excellent"},
        {"A-", "txtAminus", "87", "3.70", "Very Good"},
        {"B+", "txtBplus", "83", "3.30", "Good"},
        {"B", "txtB", "80", "3.00", "Good"},
        {"B-", "txtBminus", "77", "2.70", "Good"},
        {"C+", "txtCplus", "73", "2.30", "Fair"},
        {"C", "txtC", "70", "2.00", "Fair"},
        {"C-", "txtCminus", "67", "1.70", "Fair"},
        {"D+", "txtDplus", "63", "1.30", "Passing"},
        {"D", "txtD", "60", "1.00", "Passing"},
    }},
    .failingRow = {"F", "", "", "0.00", "Fail"},
    .classBands = {{
        {3.0, "First Class"},
        {2.5, "Second Class"},
        {2.0, "Third Class"},
    }},
    .noClassText = "No Class",
};

const GradeScale& GetGradeScale();

}  // namespace grading
