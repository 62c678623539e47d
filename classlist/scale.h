#pragma once

// The scale a class list is graded with: the usual one, eleven lowest
// marks typed on the command line, a preset by name, or a CSV file that a
// course keeps, in the window's eleven-row form or of any shape. Each is
// checked before any row is read.

#include "classlist/failure.h"
#include "grading/grade_scale.h"
#include "grading/scale.h"

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace classlist {

struct Scale {
    // The grades, the result columns they give and the rounding rule.
    grading::Scale grades;
    // The window's scale given by its eleven lowest marks (the usual one,
    // --thresholds, a file of the eleven-row form, the preset "kestavo"):
    // written back in that form.
    bool windowForm = true;
    // With windowForm: A+ down to D, as the engine reads them ("." is the
    // decimal point).
    std::array<std::string, grading::kPassingGradeCount> lowestMarks;
    // They were given with decimal commas, and are written back so.
    bool decimalComma = false;
    // One of them was read with grouping points: "1.000" as 1000.
    bool groupingPoints = false;
};

Scale UsualScale();

// The window's scale of these eleven lowest marks, A+ first, as typed.
// Inline: the database and Python builds take the grading rules without
// the scale file reader.
inline Scale WindowFormScale(
    const std::array<std::string, grading::kPassingGradeCount>& lowestMarks) {
    Scale scale;
    scale.lowestMarks = lowestMarks;
    scale.grades = grading::WindowScale(lowestMarks);
    return scale;
}

// Eleven texts separated by commas, or by semicolons where the list holds
// one; then a comma in a text is its decimal point, unless `decimalPoint`.
std::expected<Scale, Failure> ScaleFromList(std::string_view list, bool decimalPoint);

// A file with the header "Grade,Lowest mark", perhaps with columns of
// points (headed "Points" or another name), "Comment" and "Class", and a
// row for each grade in any order; ";" and decimal commas as in class
// lists; perhaps a row "Rounding" with the rule. With two columns and the
// grades A+ to D (and perhaps F at 0), it is the window's scale with those
// lowest marks.
std::expected<Scale, Failure> ScaleFromFile(const std::string& path, bool decimalPoint);
// The same from an open file, which the caller keeps; failures name it `path`.
std::expected<Scale, Failure> ScaleFromDescriptor(int fd, const std::string& path,
                                                  bool decimalPoint);

// A preset by its name (grading/presets.h); none for another name.
std::optional<Scale> ScaleFromPreset(std::string_view name, bool decimalComma);

// The scale in the form ScaleFromFile reads: the eleven-row form for the
// window's, else every grade with its columns; a row "Rounding" last where
// the rule is not exact.
std::string ScaleText(const Scale& scale);

}  // namespace classlist
