#include "listview/list_table.h"

#include "grading/number_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace listview {
namespace {

using classlist::Cell;
using classlist::CellKind;

// Most rows' texts together: few blocks, each an allocation of its own, so
// that none is ever copied to grow.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();

}  // namespace

void ListTable::Block::shrink() {
    rows.shrink_to_fit();
    ends.shrink_to_fit();
    kinds.shrink_to_fit();
    percents.shrink_to_fit();
}

ListTable::Block& ListTable::blockFor(const classlist::Row& row, std::size_t textBytes) {
    if (!blocks_.empty()) {
        Block& last = blocks_.back();
        const bool fits = last.used + textBytes <= last.capacity &&
                          last.cellCount() + row.cells.size() <= kMost &&
                          row.line - last.firstLine <= kMost;
        if (fits) return last;
        last.shrink();
    }
    Block block;
    block.firstRow = rows_;
    block.firstLine = row.line;
    block.capacity = std::max(kBlockBytes, textBytes);
    block.text = std::make_unique_for_overwrite<char[]>(block.capacity);
    blocks_.push_back(std::move(block));
    return blocks_.back();
}

void ListTable::add(const classlist::Row& row) {
    std::size_t textBytes = 0;
    for (const Cell& cell : row.cells) textBytes += cell.text.size();
    Block& block = blockFor(row, textBytes);
    block.rows.push_back({std::uint32_t(block.used), std::uint32_t(block.cellCount()),
                          std::uint32_t(row.line - block.firstLine)});
    std::size_t end = 0;
    for (const Cell& cell : row.cells) {
        if (!cell.text.empty())
            std::memcpy(block.text.get() + block.used + end, cell.text.data(), cell.text.size());
        end += cell.text.size();
        if (cell.kind != CellKind::Text && block.kinds.empty())
            block.kinds.assign(block.cellCount(), CellKind::Text);
        if (cell.kind == CellKind::Percent)
            block.percents.emplace_back(std::uint32_t(block.cellCount()), cell.number);
        if (!block.kinds.empty()) block.kinds.push_back(cell.kind);
        block.ends.push_back(std::uint32_t(end));
    }
    block.used += textBytes;
    ++rows_;
    widest_ = std::max(widest_, row.cells.size());
}

void ListTable::finish() {
    if (blocks_.empty()) return;
    Block& last = blocks_.back();
    last.shrink();
    // The last block's room for more text, as much as a block holds, given back.
    if (last.used < last.capacity) {
        auto text = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(last.used, 1));
        if (last.used > 0) std::memcpy(text.get(), last.text.get(), last.used);
        last.text = std::move(text);
        last.capacity = last.used;
    }
    blocks_.shrink_to_fit();
}

ListTable::Place ListTable::find(std::size_t row) const {
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), row,
        [](std::size_t wanted, const Block& block) { return wanted < block.firstRow; });
    const Block& block = *(after - 1);
    return {&block, row - block.firstRow};
}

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
    return std::size_t(place.block->firstLine + place.block->rows[place.entry].line);
}

std::string_view ListTable::text(std::size_t row, std::size_t column) const {
    const Place place = find(row);
    const Block& block = *place.block;
    const RowEntry& entry = block.rows[place.entry];
    const std::size_t cell = entry.cells + column;
    if (cell >= cellsEnd(place)) return {};
    const std::size_t start = column == 0 ? 0 : block.ends[cell - 1];
    return {block.text.get() + entry.text + start, block.ends[cell] - start};
}

CellKind ListTable::kind(std::size_t row, std::size_t column) const {
    const Place place = find(row);
    const Block& block = *place.block;
    const std::size_t cell = block.rows[place.entry].cells + column;
    if (cell >= cellsEnd(place)) return CellKind::Empty;
    return block.kinds.empty() ? CellKind::Text : block.kinds[cell];
}

const classlist::Row& ListTable::row(std::size_t index) const {
    const Place place = find(index);
    const Block& block = *place.block;
    const RowEntry& entry = block.rows[place.entry];
    const std::size_t end = cellsEnd(place);
    cells_.clear();
    std::size_t start = 0;
    for (std::size_t cell = entry.cells; cell < end; ++cell) {
        Cell made{.text = std::string_view(block.text.get() + entry.text + start,
                                           block.ends[cell] - start)};
        start = block.ends[cell];
        made.kind = block.kinds.empty() ? CellKind::Text : block.kinds[cell];
        if (made.kind == CellKind::Number) {
            const auto value = grading::ParseNumberText(made.text);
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

std::size_t ListTable::bytes() const {
    std::size_t held = blocks_.capacity() * sizeof(Block);
    for (const Block& block : blocks_)
        held += block.capacity + block.rows.capacity() * sizeof(RowEntry) +
                block.ends.capacity() * sizeof(std::uint32_t) + block.kinds.capacity() +
                block.percents.capacity() * sizeof(std::pair<std::uint32_t, double>);
    return held;
}

std::expected<const classlist::Row*, classlist::Failure> TableRows::next() {
    if (next_ >= table_.size()) return nullptr;
    return &table_.row(next_++);
}

}  // namespace listview
