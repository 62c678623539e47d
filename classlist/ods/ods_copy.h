#pragma once

// An .ods graded into a copy of itself: the teacher's spreadsheet whole,
// with the results added. Every part but two is copied as the zip stores
// it, its compressed bytes unchanged (the mimetype first, as it was):
// styles, settings, pictures, charts, macros. content.xml is copied row
// by row as the run gives them (see ods_content_copy.h): every other
// table, formulas with their saved results, dates, formats, column
// widths, merged cells, hidden states and named ranges stay as they were;
// the Summary table, under a name that no table has, follows the last
// one, its charts embedded objects that the manifest lists. The copy is
// made in a scratch file of the sink's, read back whole, then written into
// the sink.

#include "classlist/ods/ods_reader.h"
#include "classlist/output/byte_sink.h"
#include "classlist/rows.h"

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace classlist::ods {

class OdsCopyWriter final : public RowWriter {
  public:
    // A copy of the spreadsheet of the seekable descriptor `fd`, whose rows
    // `reader` reads, into `sink`; the caller keeps all three, the reader
    // for as long as the writer: it tells which table it read.
    static std::expected<std::unique_ptr<OdsCopyWriter>, Failure> Create(int fd,
                                                                         const OdsRowReader& reader,
                                                                         ByteSink& sink);
    ~OdsCopyWriter() override;

    void header(const Row& row, std::span<const std::string> addedNames) override;
    void row(const Row& row, std::span<const Results> results) override;
    void summary(std::span<const ColumnSummary> columns) override;
    std::expected<void, Failure> finish() override;

    // What the copy keeps while it is made.
    struct Copy;

  private:
    explicit OdsCopyWriter(std::unique_ptr<Copy> copy);
    void keep(std::expected<void, Failure> done, std::size_t line);

    std::unique_ptr<Copy> copy_;
    std::optional<Failure> failure_;
};

}  // namespace classlist::ods
