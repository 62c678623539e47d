#pragma once

// The graded sheet of an .xlsx copied with the results added, row by row
// as the run gives them: every row it gives no results for, and every
// byte of the others, stays as it was; the result cells stand at the end
// of their rows, in columns that the sheet does not use, and those columns
// get widths of their own. The sheet's <dimension> and a row's spans take
// the new columns in.

#include "classlist/workbook/xml_copy.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace classlist::xlsx {

// A column's letters: 0 is "A", 26 "AA".
std::string ColumnName(std::uint64_t column);

// The columns that the cells of a sheet use, from a first pass over it:
// the first after the last cell of any row and the last merged range.
// `rowsSeen` counts its rows.
struct SheetExtent {
    std::uint64_t firstFreeColumn = 0;
    std::size_t rows = 0;
};
std::expected<SheetExtent, Failure> MeasureSheet(std::unique_ptr<workbook::ZipPart> part);

// One result cell: a number in a style of the workbook's, or a text.
struct ResultCell {
    std::uint64_t column = 0;
    std::string value;  // the number's text, or the text
    std::optional<std::size_t> style;
    bool text = false;
};

class SheetCopy final : private workbook::XmlHandler {
  public:
    // The result columns start at `firstColumn`, as wide as `widths` say
    // (in characters); the copy goes into the entry that `out` has begun.
    SheetCopy(std::unique_ptr<workbook::ZipPart> part, workbook::ZipCopyWriter& out,
              std::uint64_t firstColumn, std::vector<double> widths);

    // Copies the sheet up to the row at 1-based `line`, and that row with
    // `cells` after its own; a row is made there where the sheet has none.
    std::expected<void, Failure> add(std::uint64_t line, std::span<const ResultCell> cells);
    // Every byte after the last row written.
    std::expected<void, Failure> rest();
    // The rows that the copy holds.
    std::size_t rows() const { return rowsIn_ + rowsMade_; }

  private:
    struct HeldRow {
        std::uint64_t line;
        std::uint64_t start, tagEnd, endStart, endEnd;
        std::string tag;
        bool complete;  // its end seen
    };

    void start(workbook::XmlStream& stream, workbook::XmlName name,
               const workbook::XmlAttributes& attributes) override;
    void end(workbook::XmlStream& stream, workbook::XmlName name) override;
    void dimension();
    void column();
    void sheetData();
    void startRow();
    void putColumns();
    std::string cellsXml(std::uint64_t line, std::span<const ResultCell> cells) const;
    void writeRow(const HeldRow& row, std::span<const ResultCell> cells);
    std::uint64_t lastColumn() const { return firstColumn_ + widths_.size() - 1; }

    workbook::XmlCopy copy_;
    std::uint64_t firstColumn_;
    std::vector<double> widths_;
    std::string prefix_;  // of the sheet's elements, with its colon
    std::size_t depth_ = 0;
    bool inSheetData_ = false, inColumns_ = false, columnsSeen_ = false, columnsPut_ = false;
    bool skippingColumn_ = false;
    std::uint64_t line_ = 0;  // of the last row seen
    std::optional<HeldRow> held_;
    // Past the rows: where </sheetData> starts, and whether the sheet
    // wrote <sheetData/>, whose end the copy writes.
    std::optional<std::uint64_t> rowsEnd_;
    bool dataClosed_ = false;
    std::size_t rowsIn_ = 0, rowsMade_ = 0;
};

}  // namespace classlist::xlsx
