#pragma once

// Rows written back as CSV, laid out as the file they came from: its
// delimiter, its row ends, its encoding and byte-order mark.

#include "classlist/csv/csv_layout.h"
#include "classlist/output/byte_sink.h"
#include "classlist/rows.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace classlist {

struct CsvWriteOptions {
    // The percentage and CGPA texts with a decimal comma, "87,5 %" and
    // "3,70", for a list read with decimal commas.
    bool decimalComma = false;
};

// A field is quoted only where it holds the delimiter, a quote, a CR or an
// LF (and a row of one empty field, which would read as a blank line, and
// a first field that would read as a byte-order mark or a PDF's start, or
// in UTF-16 as the mark of UTF-32).
// Rows shorter than the header (or the first row written, without one) get
// empty fields up to its width before their results, so that the results
// stand under their headers; a longer row's fields beyond that width follow
// its results.
// Whole rows are buffered: nothing is written in the middle of a row.
class CsvRowWriter final : public RowWriter {
  public:
    // Writes into `sink`, which the caller keeps.
    CsvRowWriter(ByteSink& sink, const CsvLayout& layout, CsvWriteOptions options = {});

    void header(const Row& row, std::span<const std::string> addedNames) override;
    void row(const Row& row, std::span<const Results> results) override;
    void rowOf(const Row& row, std::span<const Results* const> results) override;
    std::expected<void, Failure> finish() override;

  private:
    void cells(std::span<const Cell> cells);
    void results(std::size_t column, std::size_t columns, const Results& results);
    std::size_t fieldsKeptIn(std::size_t column, const Results& results, std::span<char> room);
    void fields(std::size_t column, const Results& results);
    void gradeFields(const Results& results);
    void number(std::string_view text);
    void field(std::string_view text);
    void endRow();
    void drain();

    ByteSink& sink_;
    CsvLayout layout_;
    CsvWriteOptions options_;
    std::string text_;     // whole rows not yet written, as UTF-8
    std::string encoded_;  // the same as UTF-16, where the file is
    std::string number_;   // a number's text with its comma
    // Where a run grades several mark columns, the text of each column's
    // latest results by their key, where it is short enough to be kept:
    // one cache line each. (One column's is kept in its results.)
    struct alignas(64) Written {
        std::uint64_t key;  // 0: none
        std::uint32_t size;
        char text[52];
    };
    struct Free {
        void operator()(Written* slots) const { std::free(slots); }
    };
    struct Table {
        std::unique_ptr<Written, Free> slots;  // zeroed memory, touched only where used
        std::size_t mask = 0;
    };
    Written* written(std::size_t column, std::size_t columns, const Results& results);
    bool writeWhole(const Row& row, const Results& results);
    // `at(i)`: the results of the row's mark column i, of `count`.
    template <class ResultsAt>
    void rowInFull(const Row& row, std::size_t count, ResultsAt at);
    std::vector<Table> written_;
    // What each column's grade, CGPA, comment and class fields were
    // written as, by Results::gradeTexts (of up to kGradeTextsKept):
    // empty where none was yet.
    static constexpr std::size_t kGradeTextsKept = 64;
    std::vector<std::vector<std::string>> gradeTexts_;
    std::string_view rowEnd_;
    std::array<bool, 256> quoted_{};  // the bytes that make a field quoted
    std::size_t width_ = 0;
    bool widthKnown_ = false;
    bool rowStarted_ = false;
    bool atFileStart_ = false;  // the next field is the file's first, with no mark before it
    std::optional<Failure> failure_;
};

}  // namespace classlist
