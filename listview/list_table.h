#pragma once

// A class list's rows in memory, as its reader gave them: each cell's text
// and kind, in little more room than the file takes, so that a window can
// show any row at once and grade the list again without reading the file.

#include "classlist/rows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace listview {

class ListTable {
  public:
    // A copy of the row, after the rows added before it.
    void add(const classlist::Row& row);
    // No more rows: the room kept for more is given back.
    void finish();

    std::size_t size() const { return rows_; }
    std::size_t width(std::size_t row) const;
    // The widest row's cells.
    std::size_t widest() const { return widest_; }
    std::size_t line(std::size_t row) const;
    // A cell's text and kind; the empty text of an Empty cell past the row's end.
    std::string_view text(std::size_t row, std::size_t column) const;
    classlist::CellKind kind(std::size_t row, std::size_t column) const;
    // The row as its reader handed it out (a Number's value read back from its
    // text, which is its shortest decimal text); valid until the next call.
    const classlist::Row& row(std::size_t index) const;
    // The bytes the table holds.
    std::size_t bytes() const;

  private:
    struct RowEntry {
        std::uint32_t text;   // where its cells' texts start in the block's
        std::uint32_t cells;  // its first cell among the block's
    };
    // A row whose line is not the one after the row before it's (after a
    // blank line, a field over several lines), by its place in the block.
    struct LineJump {
        std::uint32_t entry;
        std::uint64_t line;
    };
    struct FreeText {
        void operator()(char* text) const;
    };
    // Rows one after another; a new block starts where one's text or cells
    // would outgrow the entries' numbers, so that each stays small.
    struct Block {
        std::size_t firstRow = 0;
        std::unique_ptr<char, FreeText> text;
        std::size_t used = 0, capacity = 0;
        std::vector<RowEntry> rows;
        std::vector<LineJump> jumps;  // the first row's among them
        // Each cell's text's length; kLong for one of kLong bytes or more,
        // whose length stands in `longs`, by its place.
        std::vector<std::uint16_t> lengths;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> longs;
        std::vector<classlist::CellKind> kinds;  // empty while every cell is a text
        // The value of each percentage cell (its text is what it shows), by its place.
        std::vector<std::pair<std::uint32_t, double>> percents;
        static constexpr std::uint16_t kLong = 0xFFFF;
        std::size_t cellCount() const { return lengths.size(); }
        std::size_t length(std::size_t cell) const;
        std::size_t line(std::size_t entry) const;
        std::size_t lastLine() const { return rows.empty() ? 0 : line(rows.size() - 1); }
        void shrink();
    };
    struct Place {
        const Block* block;
        std::size_t entry;
    };
    Place find(std::size_t row) const;
    Block& blockFor(const classlist::Row& row, std::size_t textBytes);
    void reserveLike(Block& block) const;
    std::size_t cellsEnd(const Place& place) const;

    std::vector<Block> blocks_;
    std::size_t rows_ = 0;
    std::size_t widest_ = 0;
    mutable std::vector<classlist::Cell> cells_;
    mutable classlist::Row row_;
};

// The table's rows for a grading run, in order.
class TableRows final : public classlist::RowReader {
  public:
    explicit TableRows(const ListTable& table) : table_(table) {}
    std::expected<const classlist::Row*, classlist::Failure> next() override;

  private:
    const ListTable& table_;
    std::size_t next_ = 0;
};

}  // namespace listview
