#pragma once

// The graded list written as an Office Open XML workbook with
// libxlsxwriter, in its constant-memory mode: rows go to a temporary file
// as they come. The workbook is made whole in a scratch file of the sink's,
// read back to check that every part of it is whole (libxlsxwriter does
// not check its own writes into temporary files), and only then written
// into the sink. The input's cells keep their types; the added columns are a
// percentage and a CGPA that a spreadsheet computes with, and three texts.
// The header is bold, frozen and filtered, the columns as wide as their
// texts. A second sheet, "Summary", holds each mark column's figures and a
// chart of its grades, drawn by the spreadsheet itself.

#include "classlist/output/byte_sink.h"
#include "classlist/rows.h"
#include "classlist/summary.h"
#include "grading/grade_scale.h"

#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace classlist::xlsx {

struct XlsxWriteOptions {
    // The list's texts read with decimal commas: "34,8" and "1.234,5" are numbers.
    bool decimalComma = false;
};

class XlsxRowWriter final : public RowWriter {
  public:
    // Writes the workbook into `sink`, which the caller keeps.
    static std::expected<std::unique_ptr<XlsxRowWriter>, Failure> Create(
        ByteSink& sink, XlsxWriteOptions options = {});
    ~XlsxRowWriter() override;
    XlsxRowWriter(const XlsxRowWriter&) = delete;
    XlsxRowWriter& operator=(const XlsxRowWriter&) = delete;

    void header(const Row& row, std::span<const std::string> addedNames) override;
    void row(const Row& row, std::span<const Results> results) override;
    // The Summary sheet, once, after the last row.
    void summary(std::span<const ColumnSummary> columns) override;
    std::expected<void, Failure> finish() override;

  private:
    XlsxRowWriter(ByteSink& sink, NamedScratchFile scratch, XlsxWriteOptions options);
    // The row's cells; those beyond the header's width after `resultColumns` more.
    void cells(const Row& row, lxw_format* format, std::size_t resultColumns);
    void results(const Results& results);
    void text(std::size_t column, std::string_view text, lxw_format* format = nullptr);
    void number(std::size_t column, double value, std::string_view shown, lxw_format* format);
    void widen(std::size_t column, std::string_view shown, bool header);
    void percentage(std::size_t column, std::string_view text, double percent);
    lxw_format* percentFormat(std::size_t decimals);
    lxw_format* pointsFormat(std::string_view shown);
    // A workbook's percentage cell, shown with as many decimals as its text.
    void percentCell(std::size_t column, const Cell& cell);
    void check(int error);
    void checkRowsFile();
    void nextRow();
    void endRow();
    std::expected<void, Failure> close();

    ByteSink& sink_;
    NamedScratchFile scratch_;                       // where the workbook is made
    std::optional<std::string> temporaryDirectory_;  // libxlsxwriter's, for its other files
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::array<lxw_format*, 3> percent_{};  // by decimals: "0 %", "0.0 %", "0.00 %"
    lxw_format* cgpa_ = nullptr;
    // Made as results ask: percentages of 3 to 6 decimals, points of other
    // than two, by decimals.
    std::vector<lxw_format*> morePercent_, pointsFormats_;
    XlsxWriteOptions options_;
    std::vector<lxw_format*> markPercent_;  // by decimals, made as cells ask: "0%", "0.0%", ...
    lxw_format* scientificPercent_ = nullptr;
    std::vector<double> widths_;  // in the workbook's units (a digit's width), by column
    std::size_t row_ = 0;         // the next row of the sheet, 0-based
    std::size_t column_ = 0;      // of the next cell in the row
    std::size_t columns_ = 0;     // the header's, with the added names
    std::size_t resultsAt_ = 0;   // where the first added column stands
    bool headerSeen_ = false;
    std::size_t headerRow_ = 0;  // 0-based: titles may stand above it
    std::size_t line_ = 0;       // of the row being written, for a failure
    bool rowHasCells_ = false;
    std::size_t rowsWithCells_ = 0;  // the rows that the sheet's part holds
    std::optional<Failure> failure_;
    bool summarised_ = false;
};

}  // namespace classlist::xlsx
