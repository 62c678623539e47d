#pragma once

// The notes file (--notes-csv): every noted row of a run, one line for each
// note, written while the rows are graded, under the header
// "Line,Kind,Column,Text".

#include "classlist/csv/csv_writer.h"
#include "classlist/failure.h"
#include "classlist/note_kind.h"
#include "classlist/output/byte_sink.h"

#include <cstddef>
#include <expected>
#include <string_view>

namespace classlist {

class NotesCsv {
  public:
    // With decimal commas the fields are separated by ";", as the summary's are.
    NotesCsv(ByteSink& sink, bool decimalComma);

    // The row at `line` has a note of `kind` in the mark column `column`,
    // whose cell holds `text` (empty for a note of the whole row).
    void note(std::size_t line, NoteKind kind, std::string_view column, std::string_view text);
    bool failed() const { return writer_.failed(); }
    // Every note written; the first failure of any write, if one failed.
    std::expected<void, Failure> finish() { return writer_.finish(); }

  private:
    CsvRowWriter writer_;
};

}  // namespace classlist
