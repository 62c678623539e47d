#pragma once

// The class-list view, with no toolkit: a list opened from a file and read
// a few rows at a time, the choices made on it (first as kestavo-grade
// would take them unasked), the graded table with each row's state, the
// notes and the summary in kestavo-grade's words, and the list saved as
// kestavo-grade writes it with the same choices. Each window shows a
// session and calls it from its one thread: reading goes on only in step(),
// which the window's event loop calls while the list is read.

#include "classlist/messages.h"
#include "classlist/summary.h"
#include "listview/choices.h"
#include "listview/graded_list.h"
#include "listview/list_reading.h"
#include "listview/list_table.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace listview {

// What a cell of the table is, for a view to show it apart (in text as
// well as in colour).
enum class CellRole : std::uint8_t {
    Cell,    // one of the list's own
    Result,  // one of the five added
    State,   // the state of a row in a mark column
};

// How a row stands in a mark column, for the view's colours.
enum class RowStanding : std::uint8_t {
    Graded,
    MayBeWrong,  // graded, with a note that makes kestavo-grade's exit status 1
    NoMark,
    Excused,
    NotGraded,  // the engine gave no grade, or a date, or a formula with no result
    Other,      // the row of full marks, a blank row, a row not read
};

class ClassListSession {
  public:
    ClassListSession();
    ~ClassListSession();

    // -- Opening ---------------------------------------------------------
    // Starts reading the list at `path`; the list shown so far stays until
    // it is read. A file that cannot be opened is told in message().
    void open(const std::string& path);
    bool reading() const { return reading_ != nullptr; }
    // Reading, or a workbook read and its sheets still to be listed.
    bool busy() const { return reading_ != nullptr || sheetsPending_; }
    // Reads on for about `budget`. Once the list is read, it is shown,
    // with its choices guessed and graded; a workbook's sheets are listed
    // in the step after that. True once nothing is left to do, or where
    // the reading failed (message() says why).
    bool step(std::chrono::nanoseconds budget);
    // Stops the reading; the list shown before stays.
    void cancel();
    // Counts the changes to what is shown: the list, its grading, its sheets.
    std::size_t generation() const { return generation_; }
    // Counts the gradings, each of which a screen reader is told of.
    std::size_t gradings() const { return gradings_; }
    // What the reading has done: "Reading class.csv: 45 %".
    std::string status() const { return status_; }
    std::optional<double> progress() const;

    // -- The list ----------------------------------------------------------
    bool hasList() const { return list_ != nullptr; }
    const std::string& path() const;
    std::string title() const;
    const std::vector<Sheet>& sheets() const;
    bool workbook() const;

    // -- Choices -----------------------------------------------------------
    const ListChoices& choices() const;
    // Grades with these choices; another sheet is read first (step()).
    // A new header line takes its columns' guess afresh.
    void choose(ListChoices choices);
    // The header the choices' columns are of, as its cells' names ("column
    // 3" for a blank one); its line, where there is one.
    std::vector<std::string> headerNames() const;
    std::optional<std::size_t> headerLine() const;
    // The line of a row of full marks under the header, where the run found one.
    std::optional<std::size_t> fullMarkRowLine() const;

    // -- Grading -----------------------------------------------------------
    // The lowest marks as the window's boxes hold them; the list is graded
    // again with them.
    void setThresholds(const Thresholds& thresholds);
    // Why the list is not graded, or what went wrong last, in kestavo-grade's
    // words; none where all is well.
    const std::optional<std::string>& message() const { return message_; }
    bool graded() const;
    // What screen readers are told when the list has been graded.
    std::string announcement() const;

    // -- The table -----------------------------------------------------------
    // Rows after the header; columns: the header's, then for each mark
    // column its state and its five results, then the cells of rows longer
    // than the header.
    std::size_t rowCount() const;
    std::size_t columnCount() const;
    std::string columnName(std::size_t column) const;
    CellRole columnRole(std::size_t column) const;
    std::string text(std::size_t row, std::size_t column) const;
    std::size_t line(std::size_t row) const;
    RowStanding standing(std::size_t row, std::size_t column) const;

    // -- Notes and summary ---------------------------------------------------
    std::vector<classlist::OutcomeNote> notes() const;
    std::vector<classlist::ColumnSummary> summaries() const;

    // -- Saving --------------------------------------------------------------
    // The list graded as shown, written to `output` by kestavo-grade's own
    // run with the same choices: .xlsx, .ods or CSV by the name, as
    // kestavo-grade decides. The words to show: that it was saved, or why
    // nothing was written.
    std::expected<std::string, std::string> save(const std::string& output);

  private:
    struct OpenList;
    struct Column {
        CellRole role = CellRole::Cell;
        std::size_t cell = 0;  // of the table's row, for the list's own
        std::size_t mark = 0;  // the mark column, for a result or a state
        std::size_t result = 0;
    };
    void finishReading();
    void guessAndGrade();
    void grade();
    void layOutColumns();
    std::optional<std::size_t> shownHeader() const;
    std::size_t tableRow(std::size_t row) const;
    std::optional<std::size_t> rowAtLine(std::size_t line) const;
    void fail(std::string message);

    std::unique_ptr<OpenList> list_;
    std::unique_ptr<ListReading> reading_;
    bool sheetsPending_ = false;
    std::size_t generation_ = 0;
    std::size_t gradings_ = 0;
    std::string readingPath_;
    std::optional<ListChoices> readingChoices_;  // a sheet chosen, for the list read
    Thresholds thresholds_;
    std::optional<std::string> message_;
    std::string status_;
    std::vector<Column> columns_;
};

}  // namespace listview
