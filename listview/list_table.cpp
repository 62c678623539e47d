/*
 * Stores a list's rows in large blocks of text, with small index vectors beside them in place of
 * an object for each cell. add() appends each row whole to the last block or opens a new one, and
 * finish() gives back the spare room. Readers go through find(), a binary search for the block,
 * and then work out a cell's place from the row's entry and the lengths of the cells before it.
 * row() builds its answer in members that the next call overwrites, and TableRows passes these
 * rows on one by one.
 */
#include "listview/list_table.h"

#include "classlist/out_of_memory.h"
#include "grading/number_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace listview {
namespace {

using classlist::Cell;
using classlist::CellKind;

// Most rows' texts together: few blocks, each an allocation of its own, so
// that none is ever copied to grow.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
// Cells are numbered in 32 bits within a block. Empty cells use no text, so the room for text
// alone would not limit their number.
constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();

// Room for `bytes` of text, from the allocator that gives room back in place.
char* TextRoom(char* text, std::size_t bytes) {
    // At least one byte is asked for, because realloc with size 0 may free the block or return
    // null. With a null `text` it allocates anew.
    void* room = std::realloc(text, std::max<std::size_t>(bytes, 1));
    if (room == nullptr) classlist::OutOfMemory();
    return static_cast<char*>(room);
}

}  // namespace

void ListTable::FreeText::operator()(char* text) const {
    // The text comes from realloc, so it must go back through free, not delete.
    std::free(text);
}

void ListTable::Block::shrink() {
    rows.shrink_to_fit();
    jumps.shrink_to_fit();
    lengths.shrink_to_fit();
    longs.shrink_to_fit();
    kinds.shrink_to_fit();
    percents.shrink_to_fit();
}

// Lengths are kept in 16 bits; kLong marks a longer text, whose length is in `longs`. That vector
// is sorted by cell since cells are only appended, and add() makes an entry for each mark, so the
// search finds it.
std::size_t ListTable::Block::length(std::size_t cell) const {
    if (lengths[cell] != kLong) return lengths[cell];
    return std::lower_bound(
               longs.begin(), longs.end(), std::uint32_t(cell),
               [](const auto& kept, std::uint32_t wanted) { return kept.first < wanted; })
        ->second;
}

std::size_t ListTable::Block::line(std::size_t entry) const {
    const auto jump = std::upper_bound(
        jumps.begin(), jumps.end(), entry,
        [](std::size_t wanted, const LineJump& kept) { return wanted < kept.entry; });
    const LineJump& from = *(jump - 1);
    return std::size_t(from.line + (entry - from.entry));
}

// A new block's rows and cells as many as the last block's text held, for
// as much text: its vectors are made once, not grown by doubling.
void ListTable::reserveLike(Block& block) const {
    // A last block without text would mean dividing by zero.
    if (blocks_.empty() || blocks_.back().used == 0) return;
    const Block& last = blocks_.back();
    // Five percent is added for rows that are a little shorter. If 1,000,000 bytes held 10,000
    // rows, a block of 1,048,576 bytes reserves 11,010.
    const double scale = double(block.capacity) / double(last.used) * 1.05;
    block.rows.reserve(std::size_t(double(last.rows.size()) * scale));
    block.lengths.reserve(std::size_t(double(last.lengths.size()) * scale));
}

// A row is never split between blocks, so its cells lie one after another in memory. The reference
// holds only until the next block is added, which may move the blocks.
ListTable::Block& ListTable::blockFor(const classlist::Row& row, std::size_t textBytes) {
    if (!blocks_.empty()) {
        Block& last = blocks_.back();
        const bool fits =
            last.used + textBytes <= last.capacity && last.cellCount() + row.cells.size() <= kMost;
        if (fits) return last;
        last.shrink();
    }
    Block block;
    block.firstRow = rows_;
    // A row longer than a usual block gets a block of its own size.
    block.capacity = std::max(kBlockBytes, textBytes);
    block.text.reset(TextRoom(nullptr, block.capacity));
    reserveLike(block);
    blocks_.push_back(std::move(block));
    return blocks_.back();
}

void ListTable::add(const classlist::Row& row) {
    std::size_t textBytes = 0;
    for (const Cell& cell : row.cells) textBytes += cell.text.size();
    Block& block = blockFor(row, textBytes);
    // Must come before the row is pushed: lastLine() then still speaks of the row before, and
    // rows.size() is this row's entry. The test for an empty block comes first, as it has no last
    // line.
    if (block.rows.empty() || row.line != block.lastLine() + 1)
        block.jumps.push_back({std::uint32_t(block.rows.size()), row.line});
    block.rows.push_back({std::uint32_t(block.used), std::uint32_t(block.cellCount())});
    std::size_t end = 0;
    for (const Cell& cell : row.cells) {
        // An empty text may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!cell.text.empty())
            std::memcpy(block.text.get() + block.used + end, cell.text.data(), cell.text.size());
        end += cell.text.size();
        if (cell.kind != CellKind::Text && block.kinds.empty())
            block.kinds.assign(block.cellCount(), CellKind::Text);
        // The number of a percent is stored for row() to look up, while that of a Number cell is
        // parsed again from its text.
        if (cell.kind == CellKind::Percent)
            block.percents.emplace_back(std::uint32_t(block.cellCount()), cell.number);
        if (!block.kinds.empty()) block.kinds.push_back(cell.kind);
        // A text of exactly kLong bytes belongs here too, since its stored length would be read as
        // the mark.
        if (cell.text.size() >= Block::kLong)
            block.longs.emplace_back(std::uint32_t(block.cellCount()),
                                     std::uint32_t(cell.text.size()));
        block.lengths.push_back(
            std::uint16_t(std::min<std::size_t>(cell.text.size(), Block::kLong)));
    }
    block.used += textBytes;
    ++rows_;
    widest_ = std::max(widest_, row.cells.size());
}

// Views taken from the last block before this call may dangle afterwards, because realloc can move
// the text.
void ListTable::finish() {
    if (blocks_.empty()) return;
    Block& last = blocks_.back();
    last.shrink();
    // The last block's room for more text, as much as a block holds, given back.
    if (last.used < last.capacity) {
        // The pointer is released first, since realloc frees the old room if it moves; otherwise
        // it would be freed twice.
        last.text.reset(TextRoom(last.text.release(), last.used));
        last.capacity = last.used;
    }
    blocks_.shrink_to_fit();
}

// The row must be below the table's size; this is not checked. With blocks starting at rows 0 and
// 500, row 499 is entry 499 of the first and row 500 entry 0 of the second.
ListTable::Place ListTable::find(std::size_t row) const {
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), row,
        [](std::size_t wanted, const Block& block) { return wanted < block.firstRow; });
    const Block& block = *(after - 1);
    return {&block, row - block.firstRow};
}

// A row stores only its first cell, so it ends where the next row begins, or with the block's
// cells if it is the last.
std::size_t ListTable::cellsEnd(const Place& place) const {
    const Block& block = *place.block;
    return place.entry + 1 < block.rows.size() ? block.rows[place.entry + 1].cells
                                               : block.cellCount();
}

std::size_t ListTable::width(std::size_t row) const {
    const Place place = find(row);
    return cellsEnd(place) - place.block->rows[place.entry].cells;
}

std::size_t ListTable::line(std::size_t row) const {
    const Place place = find(row);
    return place.block->line(place.entry);
}

std::string_view ListTable::text(std::size_t row, std::size_t column) const {
    const Place place = find(row);
    const Block& block = *place.block;
    const RowEntry& entry = block.rows[place.entry];
    const std::size_t cell = entry.cells + column;
    // Rows may have different widths; a column past this row's end reads as empty text.
    if (cell >= cellsEnd(place)) return {};
    std::size_t start = entry.text;
    // No cell stores its own start. After "Ann" and an empty cell, the third starts 3 + 0 bytes
    // into the row, so the cost grows with the column.
    for (std::size_t before = entry.cells; before < cell; ++before) start += block.length(before);
    return {block.text.get() + start, block.length(cell)};
}

CellKind ListTable::kind(std::size_t row, std::size_t column) const {
    const Place place = find(row);
    const Block& block = *place.block;
    const std::size_t cell = block.rows[place.entry].cells + column;
    if (cell >= cellsEnd(place)) return CellKind::Empty;
    return block.kinds.empty() ? CellKind::Text : block.kinds[cell];
}

// Although const, this writes to cells_ and row_: the next call replaces the row returned, and two
// threads must not call it on one table at once.
const classlist::Row& ListTable::row(std::size_t index) const {
    const Place place = find(index);
    const Block& block = *place.block;
    const RowEntry& entry = block.rows[place.entry];
    const std::size_t end = cellsEnd(place);
    cells_.clear();
    std::size_t start = entry.text;
    for (std::size_t cell = entry.cells; cell < end; ++cell) {
        const std::size_t length = block.length(cell);
        Cell made{.text = std::string_view(block.text.get() + start, length)};
        start += length;
        made.kind = block.kinds.empty() ? CellKind::Text : block.kinds[cell];
        if (made.kind == CellKind::Number) {
            const auto value = grading::ParseNumberText(made.text);
            // A text that does not parse gives 0.
            made.number = value ? *value : 0;
        } else if (made.kind == CellKind::Percent) {
            const auto percent = std::lower_bound(
                block.percents.begin(), block.percents.end(), std::uint32_t(cell),
                [](const auto& kept, std::uint32_t wanted) { return kept.first < wanted; });
            made.number = percent->second;
        }
        cells_.push_back(made);
    }
    row_ = classlist::Row{.cells = cells_, .line = line(index), .source = nullptr};
    return row_;
}

// Capacities are counted, not sizes, so the figure falls when finish() gives room back.
std::size_t ListTable::bytes() const {
    std::size_t held = blocks_.capacity() * sizeof(Block);
    for (const Block& block : blocks_)
        held += block.capacity + block.rows.capacity() * sizeof(RowEntry) +
                block.jumps.capacity() * sizeof(LineJump) +
                block.lengths.capacity() * sizeof(std::uint16_t) +
                block.longs.capacity() * sizeof(std::pair<std::uint32_t, std::uint32_t>) +
                block.kinds.capacity() +
                block.percents.capacity() * sizeof(std::pair<std::uint32_t, double>);
    return held;
}

// A null pointer marks the end. Each call reuses the table's one row, so the caller must be done
// with the last one.
std::expected<const classlist::Row*, classlist::Failure> TableRows::next() {
    if (next_ >= table_.size()) return nullptr;
    return &table_.row(next_++);
}

}  // namespace listview
