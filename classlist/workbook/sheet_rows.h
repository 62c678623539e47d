#pragma once

// What the two workbook readers share: a row assembled cell by cell, rows
// handed out one at a time from a sheet parsed as it is read, and the
// limits of a sheet (the spreadsheet programs' own: 1048576 rows of 16384
// columns). Empty rows and cells are counted, never stored: a row of
// empty cells repeated a million times costs one count, and empty rows
// and cells after the last value cost nothing at all.

#include "classlist/rows.h"
#include "classlist/workbook/xml_stream.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace classlist::workbook {

inline constexpr std::uint64_t kMaxRows = 1048576;
inline constexpr std::uint64_t kMaxColumns = 16384;
// Far more sheets than any workbook holds: the names of those passed are
// kept, for a sheet asked for and missing.
inline constexpr std::size_t kMaxSheets = 4096;
// The most bytes of text one row may hold, as for CSV: a cell repeated
// across the sheet, or spaces repeated in a cell, never take more.
inline constexpr std::size_t kMaxRowTextBytes = std::size_t(64) << 20;

// A sheet as the workbook lists it.
struct SheetName {
    std::string name;
    bool hidden = false;  // hidden or "very hidden": graded only when named
};

// Whether a sheet's name is the one asked for but for the case of ASCII
// letters: spreadsheet programs never give two sheets such names.
bool SameButCase(std::string_view name, std::string_view wanted);

// Why no sheet is graded: the one asked for is missing (MissingSheet), or
// every sheet is hidden (NoVisibleSheet).
Failure NoSheetFor(const std::optional<std::string>& wanted, const std::vector<SheetName>& sheets);

// --sheet that names several sheets but for case (SheetNameAmbiguous).
Failure SheetsAlike(const std::string& wanted, std::vector<std::string> names);

// The shortest text that reads back to the same double; none for a text
// that is not a finite number.
std::optional<double> ReadXmlNumber(std::string_view text);

// The percentage that a number shows under a percent format, exactly: the
// shortest decimal text of `value` with its point moved two places right,
// never a product of doubles, then "%". 0.973 gives "97.3%", 1 "100%",
// 1e-7 "0.00001%"; exponents beyond 20 either way stay exponents ("1e-298%").
std::string PercentText(double value);

// One row's cells as they are found, left to right.
class RowBuilder {
  public:
    void clear();
    // A cell at a 0-based column at or after the cells before it; the
    // columns between are empty. False out of order, past the last column
    // (then pastLastColumn() holds) or past kMaxRowTextBytes (then
    // tooLong() holds).
    bool put(std::uint64_t column, CellKind kind, std::string_view text, double number = 0);
    bool putNumber(std::uint64_t column, double number);
    // A number under a percent format, as the percentage it shows.
    bool putPercent(std::uint64_t column, double number);
    // The next free column.
    std::uint64_t width() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    bool tooLong() const { return tooLong_; }
    bool pastLastColumn() const { return pastLastColumn_; }
    // The row, its views made only now, when no text moves any more:
    // without the empty cells after its last value, but as wide as `width`
    // unless it holds nothing at all.
    const Row& finish(std::size_t line, std::size_t width);
    // The row finished last, again, at another line.
    const Row& atLine(std::size_t line) {
        row_.line = line;
        return row_;
    }

  private:
    struct Pending {
        std::size_t offset, size;
        CellKind kind;
        double number;
    };
    std::string texts_;
    bool tooLong_ = false;
    bool pastLastColumn_ = false;
    std::vector<Pending> cells_;
    std::vector<Cell> views_;
    Row row_;
};

// A sheet's rows through an XmlStream, one at a time. A derived reader
// parses its format's cells into `builder_` and calls rowEnded() at the end
// of each row; an empty row only moves the count on.
class SheetRows : public RowReader, protected XmlHandler {
  public:
    std::expected<const Row*, Failure> next() override;

  protected:
    // Reads the part of the archive, which the rows keep.
    void startSheet(std::unique_ptr<ZipArchive> archive, std::unique_ptr<ZipPart> part);
    // The row in `builder_` stands at 1-based `line`, `count` times over.
    void rowEnded(XmlStream& stream, std::uint64_t line, std::uint64_t count);
    // Past the sheet's end: the rows still owed are those with values.
    void sheetEnded(XmlStream& stream) {
        stream.suspend();
        ended_ = true;
    }
    // A failure that says where in the sheet it happened.
    Failure damaged(const XmlStream& stream) const;
    // The failure of a cell that `builder_` refused.
    Failure refused(const XmlStream& stream, std::uint64_t line) const;
    // A sheet that goes on past its last row or column.
    static Failure PastLimit(std::uint64_t line, bool rows);

    RowBuilder builder_;

  private:
    std::unique_ptr<ZipArchive> archive_;  // before the stream, which reads from it
    std::unique_ptr<XmlStream> stream_;
    Row emptyRow_;
    std::uint64_t nextLine_ = 1;  // the line of the next row handed out
    std::uint64_t emptyOwed_ = 0;
    std::uint64_t repeatsOwed_ = 0;
    std::size_t width_ = 0;  // the first row's: a row's missing cells are empty cells
    bool ended_ = false;
};

}  // namespace classlist::workbook
