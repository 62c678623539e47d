/*
 * Moves class-list rows between the row interfaces and the CSV code beneath them. start() reads
 * the whole input into memory and next() then hands out the kept rows one by one, so start() must
 * come first. The writer passes each cell on as a field, with the results after the row's own
 * cells, and reports errors only from finish().
 */
#include "classlist/csv_rows.h"

#include <algorithm>

namespace classlist {
namespace {

// Copies each row's fields, so that they outlast the call, and adds to both vectors together, so
// that one index finds a row and its line.
class Collect final : public RowSink {
  public:
    Collect(std::vector<std::vector<std::string>>& rows, std::vector<std::size_t>& lines)
        : rows_(rows), lines_(lines) {}
    std::optional<Failure> row(const CsvRow& row) override {
        rows_.emplace_back(row.fields.begin(), row.fields.end());
        lines_.push_back(row.line);
        return std::nullopt;
    }

  private:
    std::vector<std::vector<std::string>>& rows_;
    std::vector<std::size_t>& lines_;
};

}  // namespace

std::expected<CsvLayout, Failure> CsvRowReader::start(std::optional<char> delimiter) {
    auto layout = reader_.start(delimiter);
    if (!layout) return layout;
    Collect collect(rows_, lines_);
    // An error anywhere in the input shows here, before next() has given out a row.
    if (auto read = reader_.readRows(collect); !read) return std::unexpected(read.error());
    return layout;
}

std::expected<const Row*, Failure> CsvRowReader::next() {
    if (next_ == rows_.size()) return nullptr;
    cells_.clear();
    for (const std::string& field : rows_[next_]) cells_.push_back(Cell{.text = field});
    row_ = Row{.cells = cells_, .line = lines_[next_]};
    ++next_;
    return &row_;
}

CsvRowWriter::CsvRowWriter(int fd, const CsvLayout& layout, bool decimalComma)
    : writer_(fd, layout.delimiter, layout.crlf), decimalComma_(decimalComma) {
    if (layout.byteOrderMark) writer_.bytes("\xEF\xBB\xBF");
}

void CsvRowWriter::header(const Row& row, std::span<const std::string> addedNames) {
    for (const Cell& cell : row.cells) writer_.field(cell.text);
    for (const std::string& name : addedNames) writer_.field(name);
    writer_.endRow();
}

void CsvRowWriter::number(std::string_view text) {
    if (!decimalComma_) return writer_.field(text);
    converted_.assign(text);
    std::replace(converted_.begin(), converted_.end(), '.', ',');
    writer_.field(converted_);
}

void CsvRowWriter::row(const Row& row, std::span<const Results> results) {
    for (const Cell& cell : row.cells) writer_.field(cell.text);
    for (const Results& result : results) {
        // A missing percentage still takes up a field, or the four after it would move one column
        // to the left.
        number(result.percentageText.value_or(std::string_view()));
        writer_.field(result.grade);
        number(result.cgpaText);
        writer_.field(result.comment);
        writer_.field(result.classText);
    }
    writer_.endRow();
}

std::expected<void, Failure> CsvRowWriter::finish() {
    return writer_.flush();
}

}  // namespace classlist
