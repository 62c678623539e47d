#pragma once

// The eleven lowest marks a class list is graded with: the usual ones, a
// list typed on the command line, or a small CSV file that a course keeps.
// Each is checked before any row is read.

#include "classlist/failure.h"
#include "grading/grade_scale.h"

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace classlist {

struct Scale {
    // A+ down to D, as the engine reads them: "." is the decimal point.
    std::array<std::string, grading::kPassingGradeCount> lowestMarks;
    // They were given with decimal commas, and are written back so.
    bool decimalComma = false;
    // One of them was read with grouping points: "1.000" as 1000.
    bool groupingPoints = false;
};

Scale UsualScale();

// Eleven texts separated by commas, or by semicolons where the list holds
// one; then a comma in a text is its decimal point, unless `decimalPoint`.
std::expected<Scale, Failure> ScaleFromList(std::string_view list, bool decimalPoint);

// A file with the header "Grade,Lowest mark" and a row for each grade,
// in any order; ";" and decimal commas as in class lists. A row of F, with
// a lowest mark of 0 or none, may stand among them and says nothing more.
std::expected<Scale, Failure> ScaleFromFile(const std::string& path, bool decimalPoint);

// The scale in the form ScaleFromFile reads.
std::string ScaleText(const Scale& scale);

}  // namespace classlist
