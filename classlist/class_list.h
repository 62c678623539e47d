#pragma once

// Grading a whole class list: rows from a row reader into a row writer,
// each with the five texts the window shows for each of its marks. Streams:
// one row at a time, and notes and summaries that do not grow with the list.

#include "classlist/failure.h"
#include "classlist/mark_grader.h"
#include "classlist/request.h"
#include "classlist/row_notes.h"
#include "classlist/rows.h"
#include "classlist/summary.h"
#include "classlist/total_grader.h"

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace classlist {

// How many rows a note is about, and the lines of the first of them, as
// runs of consecutive lines: ten rows one after another are one run. As
// many runs as a note names inline (--notes-csv has every row). Lines come
// in rising order; after the first row that no run holds, none is kept.
struct NoteLines {
    static constexpr std::size_t kKept = 10;  // runs
    struct Run {
        std::size_t first = 0, last = 0;
        bool operator==(const Run&) const = default;
    };
    std::size_t count = 0;     // rows
    std::size_t keptRows = 0;  // of them, in `runs`
    std::size_t runCount = 0;
    std::array<Run, kKept> runs{};
    void add(std::size_t line) {
        const bool allKept = keptRows == count;
        ++count;
        if (!allKept) return;
        if (runCount > 0 && runs[runCount - 1].last + 1 == line) {
            runs[runCount - 1].last = line;
        } else if (runCount < kKept) {
            runs[runCount++] = {line, line};
        } else {
            return;
        }
        ++keptRows;
    }
    bool operator==(const NoteLines&) const = default;
};

// What the rows of one mark column gave, for the notes.
struct ColumnOutcome {
    std::string name;  // the mark column's header, or its number
    // A mark column graded on its own, a course total's component (whose
    // missing and excused marks the total counts), or the total itself
    // (its name; `noMark` holds the rows without a total).
    enum class Role : std::uint8_t { Marks, Component, Total };
    Role role = Role::Marks;
    bool missingLeavesTotal = false;  // a component's missing mark, by --missing-as-excused
    NoteLines noMark;
    NoteLines outside;             // graded at a mark above the full mark or below 0
    NoteLines commaCut;            // a comma cut the mark or full mark short
    NoteLines goesOn;              // the mark or full mark text goes on after its number
    NoteLines dates;               // the mark cell holds a date or a time: no mark
    NoteLines noResults;           // the mark cell is a formula without a saved result
    NoteLines excused;             // the mark cell says the student is excused: no mark
    NoteLines grouped;             // rows whose mark or full mark was read with grouping separators
    NoteLines roundedUp;           // the percentage shown reaches a lowest mark the grade does not
    std::size_t groupedTexts = 0;  // how many texts of them
    bool fullMarkGrouped = false;  // --full-mark itself
    std::array<NoteLines, kUngradedKinds> ungraded;
    bool fullMarkCommaCut = false;  // in --full-mark itself
    // The --full-mark text, or the cell of the row of full marks that gave it.
    std::optional<std::string> fullMark;
    bool fullMarkFromRow = false;
    std::optional<Summary> summary;

    std::size_t notGraded() const;
    // Rows that may be graded wrong, or not at all.
    bool mayBeWrong() const;
};

// An output file that the run replaced, where what it did needs saying.
struct WrittenFile {
    FileRole role = FileRole::Output;
    std::string shown;           // the path as given
    std::size_t otherNames = 0;  // hard links of the old file, which keep its bytes
    bool discarded = false;      // the system's null device, on purpose
};

// A row directly under the header that a name-like cell calls a row of
// full marks ("Out of", "Points Possible").
struct FullMarkRow {
    enum class Use : std::uint8_t {
        None,       // there is none
        FullMarks,  // it gives the full marks that no option gives; not graded
        Ungraded,   // the options give them; it is not graded all the same
        // It holds a number that is not the full mark --full-mark gives, or a full
        // mark of its own in the full-mark column: it may be a student's ("Max"),
        // and is graded as one.
        Graded,
    };
    Use use = Use::None;
    std::size_t line = 0;
    std::string label;         // the cell that names it, as written
    std::string differing;     // Graded: that number, as written
    std::size_t column = 0;    // Graded: of that number's mark column
    bool ownFullMark = false;  // Graded: the number stands in the full-mark column
    bool taken() const { return use == Use::FullMarks || use == Use::Ungraded; }
};

struct Outcome {
    std::size_t rows = 0;       // data rows written, blank ones too
    std::size_t blankRows = 0;  // rows whose every cell is empty, written back as they came
    // Rows longer than the header (or the first row, without one): their
    // extra fields are written after the results.
    NoteLines longerRows;
    // The header's line, 0 without one; the rows above it (titles, blank rows),
    // written back as they came and neither graded nor counted; whether it was
    // found by its mark column's name rather than given by --header-row.
    std::size_t headerLine = 0;
    std::size_t rowsAbove = 0;
    bool headerFound = false;
    // Not a data row where taken(): written with empty results, counted in no figure.
    FullMarkRow fullMarkRow;
    bool decimalComma = false;
    std::vector<ColumnOutcome> columns;
    std::vector<WrittenFile> written;  // only those with something to say
    bool mayBeWrong() const;
};

// Grades every row the reader gives into the writer, and finishes the
// writer; every note goes into `notes` as well, where there are any.
std::expected<Outcome, Failure> GradeRows(const Request& request, bool decimalComma,
                                          RowReader& reader, RowWriter& writer,
                                          RowNotes* notes = nullptr);

// The run as the command line asks it: the input file, a reader and a
// writer for its format, the output replaced only when whole.
std::expected<Outcome, Failure> GradeClassList(const Request& request);

}  // namespace classlist
