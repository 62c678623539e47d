/*
 * Starts from fixed texts for the percentage and the CGPA, then widens the grade, comment and
 * class columns over the texts of the current grade scale, measured as plain, not bold.
 */
#include "classlist/workbook/result_widths.h"

#include "classlist/workbook/written_cells.h"
#include "grading/grading.h"

#include <algorithm>
#include <string_view>

namespace classlist::workbook {

std::array<double, 5> WidestResults() {
    std::array<double, 5> widest{TextWidth("100.00 %", false), 0, TextWidth("4.00", false), 0, 0};
    const auto widen = [&widest](std::size_t result, std::string_view text) {
        widest[result] = std::max(widest[result], TextWidth(text, false));
    };
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (const grading::GradeRow& row : scale.passingRows) {
        widen(1, row.letter);
        widen(3, row.comment);
    }
    // The failing row and the no-class text stand outside the lists looped over, so they widen
    // separately.
    widen(1, scale.failingRow.letter);
    widen(3, scale.failingRow.comment);
    for (const grading::ClassBand& band : scale.classBands) widen(4, band.classText);
    widen(4, scale.noClassText);
    return widest;
}

}  // namespace classlist::workbook
