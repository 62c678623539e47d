#pragma once

// What a grading run tells of each noted row as it grades it: the notes
// file (--notes-csv) writes every such note, and a window may show each
// row's state by them.

#include "classlist/failure.h"
#include "classlist/note_kind.h"

#include <cstddef>
#include <expected>
#include <string_view>

namespace classlist {

// The column of a note about a whole row (a row longer than the header).
inline constexpr std::size_t kWholeRow = std::size_t(-1);

class RowNotes {
  public:
    virtual ~RowNotes() = default;
    // The row at `line` has a note of `kind` about the mark column at
    // `column` of the request (counted from 0; kWholeRow for the whole row),
    // named `name`, whose cell holds `text` (empty for the whole row). The
    // notes of a row come before the writer is given the row.
    virtual void note(std::size_t line, NoteKind kind, std::size_t column, std::string_view name,
                      std::string_view text) = 0;
    // Whether the notes can no longer be kept: the run stops.
    virtual bool failed() const { return false; }
    // Every note kept; the first failure, if one failed.
    virtual std::expected<void, Failure> finish() { return {}; }
};

}  // namespace classlist
