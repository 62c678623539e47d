#pragma once

// A class list as rows of cells, whatever file it comes from or goes to.
// A reader hands the grading run one row at a time; a writer takes each row
// back with the results of its mark columns added. CSV is one reader and
// one writer; other formats stand beside it, each in a folder of its own.

#include "classlist/failure.h"
#include "classlist/summary.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace classlist {

// What a cell holds, as the reader found it. A text file knows only texts.
enum class CellKind : std::uint8_t {
    Text,
    Number,    // a workbook's number; `text` is its shortest decimal text
    Empty,     // nothing at all (a workbook's missing cell)
    NoValue,   // a boolean or an error
    Date,      // a workbook's date, time or duration; `text` as the reader shows it
    Percent,   // a workbook's number shown as a percentage: `text` is the percentage
               // ("87%" for 0.87, see workbook::PercentText), `number` the cell's value
    NoResult,  // a workbook's formula without a saved result: nothing to grade yet
};

// 32 bytes: two to a cache line.
struct Cell {
    std::string_view text;  // what the grader reads, as a teacher would have typed it
    double number = 0;      // the value of a Number
    CellKind kind = CellKind::Text;
};

// What a reader's own format knows of a row beyond its cells, for a writer
// of that same format: each format that has such a thing defines it, and
// nothing else looks inside.
struct RowSource;

struct Row {
    std::span<const Cell> cells;
    std::size_t line = 0;  // where the row starts: a line of a text file, a row of a sheet
    const RowSource* source = nullptr;  // none for most readers
};

// Rows in file order. A row and its texts stay valid until the next call.
class RowReader {
  public:
    virtual ~RowReader() = default;
    // The next row; null after the last one. A failure ends the reading.
    virtual std::expected<const Row*, Failure> next() = 0;
    // The next rows, in file order: at least one, none after the last.
    // They and their texts stay valid until the next call of either. A
    // reader that finds many rows at once hands them out together, so that
    // the run takes each without a call; by default, one from next().
    virtual std::expected<std::span<const Row>, Failure> nextRows() {
        const auto row = next();
        if (!row) return std::unexpected(row.error());
        if (*row == nullptr) return std::span<const Row>();
        return std::span<const Row>(*row, 1);
    }
};

// The results of one mark column for one row, in the order the added
// columns stand: percentage, grade, CGPA (the points), comment, class; a
// scale without points, comments or classes leaves those out.
struct Results {
    enum class State : std::uint8_t {
        Graded,     // every field below holds
        NotGraded,  // the engine gave no grade; `percentage` may hold
        NoMark,     // the mark cell holds no number: every result stays empty
    };
    State state = State::NoMark;
    // What the run's writer made of results with a key, kept with them for
    // the next row that has the same: `size` bytes of `text`, none where 0.
    // It stands first, in the cache line that the grade table reads to find
    // the results, so that writing them again reads no other.
    struct Written {
        static constexpr std::size_t kBytes = 46;
        std::uint8_t size = 0;
        char text[kBytes] = {};
    };
    mutable Written written;
    // Not 0: every results of the same mark column with this key are these
    // same results, so that a writer may write again what it made of them.
    std::uint64_t key = 0;
    std::optional<std::string_view> percentageText;  // the window's text, "87.5 %"
    double percentage = 0;                           // the number it shows, rounded as shown
    std::string_view grade, cgpaText, comment, classText;
    double cgpa = 0;
    // Not 0: the grade, CGPA, comment and class texts are those of the
    // scale's grade gradeTexts - 1, the same for every results of the same
    // mark column that have it, so that a writer may write again what it
    // made of them.
    std::uint16_t gradeTexts = 0;
    // The columns the scale gives after the percentage and the grade, as
    // bits: the points (cgpaText, cgpa), the comment, the class. A writer
    // writes those alone, in that order.
    static constexpr std::uint8_t kPoints = 1, kComment = 2, kClass = 4;
    static constexpr std::uint8_t kEveryColumn = kPoints | kComment | kClass;
    std::uint8_t columns = kEveryColumn;
    // How many columns they take: 2 to 5.
    std::size_t columnCount() const {
        return 2 + ((columns & kPoints) != 0) + ((columns & kComment) != 0) +
               ((columns & kClass) != 0);
    }
};

// Takes the rows back, with the results added. Nothing reaches the
// destination for good before finish() succeeds.
class RowWriter {
  public:
    virtual ~RowWriter() = default;
    // A row above the header (a title, a blank row), written back as it
    // came, before the header.
    virtual void aboveHeader(const Row& row) { this->row(row, {}); }
    // The header row, with the names of the added columns after its cells.
    virtual void header(const Row& row, std::span<const std::string> addedNames) = 0;
    // The row of full marks under the header, with the empty results of each
    // mark column: no student's, and graded for none.
    virtual void fullMarks(const Row& row, std::span<const Results> results) {
        this->row(row, results);
    }
    // A data row and the results of each mark column; none for a row that
    // is written back as it came (a row whose every cell is empty).
    virtual void row(const Row& row, std::span<const Results> results) = 0;
    // The same, the results where their graders keep them: a writer that
    // takes them in place needs no copy of each. By default, copied for row().
    virtual void rowOf(const Row& row, std::span<const Results* const> results) {
        copied_.clear();
        for (const Results* each : results) copied_.push_back(*each);
        this->row(row, copied_);
    }
    // After the last row, where a summary was asked for: the figures of
    // each mark column, in the order of the columns.
    virtual void summary(std::span<const ColumnSummary> /*columns*/) {}
    // Everything written; the first failure of any write before, if one failed.
    virtual std::expected<void, Failure> finish() = 0;
    // Whether a write has failed already: the run stops at the first, as
    // nothing after it would reach the destination. Asked after every row,
    // so not a virtual call.
    bool failed() const { return failed_; }

  protected:
    // For a writer whose writes reach the destination before finish().
    void setFailed() { failed_ = true; }

  private:
    bool failed_ = false;
    std::vector<Results> copied_;  // rowOf's, for row()
};

}  // namespace classlist
