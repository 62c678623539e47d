#pragma once

// The graded list written as an OpenDocument spreadsheet (.ods), the same
// workbook as the .xlsx writer's: the input's cells keep their types; the
// added columns are a percentage and a CGPA that a spreadsheet computes
// with, and three texts; the header is bold, frozen and filtered, the
// columns as wide as their texts; a second table, "Summary", holds each
// mark column's figures and a chart of its grades. The rows' XML goes to
// a scratch file as they come, so that memory stays flat whatever the
// list's length; at the end the archive is made with libzip in a second
// scratch file (the rows streamed into content.xml), read back whole, and
// only then written into the sink.

#include "classlist/ods/ods_parts.h"
#include "classlist/output/byte_sink.h"
#include "classlist/rows.h"
#include "classlist/summary.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace classlist::ods {

class OdsRowWriter final : public RowWriter {
  public:
    // Writes the spreadsheet into `sink`, which the caller keeps; the list's
    // texts read as numbers with decimal commas where `decimalComma` says so.
    static std::expected<std::unique_ptr<OdsRowWriter>, Failure> Create(ByteSink& sink,
                                                                        bool decimalComma = false);

    void header(const Row& row, std::span<const std::string> addedNames) override;
    void row(const Row& row, std::span<const Results> results) override;
    // The Summary table, once, after the last row.
    void summary(std::span<const ColumnSummary> columns) override;
    std::expected<void, Failure> finish() override;

  private:
    OdsRowWriter(ByteSink& sink, ScratchFile rows, ScratchFile book, bool decimalComma);
    void cell(const Cell& cell, std::size_t column, bool header);
    bool fits(std::size_t width);
    void widen(std::size_t column, double ems, bool header = false);
    bool startRow();
    void endRow();
    void flush();
    void fail(Failure failure);
    double columnWidth(std::size_t column) const;
    double sheetWidth() const;
    std::string columns() const;
    std::string contentStart() const;
    std::string contentEnd() const;
    std::string styles() const;
    std::string settings() const;
    std::string manifest() const;

    ByteSink& sink_;
    bool decimalComma_;
    ScratchFile rowsFile_;         // the graded table's rows, as XML
    ScratchFile book_;             // where the archive is made
    std::string buffer_;           // rows not yet in the file
    MoreResultStyles moreStyles_;  // that the rows' results use
    std::uint64_t rowsBytes_ = 0;
    std::vector<double> ems_;        // each column's widest text, in ems
    std::vector<double> headerEms_;  // and its header's, bold
    std::size_t rows_ = 0;           // written
    std::size_t columns_ = 0;        // the header's, with the added names
    std::size_t resultsAt_ = 0;      // where the first added column stands
    bool headerSeen_ = false;
    std::size_t line_ = 0;  // of the row being written, for a failure
    std::optional<Failure> failure_;
    std::optional<SummaryParts> summary_;
};

}  // namespace classlist::ods
