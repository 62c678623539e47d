#pragma once

// The Summary sheet that a workbook's writer adds, laid out once for every
// format: for each mark column a block of figures, its grades beside a
// column chart of them, each block on a page of its own.

#include "classlist/summary.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace classlist::workbook {

struct SummaryCell {
    enum class Look : unsigned char { Plain, Bold, BoldRight, Percent };
    std::size_t row = 0, column = 0;  // 0-based
    std::string text;                 // a text, where `number` is none
    std::optional<double> number;     // a count, or a percentage's fraction
    Look look = Look::Plain;
    std::size_t decimals = 0;  // of a percentage, as the window shows it
};

// A chart of the counts in column B of rows [first, last], named by
// column A, its top left corner at `anchorRow` in column E.
struct SummaryChart {
    std::string title;
    std::size_t first = 0, last = 0, anchorRow = 0;
};

struct SummaryLayout {
    std::vector<SummaryCell> cells;  // row by row, left to right
    std::vector<SummaryChart> charts;
    std::vector<std::size_t> pageBreaks;  // the rows that start a page, after the first
    std::size_t rows = 0;
};

inline constexpr std::size_t kSummaryChartColumn = 4;
// The chart's size, in the cells it covers.
inline constexpr std::size_t kSummaryChartColumns = 8;
inline constexpr std::size_t kSummaryChartRows = 15;

SummaryLayout LayOutSummary(std::span<const ColumnSummary> columns);

}  // namespace classlist::workbook
