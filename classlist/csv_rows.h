/*
 * A reader that holds the whole list in memory and lends one row at a time, and a writer that
 * turns rows and their results into fields.
 */
#pragma once

// CSV rows through the row reader and writer, over CsvReader and CsvWriter.

#include "classlist/csv/csv_reader.h"
#include "classlist/csv/csv_writer.h"
#include "classlist/rows.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace classlist {

class CsvRowReader final : public RowReader {
  public:
    explicit CsvRowReader(int fd) : reader_(fd) {}
    std::expected<CsvLayout, Failure> start(std::optional<char> delimiter);
    std::expected<const Row*, Failure> next() override;

  private:
    CsvReader reader_;
    std::vector<std::vector<std::string>> rows_;
    // The line of the row at the same index of rows_.
    std::vector<std::size_t> lines_;
    // Equal to rows_.size() once every row has been given out.
    std::size_t next_ = 0;
    std::vector<Cell> cells_;
    // Lent out by next(), which overwrites it at the following call.
    Row row_;
};

class CsvRowWriter final : public RowWriter {
  public:
    CsvRowWriter(int fd, const CsvLayout& layout, bool decimalComma);
    void header(const Row& row, std::span<const std::string> addedNames) override;
    void row(const Row& row, std::span<const Results> results) override;
    std::expected<void, Failure> finish() override;

  private:
    void number(std::string_view text);
    CsvWriter writer_;
    bool decimalComma_;
    // Kept between calls so that its memory is reused.
    std::string converted_;
};

}  // namespace classlist
