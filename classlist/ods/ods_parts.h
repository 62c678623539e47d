#pragma once

// The pieces of an OpenDocument spreadsheet that a graded list adds: its
// cells as XML, the styles of the results (a percentage data style, the
// CGPA's two decimals, the bold header), the Summary table with a column
// chart of each mark column's grades as an embedded object, and the page
// layouts that print a wide sheet legibly. A writer of a whole new .ods
// puts them together; a writer that copies a teacher's workbook puts the
// same pieces into the workbook's own parts.

#include "classlist/rows.h"
#include "classlist/summary.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace classlist::ods {

// The namespaces that the pieces use, declared on a document's root.
extern const std::string_view kNamespaces;

// The names of the styles that the pieces refer to, all in
// ResultStyles(): none begins as a style of a spreadsheet program's own.
inline constexpr std::string_view kBoldStyle = "KgBold";
inline constexpr std::string_view kBoldRightStyle = "KgBoldRight";
inline constexpr std::string_view kCgpaStyle = "KgCgpa";
// "0 %", "0.0 %" or "0.00 %", and up to six decimals for a rounding
// rule's (MoreResultStyles).
std::string_view PercentStyle(std::size_t decimals);

// The styles of results that the window's scale never needs: percentages
// of 3 to 6 decimals (a rounding rule's) and points of other than two. A
// writer notes those its cells use, for ResultStyles.
struct MoreResultStyles {
    std::array<bool, 7> percentDecimals{};
    std::array<bool, 16> pointsDecimals{};
};

// The data styles and cell styles of the results, and the style of a row
// that starts a printed page: for content.xml's office:automatic-styles.
std::string ResultStyles(const MoreResultStyles& more = {});
inline constexpr std::string_view kPageBreakRowStyle = "KgRowPageBreak";

// `text` as XML character data or an attribute's value: markup escaped,
// and every byte that is no character of XML 1.0 as U+FFFD.
void AppendEscaped(std::string& out, std::string_view text);

// Cells, as they stand in a table:table-row. A text's line breaks become
// paragraphs, its tabs and runs of spaces the elements that keep them.
void AppendTextCell(std::string& out, std::string_view text, std::string_view style = {});
void AppendNumberCell(std::string& out, double value, std::string_view style = {},
                      std::string_view shown = {});
void AppendEmptyCells(std::string& out, std::size_t count);
// A percentage as the window shows it ("87 %"): the fraction it stands for
// with a percentage data style; the text itself where no style shows it so.
void AppendPercentageCell(std::string& out, std::string_view shown, double percent);
// A list's cell of a percentage, its value the fraction ("0.973" shown as
// "97.3%"), shown with up to two decimals.
void AppendPercentValueCell(std::string& out, double value, std::size_t decimals,
                            std::string_view shown);

// The cells of one mark column's results, in order: the percentage and the
// CGPA (points) numbers, the grade, comment and class texts, as many as the
// scale has (Results::columns); empty cells where there is no result. The
// styles beyond the window's that they use are noted in `more`.
void AppendResultCells(std::string& out, const Results& results, MoreResultStyles* more = nullptr);
// How wide each of the result cells prints, in ems (see
// workbook::TextWidth), for the columns' widths: the first
// results.columnCount() of `ems`.
void ResultWidths(const Results& results, std::span<double, 5> ems);

// A cell range of a table, as a chart or a database range names it:
// "Summary.A3:Summary.B14", the table's name quoted where it must be.
std::string CellRange(std::string_view table, std::size_t firstColumn, std::size_t firstRow,
                      std::size_t lastColumn, std::size_t lastRow);

// The Summary table: each mark column's figures in a block on a printed
// page of its own, its grades beside a column chart of them.
struct SummaryParts {
    std::string table;                // a table:table element
    std::vector<std::string> charts;  // each chart object's content.xml, in order
};
// `name`: the table's (free in the workbook); `firstObject`: the number of
// the first chart's object, "Object N"; `tableStyle`: the table's style.
SummaryParts SummaryTable(std::span<const ColumnSummary> columns, std::string_view name,
                          std::size_t firstObject, std::string_view tableStyle);

// The folder of the object of a chart: "Object 3".
std::string ObjectFolder(std::size_t number);
// An object's styles.xml, which holds no style.
std::string ChartObjectStyles();
// The manifest's entries of `count` chart objects from `first` on.
std::string ObjectManifestEntries(std::size_t first, std::size_t count);

// Printing. The width of a column at the default font (10 pt) for its
// widest text in ems, and for a header cell with a filter button.
double ColumnWidthPoints(double ems, double headerEms);
// A page layout (for styles.xml's office:automatic-styles) that prints
// landscape, with a grid, a sheet whose columns are `width` points wide
// at full size: fitted to the page's width only while the text stays at
// 8 pt or more (workbook::PrintFitOf).
std::string PageLayout(std::string_view name, double width, bool grid);
// A master page over that layout, for office:master-styles.
std::string MasterPage(std::string_view name, std::string_view layout);
// A table style (for content.xml's automatic styles) that prints on it.
std::string TableStyle(std::string_view name, std::string_view masterPage);

}  // namespace classlist::ods
