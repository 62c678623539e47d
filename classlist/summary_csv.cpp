/*
 * Writes column summaries as CSV, one figure to a row. WriteSummaryCsv writes the header, then
 * passes its one CsvRowWriter to WriteFigures for each column, where a FigureWriter puts the
 * column's name before the figure. A scale of 5 grades without classes gives 5 + 0 + 4 + 4 = 13
 * rows a column.
 */
#include "classlist/summary_csv.h"

#include "classlist/csv/csv_writer.h"
#include "classlist/rows.h"
#include "grading/grading.h"

#include <algorithm>
#include <string>

namespace classlist {
namespace {

std::string Count(std::size_t value) {
    return std::to_string(value);
}

// Each figure a row of four cells.
class FigureWriter {
  public:
    FigureWriter(CsvRowWriter& writer, const std::string& column, bool decimalComma)
        : writer_(writer), column_(column), decimalComma_(decimalComma) {}

    void figure(std::string_view kind, std::string_view name, std::string_view value) {
        const Cell cells[] = {{.text = column_}, {.text = kind}, {.text = name}, {.text = value}};
        writer_.row(Row{.cells = cells, .line = 0}, {});
    }
    // An absent percentage still gets its row, with an empty value: all four where no row was
    // graded, the median alone where the counter left it out.
    void percentage(std::string_view name, const std::optional<double>& value) {
        std::string text = value ? grading::FormatGeneral(*value) : std::string();
        // The text is made with a point and changed afterwards: 62.25 becomes "62,25".
        if (decimalComma_) std::replace(text.begin(), text.end(), '.', ',');
        figure("percentage", name, text);
    }

  private:
    // Held by reference, as the column's name is, so both must outlive this object.
    CsvRowWriter& writer_;
    const std::string& column_;
    bool decimalComma_;
};

void WriteFigures(CsvRowWriter& writer, const ColumnSummary& column, bool decimalComma) {
    const Summary& s = column.figures;
    FigureWriter out(writer, column.markColumn, decimalComma);
    for (std::size_t row = 0; row < s.grades.size(); ++row)
        out.figure("grade", s.gradeLabels[row], Count(s.grades[row]));
    for (std::size_t band = 0; band < s.classes.size(); ++band)
        out.figure("class", s.classTexts[band], Count(s.classes[band]));
    out.figure("rows", "graded", Count(s.graded));
    out.figure("rows", "no mark", Count(s.noMark));
    out.figure("rows", "excused", Count(s.excused));
    out.figure("rows", "not graded", Count(s.notGraded));
    out.percentage("lowest", s.lowest);
    out.percentage("highest", s.highest);
    out.percentage("mean", s.mean);
    out.percentage("median", s.median);
}

}  // namespace

std::expected<void, Failure> WriteSummaryCsv(ByteSink& sink, std::span<const ColumnSummary> columns,
                                             bool decimalComma) {
    // The delimiter follows the decimal mark, so that a decimal comma is not taken for the end of
    // a field.
    CsvRowWriter writer(sink, CsvLayout{.delimiter = decimalComma ? ';' : ','});
    const Cell header[] = {
        {.text = "Mark column"}, {.text = "Kind"}, {.text = "Name"}, {.text = "Value"}};
    writer.header(Row{.cells = header, .line = 1}, {});
    for (const ColumnSummary& column : columns) WriteFigures(writer, column, decimalComma);
    return writer.finish();
}

}  // namespace classlist
