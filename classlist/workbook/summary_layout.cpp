/*
 * Lays out the Summary sheet as cells at absolute positions, free of any file format.
 * LayOutSummary() passes each mark column to one Layout, which writes its block below the one
 * before. The shared `row_` is the row being filled: put() and percentage() add a cell to it,
 * while heading() and counted() also move on to the next. Cells must be added left to right before
 * `row_` moves, since the list is in that order.
 */
#include "classlist/workbook/summary_layout.h"

#include "classlist/workbook/written_cells.h"
#include "grading/grading.h"

#include <utility>

namespace classlist::workbook {
namespace {

using Look = SummaryCell::Look;

class Layout {
  public:
    void block(const ColumnSummary& column) {
        const Summary& figures = column.figures;
        // Every block moves `row_` on, so it is 0 only for the first, which needs no break before
        // it.
        if (row_ > 0) layout_.pageBreaks.push_back(row_);
        put(0, "Mark column", Look::Bold);
        put(1, column.markColumn, Look::Bold);
        ++row_;
        const grading::GradeScale& scale = grading::GetGradeScale();
        heading("Grade", "Count", "Share");
        const std::size_t gradesFrom = row_;
        // The figures count the passing grades first, in the scale's order, and the failing grade
        // after them; the classes below run the same way, with no class last.
        for (std::size_t i = 0; i < figures.grades.size(); ++i)
            counted(i < grading::kPassingGradeCount ? scale.passingRows[i].letter
                                                    : scale.failingRow.letter,
                    figures.grades[i], figures.graded);
        // The chart covers the grade rows just written and starts level with their heading: in the
        // first block the heading is row 1, so grades start at row 2 and the anchor is 1.
        layout_.charts.push_back(
            {"Grades: " + column.markColumn, gradesFrom, row_ - 1, gradesFrom - 1});
        ++row_;
        heading("Class", "Count", "Share");
        for (std::size_t i = 0; i < figures.classes.size(); ++i)
            counted(
                i < grading::kClassBandCount ? scale.classBands[i].classText : scale.noClassText,
                figures.classes[i], figures.graded);
        ++row_;
        heading("Rows", "Count", {});
        // A total of 0 leaves the share out; it also keeps counted() from dividing by zero when
        // nothing is graded.
        counted("graded", figures.graded, 0);
        counted("no mark", figures.noMark, 0);
        counted("excused", figures.excused, 0);
        counted("not graded", figures.notGraded, 0);
        ++row_;
        heading("Percentage", {}, {});
        const std::pair<const char*, std::optional<double>> figuresOf[] = {
            {"lowest", figures.lowest},
            {"highest", figures.highest},
            {"mean", figures.mean},
            {"median", figures.median}};
        for (const auto& [name, value] : figuresOf) {
            put(0, name);
            // A figure without a value keeps its name, with the cell beside it left out.
            if (value) percentage(1, *value);
            ++row_;
        }
        // Leaves two blank rows after each block, the last included, and finish() counts them in
        // `rows`.
        row_ += 2;
    }

    SummaryLayout finish() {
        layout_.rows = row_;
        return std::move(layout_);
    }

  private:
    void put(std::size_t column, std::string_view text, Look look = Look::Plain) {
        layout_.cells.push_back({row_, column, std::string(text), std::nullopt, look, 0});
    }
    void heading(std::string_view a, std::string_view b, std::string_view c) {
        put(0, a, Look::Bold);
        if (!b.empty()) put(1, b, Look::BoldRight);
        if (!c.empty()) put(2, c, Look::BoldRight);
        ++row_;
    }
    // A percentage as the window shows it: rounded to two places, no
    // trailing zeros.
    void percentage(std::size_t column, double percent) {
        // Rounding comes first, so that text, fraction and decimals all come from one value: 2 of
        // 3 is 66.666..., rounded to 66.67 and stored as 0.6667 with two decimals.
        const double shown = grading::RoundHalfEven(percent, 2);
        const std::string text = grading::FormatGeneral(shown);
        layout_.cells.push_back({row_, column, text, Fraction(shown), Look::Percent,
                                 PercentDecimals(text).value_or(2)});
    }
    void counted(std::string_view name, std::size_t count, std::size_t of) {
        put(0, name);
        layout_.cells.push_back({row_, 1, std::to_string(count), double(count), Look::Plain, 0});
        if (of > 0) percentage(2, 100.0 * double(count) / double(of));
        ++row_;
    }

    SummaryLayout layout_;
    std::size_t row_ = 0;
};

}  // namespace

SummaryLayout LayOutSummary(std::span<const ColumnSummary> columns) {
    Layout layout;
    for (const ColumnSummary& column : columns) layout.block(column);
    return layout.finish();
}

}  // namespace classlist::workbook
