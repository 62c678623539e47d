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
        std::uint32_t line;   // after the block's first line
    };
    // Rows one after another; a new block starts where one's text, cells or
    // lines would outgrow the entries' numbers, so that each stays small.
    struct Block {
        std::size_t firstRow = 0;
        std::uint64_t firstLine = 0;
        std::unique_ptr<char[]> text;
        std::size_t used = 0, capacity = 0;
        std::vector<RowEntry> rows;
        std::vector<std::uint32_t> ends;         // each cell's end, after its row's start
        std::vector<classlist::CellKind> kinds;  // empty while every cell is a text
        // The value of each percentage cell (its text is what it shows), by its place.
        std::vector<std::pair<std::uint32_t, double>> percents;
        std::size_t cellCount() const { return ends.size(); }
        void shrink();
    };
    struct Place {
        const Block* block;
        std::size_t entry;
    };
    Place find(std::size_t row) const;
    Block& blockFor(const classlist::Row& row, std::size_t textBytes);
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
