#pragma once

// A table graded as kestavo-grade grades its file: the run of the
// class-list library over the table's rows, with what it gave each row kept
// in a few bytes, so that a window shows any row's results at once.

#include "classlist/class_list.h"
#include "classlist/note_kind.h"
#include "classlist/request.h"
#include "grading/grade_scale.h"
#include "listview/list_table.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace listview {

// What a row is to the run.
enum class RowRole : std::uint8_t {
    AboveHeader,  // a title above the header, written back, neither graded nor counted
    Header,
    FullMarks,  // the row of full marks under the header: counted in no figure
    Blank,      // every cell empty: written back as it came
    Data,
    Unread,  // after the row where the run stopped
};

using NoteKinds = std::bitset<classlist::kNoteKindNames.size()>;

// What one mark column gave one row.
struct RowResults {
    classlist::Results::State state = classlist::Results::State::NoMark;
    NoteKinds notes;
    // The five texts the output holds, in the order of the added columns:
    // percentage, grade, CGPA, comment, class; empty where there is none.
    std::string percentage;
    std::string_view grade, cgpa, comment, classText;
};

class GradedList {
  public:
    GradedList() { classOfGrade_.fill(0xFF); }
    // The run over every row of `table`, as GradeRows runs over the rows of
    // the file; the request's output and notes files are not written.
    static GradedList Grade(const ListTable& table, const classlist::Request& request,
                            bool decimalComma);

    // Why the run stopped; none where it graded every row.
    const std::optional<classlist::Failure>& failure() const { return failure_; }
    // What the run gave, where it finished.
    const std::optional<classlist::Outcome>& outcome() const { return outcome_; }
    // The row of the table that the run took for the header, where it got so far.
    std::optional<std::size_t> header() const { return header_; }
    std::span<const std::string> addedNames() const { return added_; }
    std::size_t markColumns() const { return markColumns_; }
    RowRole role(std::size_t row) const;
    // A data row's results in mark column `column`.
    RowResults results(std::size_t row, std::size_t column) const;

  private:
    friend class Recorder;
    void record(std::size_t row, std::span<const classlist::Results> results,
                const std::vector<NoteKinds>& notes);

    std::optional<classlist::Failure> failure_;
    std::optional<classlist::Outcome> outcome_;
    std::optional<std::size_t> header_;
    std::optional<std::size_t> fullMarks_;
    std::vector<std::string> added_;
    std::size_t markColumns_ = 0;
    std::size_t recorded_ = 0;  // rows given to the writer, from the table's first
    // For each row after the header and each mark column, in the packing of
    // graded_list.cpp: its state, grade, notes and percentage. Results that
    // do not pack keep their texts and notes aside.
    std::vector<std::uint32_t> packed_;
    std::vector<bool> blank_;
    // The kinds of notes rows have together, each set once.
    std::vector<NoteKinds> noteSets_;
    // The class of each grade's row in the scale, as the run gave it.
    std::array<std::uint8_t, grading::kPassingGradeCount + 1> classOfGrade_;
    struct Aside {
        std::string percentage, grade, cgpa, comment, classText;
        NoteKinds notes;
    };
    std::unordered_map<std::size_t, Aside> aside_;
    std::optional<std::uint32_t> pack(const classlist::Results& results, const NoteKinds& notes);
    std::optional<std::uint32_t> noteSet(const NoteKinds& notes);
};

}  // namespace listview
