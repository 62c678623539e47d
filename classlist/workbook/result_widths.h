#pragma once

// How wide the results of a mark column may print: the widest text that
// each of the five result columns can hold, in ems (workbook::TextWidth),
// so that a copy of a workbook, which writes the column widths before the
// rows, makes them wide enough for every row.

#include <array>

namespace classlist::workbook {

// Percentage ("100.00 %"), grade, CGPA ("4.00"), comment and class.
std::array<double, 5> WidestResults();

}  // namespace classlist::workbook
