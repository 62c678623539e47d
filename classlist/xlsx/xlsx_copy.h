#pragma once

// An .xlsx graded into a copy of itself: the teacher's workbook whole,
// with the results added. Every part that the results do not touch is
// copied as the zip stores it, its compressed bytes unchanged: the other
// sheets, formulas with their saved results, number formats and dates,
// widths, merged cells, hidden states, defined names, print settings. The
// graded sheet is copied row by row as the run gives them, each row's
// result cells after the sheet's last used column (numbers in percent and
// CGPA formats, texts as inline strings, so that the shared strings stay
// as they are); the styles, the workbook's list of sheets, its
// relationships and the content types get what the results and a Summary
// sheet need, every other byte of them kept. The Summary sheet, under a
// name that no sheet has, holds each mark column's figures and a chart of
// its grades. The copy is made in a scratch file of the sink's, read back
// whole, then written into the sink.

#include "classlist/output/byte_sink.h"
#include "classlist/rows.h"

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace classlist::xlsx {

class XlsxCopyWriter final : public RowWriter {
  public:
    // A copy of the workbook of the seekable descriptor `fd`, whose sheet
    // part `sheetPart` the run reads, into `sink`; the caller keeps both.
    static std::expected<std::unique_ptr<XlsxCopyWriter>, Failure> Create(
        int fd, std::string_view sheetPart, ByteSink& sink);
    ~XlsxCopyWriter() override;

    void header(const Row& row, std::span<const std::string> addedNames) override;
    void row(const Row& row, std::span<const Results> results) override;
    void summary(std::span<const ColumnSummary> columns) override;
    std::expected<void, Failure> finish() override;

    // What the copy keeps while it is made.
    struct Copy;

  private:
    explicit XlsxCopyWriter(std::unique_ptr<Copy> copy);
    void keep(std::expected<void, Failure> done, std::size_t line);

    std::unique_ptr<Copy> copy_;
    std::optional<Failure> failure_;
};

}  // namespace classlist::xlsx
