#pragma once

// The notes file (--notes-csv): every noted row of a run, one line for each
// note, written while the rows are graded, under the header
// "Line,Kind,Column,Text".

#include "classlist/csv/csv_writer.h"
#include "classlist/failure.h"
#include "classlist/note_kind.h"
#include "classlist/output/byte_sink.h"
#include "classlist/row_notes.h"

#include <cstddef>
#include <expected>
#include <string_view>

namespace classlist {

class NotesCsv final : public RowNotes {
  public:
    // With decimal commas the fields are separated by ";", as the summary's are.
    NotesCsv(ByteSink& sink, bool decimalComma);

    // One line "Line,Kind,Column,Text": the mark column by its name.
    void note(std::size_t line, NoteKind kind, std::size_t column, std::string_view name,
              std::string_view text) override;
    bool failed() const override { return writer_.failed(); }
    // Every note written; the first failure of any write, if one failed.
    std::expected<void, Failure> finish() override { return writer_.finish(); }

  private:
    CsvRowWriter writer_;
};

}  // namespace classlist
