#pragma once

// The kinds of note a run makes about its rows, each with the short word
// that names it in the notes file (--notes-csv). The words stay as they
// are from release to release: a teacher's spreadsheet may filter on them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace classlist {

enum class NoteKind : std::uint8_t {
    NoMark,     // the mark cell holds no number
    Date,       // the mark cell holds a date or a time
    NoResult,   // the mark cell is a formula without a saved result
    Excused,    // the mark cell says the student is excused
    GoesOn,     // the mark or full mark goes on after its number
    Outside,    // graded at a mark above the full mark or below 0
    CommaCut,   // a comma cut the mark or full mark short
    Grouped,    // the mark or full mark read with grouping points
    NotGraded,  // the engine gave no grade, or the row cannot hold its cells
    RoundedUp,  // the percentage shown reaches a lowest mark that the grade does not
    Longer,     // the row is longer than the header
};

inline constexpr std::array<std::string_view, 11> kNoteKindNames = {
    "no mark",   "date",    "no result",  "excused",    "goes on", "outside",
    "comma cut", "grouped", "not graded", "rounded up", "longer",
};

constexpr std::string_view NameOf(NoteKind kind) {
    return kNoteKindNames[std::size_t(kind)];
}

}  // namespace classlist
