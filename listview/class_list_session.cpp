/*
 * Keeps one class list in memory, grades it again when a choice or threshold changes, and answers
 * a view's questions about the result. open() starts a reading and step() carries it on until
 * finishReading() puts the new list in place and guessAndGrade() grades it for the first time.
 * After that choose() and setThresholds() lead to grade(), which replaces the graded result and
 * then lays out columns_ to match it. The table's methods count rows from below shownHeader(),
 * which itself depends on the last grading. save() does not write the table held here: it runs the
 * grading again on the file, with options built the same way.
 */
#include "listview/class_list_session.h"

#include "classlist/class_list.h"
#include "classlist/columns.h"
#include "listview/list_texts.h"

#include <algorithm>
#include <new>

namespace listview {
namespace {

using classlist::Failure;
using classlist::NoteKind;

std::string Message(const Failure& failure, const std::string& path) {
    return classlist::FailureMessage(failure, path, classlist::LineBreaks::None);
}

// The failures that name the row they took for the header: where the run
// stopped before it took one, the columns to choose from are that row's.
bool NamesHeaderRow(const Failure& failure) {
    using Kind = Failure::Kind;
    // A line of 0 means that the failure names no row, so even these kinds count only with a line
    // above it.
    switch (failure.kind) {
        case Kind::UnknownColumn:
        case Kind::UnknownFullMarkColumn:
        case Kind::MarkColumnTwice:
        case Kind::FullMarkColumnTwice:
        case Kind::HeaderRowUnsure:
            return failure.line > 0;
        default:
            return false;
    }
}

// The notes that make kestavo-grade's exit status 1 for a row.
bool MayBeWrong(const NoteKinds& notes, bool fullMarkFromRow) {
    // A mark outside the full mark counts only where the full mark came from a row of the list;
    // with one given as a number or a column the same note leaves the row plainly graded.
    return notes.test(std::size_t(NoteKind::GoesOn)) ||
           notes.test(std::size_t(NoteKind::CommaCut)) ||
           (fullMarkFromRow && notes.test(std::size_t(NoteKind::Outside)));
}

// Runs `work`; where memory runs out, `short_` instead. A build without
// exceptions (the page's WebAssembly) stops there, as classlist/ does.
template <typename Work, typename Short>
auto OrOutOfMemory(Work work, [[maybe_unused]] Short short_) {
#if __cpp_exceptions
    // The return type is deduced, so `work` and `short_` must return the very same type. What
    // `work` changed before memory ran out stays changed: `short_` has to bring the session back
    // to a state its other methods can use. Other exceptions pass through.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return short_();
    }
#else
    return work();
#endif
}

}  // namespace

// All that belongs to one list, so that a newly read list replaces the old one in a single move
// and nothing of the old one lingers.
struct ClassListSession::OpenList {
    std::string path;
    // Taken when the file was read; save() compares it with the file as it is then.
    FileIdentity identity;
    bool workbook = false;
    bool decimalComma = false;
    ListTable table;
    // Empty until the step() after the one that finished the reading, and for good where the list
    // is no workbook.
    std::vector<Sheet> sheets;
    // The columns in here are positions in the header shown, so they mean nothing once another row
    // is the header.
    ListChoices choices;
    // Without a value only until the first grade(), and while grade() is at work. A failed grading
    // leaves a GradedList without an outcome, not an empty optional.
    std::optional<GradedList> graded;
};

ClassListSession::ClassListSession() : thresholds_(UsualThresholds()) {}
// Defined here, where OpenList is complete: the unique_ptr to it could not be destroyed from the
// header, which only declares it.
ClassListSession::~ClassListSession() = default;

void ClassListSession::fail(std::string message) {
    message_ = std::move(message);
}

// -- Opening -------------------------------------------------------------------

void ClassListSession::open(const std::string& path) {
    // Has to come before readingPath_ changes, as it reports the earlier reading as stopped under
    // that path.
    cancel();
    message_.reset();
    // Set where choose() asked for another sheet of the same file; an ordinary open has none. It
    // is kept until finishReading(), which copies the sheet into the new list's choices.
    const std::optional<std::string> sheet =
        readingChoices_ ? readingChoices_->sheet : std::optional<std::string>();
    const bool opened = OrOutOfMemory(
        [&] {
            auto reading = ListReading::Open(path, sheet);
            if (!reading) {
                // Forgotten on failure, or the next file opened would be asked for this sheet.
                readingChoices_.reset();
                fail(Message(reading.error(), path));
                return false;
            }
            reading_ = std::move(*reading);
            return true;
        },
        [&] {
            readingChoices_.reset();
            fail(kNotEnoughMemory);
            return false;
        });
    if (!opened) return;
    readingPath_ = path;
    // Comes after reading_ is set, because progress() has a figure only while there is a reading.
    status_ = ReadingStatus(path, progress(), 0);
}

// Does one piece of work a call: a stretch of reading, or the listing of the sheets. For a
// workbook the call that ends the reading still returns false, so the view can show the graded
// list before the next call lists its sheets.
bool ClassListSession::step(std::chrono::nanoseconds budget) {
    return OrOutOfMemory(
        [&] {
            if (reading_) {
                const auto done = reading_->step(budget);
                if (!done) {
                    const std::string why = Message(done.error(), readingPath_);
                    // The list shown before is left alone: status_ then says that the reading
                    // stopped, and message_ says why.
                    cancel();
                    fail(why);
                    return true;
                }
                if (!*done) {
                    status_ = ReadingStatus(readingPath_, progress(), reading_->rowsRead());
                    return false;
                }
                finishReading();
                // Replaces the status finishReading() has just set, since one more step is to
                // come.
                if (sheetsPending_) status_ = ListingSheetsStatus(list_->path);
                return !sheetsPending_;
            }
            if (sheetsPending_) {
                // Cleared before the work, so that running out of memory in ListSheets() ends the
                // job instead of having it tried again at every step.
                sheetsPending_ = false;
                list_->sheets = ListSheets(list_->path, list_->identity);
                status_ = ListRead(list_->path, list_->table.size());
                ++generation_;
            }
            return true;
        },
        [&] {
            cancel();
            fail(kNotEnoughMemory);
            return true;
        });
}

// Leaves readingChoices_ alone, because open() calls this first and then needs the sheet chosen.
void ClassListSession::cancel() {
    if (reading_) status_ = ReadingStopped(readingPath_);
    reading_.reset();
}

std::optional<double> ClassListSession::progress() const {
    return reading_ ? reading_->progress() : std::nullopt;
}

// Builds the new list apart from the old and swaps it in near the end. All that is needed from
// reading_ must be taken before it is reset, and list_ must be set before guessAndGrade(), which
// works on it.
void ClassListSession::finishReading() {
    auto list = std::make_unique<OpenList>();
    list->path = readingPath_;
    list->identity = reading_->identity();
    list->workbook = reading_->workbook();
    list->decimalComma = reading_->decimalComma();
    list->table = reading_->takeTable();
    sheetsPending_ = list->workbook;
    if (readingChoices_) list->choices.sheet = readingChoices_->sheet;
    readingChoices_.reset();
    reading_.reset();
    status_ = ListRead(list->path, list->table.size());
    list_ = std::move(list);
    guessAndGrade();
}

// -- The list ------------------------------------------------------------------

const std::string& ClassListSession::path() const {
    // Static, because a reference is returned and must outlive the call when no list is open.
    static const std::string none;
    return list_ ? list_->path : none;
}

std::string ClassListSession::title() const {
    return list_ ? ListWindowTitle(list_->path) : std::string(kListWindowTitle);
}

const std::vector<Sheet>& ClassListSession::sheets() const {
    static const std::vector<Sheet> none;
    return list_ ? list_->sheets : none;
}

bool ClassListSession::workbook() const {
    return list_ && list_->workbook;
}

// -- Choices -------------------------------------------------------------------

const ListChoices& ClassListSession::choices() const {
    static const ListChoices none;
    return list_ ? list_->choices : none;
}

// Does nothing without a list. The sheet is compared first: another sheet has other rows, so the
// header line, marks and full mark passed along with it are dropped and guessed anew once it is
// read. Until then the old list keeps its own choices.
void ClassListSession::choose(ListChoices choices) {
    if (!list_) return;
    if (choices.sheet != list_->choices.sheet) {
        readingChoices_ = ListChoices();
        readingChoices_->sheet = choices.sheet;
        open(list_->path);
        return;
    }
    // Compared before the move below overwrites the old choices. With a new header the marks
    // passed in are positions in the old one, so guessAndGrade() discards them.
    const bool newHeader = choices.headerLine != list_->choices.headerLine;
    list_->choices = std::move(choices);
    if (newHeader)
        guessAndGrade();
    else
        grade();
}

// As kestavo-grade takes the list unasked: the column "Mark" under the
// header that holds it, the full marks from a row of them; where it finds
// no such column, the one it would suggest.
void ClassListSession::guessAndGrade() {
    ListChoices& choices = list_->choices;
    // Only the sheet and the header line survive; marks and full mark go back to their defaults.
    ListChoices fresh;
    fresh.sheet = choices.sheet;
    fresh.headerLine = choices.headerLine;
    choices = std::move(fresh);
    grade();
    const GradedList& graded = *list_->graded;
    const std::optional<Failure>& failure = graded.failure();
    const std::optional<std::size_t> header = shownHeader();
    if (!header) return;
    const classlist::Row& row = list_->table.row(*header);
    // With no marks chosen the run went by "Mark", so this only lets choices() show the column
    // that was used. Nothing needs grading again.
    if (!failure || failure->kind == Failure::Kind::NoFullMark) {
        if (const auto mark = classlist::FindColumn("Mark", row)) choices.marks = {*mark};
        return;
    }
    // Here `count` is the suggested column counted from 1, and 0 means no suggestion: a count of 3
    // makes the choice column 2, from 0. The second grade() finds its header through this same
    // failure's line. After it, `graded` and `failure` refer to a result that is gone and must not
    // be used.
    if (failure->kind == Failure::Kind::UnknownColumn && failure->count > 0) {
        choices.marks = {failure->count - 1};
        grade();
    }
}

std::vector<std::string> ClassListSession::headerNames() const {
    std::vector<std::string> names;
    const std::optional<std::size_t> header = shownHeader();
    if (!header) return names;
    for (std::size_t i = 0; i < list_->table.width(*header); ++i) {
        const std::string_view text = classlist::TrimBlanks(list_->table.text(*header, i));
        // Numbered from 1: a blank third cell is "column 3".
        names.push_back(text.empty() ? "column " + std::to_string(i + 1) : std::string(text));
    }
    return names;
}

std::optional<std::size_t> ClassListSession::headerLine() const {
    const std::optional<std::size_t> header = shownHeader();
    if (!header) return std::nullopt;
    return list_->table.line(*header);
}

std::optional<std::size_t> ClassListSession::fullMarkRowLine() const {
    // The outcome read below exists only for a graded list.
    if (!graded()) return std::nullopt;
    const classlist::FullMarkRow& row = list_->graded->outcome()->fullMarkRow;
    if (row.use == classlist::FullMarkRow::Use::None) return std::nullopt;
    return row.line;
}

// -- Grading -------------------------------------------------------------------

void ClassListSession::setThresholds(const Thresholds& thresholds) {
    // Boxes that hold the same text cause no new grading, and so no new announcement. Without a
    // list the thresholds are still kept, for the next one read.
    if (thresholds == thresholds_) return;
    thresholds_ = thresholds;
    if (list_) grade();
}

// Needs an open list. Whatever happens, it ends with list_->graded holding a value and columns_
// laid out for it; a failure shows in message_.
void ClassListSession::grade() {
    message_.reset();
    // The header the choices' columns are of: the one shown so far.
    const std::optional<std::size_t> header = list_->graded ? shownHeader() : std::nullopt;
    std::vector<classlist::Cell> cells;
    classlist::Row headerRow;
    // The header row is copied before the old result is reset, because shownHeader() reads that
    // result and could name another row afterwards. A list not graded yet has no header here, and
    // its choices then hold no columns to translate.
    if (header) {
        const classlist::Row& row = list_->table.row(*header);
        cells.assign(row.cells.begin(), row.cells.end());
        headerRow = classlist::Row{.cells = cells, .line = row.line};
    }
    list_->graded.reset();
    OrOutOfMemory(
        [&] {
            const auto options = OptionsFor(list_->choices, header ? &headerRow : nullptr,
                                            list_->path, thresholds_, std::nullopt);
            auto request =
                options
                    ? classlist::MakeRequest(*options)
                    : std::expected<classlist::Request, Failure>(std::unexpected(options.error()));
            if (!request) {
                // An empty result, not none, as guessAndGrade() and columnName() dereference it
                // without asking.
                list_->graded = GradedList();
                fail(Message(request.error(), list_->path));
            } else {
                request->summary = true;  // the figures for the summary
                list_->graded = GradedList::Grade(list_->table, *request, list_->decimalComma);
                if (list_->graded->failure()) fail(Message(*list_->graded->failure(), list_->path));
            }
        },
        [&] {
            list_->graded = GradedList();
            fail(kNotEnoughMemory);
        });
    // Must follow the new result: the state and result columns exist only where there is an
    // outcome.
    layOutColumns();
    ++generation_;
    ++gradings_;
}

bool ClassListSession::graded() const {
    return list_ && list_->graded && list_->graded->outcome();
}

std::string ClassListSession::announcement() const {
    std::string text;
    // One sentence group for each mark column, parted by spaces; empty when the list is not
    // graded, since summaries() is.
    for (const classlist::ColumnSummary& column : summaries()) {
        if (!text.empty()) text += ' ';
        text += GradedAnnouncement(column.markColumn, column.figures);
    }
    return text;
}

// -- The table -----------------------------------------------------------------

std::optional<std::size_t> ClassListSession::rowAtLine(std::size_t line) const {
    const ListTable& table = list_->table;
    std::size_t first = 0, count = table.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (table.line(first + half) < line) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (first < table.size() && table.line(first) == line) return first;
    return std::nullopt;
}

// Tries in turn the header the grading used, the row a failure took for one, the header line
// chosen, and the first row. None only without a list or with an empty table. It changes with
// list_->graded, so an answer must not be kept across a grade().
std::optional<std::size_t> ClassListSession::shownHeader() const {
    if (!list_ || list_->table.size() == 0) return std::nullopt;
    if (list_->graded) {
        if (list_->graded->header()) return list_->graded->header();
        const std::optional<Failure>& failure = list_->graded->failure();
        if (failure && NamesHeaderRow(*failure))
            if (const auto row = rowAtLine(failure->line)) return row;
    }
    if (list_->choices.headerLine)
        if (const auto row = rowAtLine(*list_->choices.headerLine)) return row;
    return std::size_t(0);
}

void ClassListSession::layOutColumns() {
    columns_.clear();
    const std::optional<std::size_t> header = shownHeader();
    if (!header) return;
    const std::size_t width = list_->table.width(*header);
    // For a header of 3 cells, one mark column and a longest row of 5 cells: columns 0 to 2 are
    // the list's own, 3 is the state, 4 to 8 are the five results, and 9 and 10 are the cells
    // beyond the header.
    for (std::size_t cell = 0; cell < width; ++cell)
        columns_.push_back({.role = CellRole::Cell, .cell = cell});
    if (graded())
        for (std::size_t mark = 0; mark < list_->graded->markColumns(); ++mark) {
            // The state first: it says why the results after it are empty.
            columns_.push_back({.role = CellRole::State, .mark = mark});
            for (std::size_t result = 0; result < classlist::kResultColumns.size(); ++result)
                columns_.push_back({.role = CellRole::Result, .mark = mark, .result = result});
        }
    for (std::size_t cell = width; cell < list_->table.widest(); ++cell)
        columns_.push_back({.role = CellRole::Cell, .cell = cell});
}

std::size_t ClassListSession::rowCount() const {
    const std::optional<std::size_t> header = shownHeader();
    // Rows above the header are not shown: of 10 rows with the header at 2, 7 remain, and the
    // view's row 0 is the table's row 3.
    return header ? list_->table.size() - *header - 1 : 0;
}

std::size_t ClassListSession::columnCount() const {
    return columns_.size();
}

std::size_t ClassListSession::tableRow(std::size_t row) const {
    // Needs a header, which there is whenever the table has rows.
    return *shownHeader() + 1 + row;
}

std::string ClassListSession::columnName(std::size_t column) const {
    const Column& shown = columns_.at(column);
    const GradedList& graded = *list_->graded;
    switch (shown.role) {
        case CellRole::Cell: {
            const std::vector<std::string> names = headerNames();
            return shown.cell < names.size() ? names[shown.cell]
                                             : "column " + std::to_string(shown.cell + 1);
        }
        case CellRole::Result:
            // The added names run mark column by mark column: with five results each, result 2 of
            // mark column 1 is name 7.
            return graded
                .addedNames()[shown.mark * classlist::kResultColumns.size() + shown.result];
        case CellRole::State:
            return StateColumnName(graded.outcome()->columns[shown.mark].name,
                                   graded.markColumns());
    }
    return {};
}

CellRole ClassListSession::columnRole(std::size_t column) const {
    return columns_.at(column).role;
}

std::string ClassListSession::text(std::size_t row, std::size_t column) const {
    const Column& shown = columns_.at(column);
    const std::size_t at = tableRow(row);
    if (shown.role == CellRole::Cell) return std::string(list_->table.text(at, shown.cell));
    const GradedList& graded = *list_->graded;
    const RowResults results = graded.results(at, shown.mark);
    // Asks for the row's role too, because a row that holds no data has a state to show as well.
    if (shown.role == CellRole::State) return StateText(graded.role(at), results);
    // The cases follow the order of classlist::kResultColumns, from which the column names come
    // too; a change to one needs the other.
    switch (shown.result) {
        case 0:
            return results.percentage;
        case 1:
            return std::string(results.grade);
        case 2:
            return std::string(results.cgpa);
        case 3:
            return std::string(results.comment);
        default:
            return std::string(results.classText);
    }
}

std::size_t ClassListSession::line(std::size_t row) const {
    return list_->table.line(tableRow(row));
}

RowStanding ClassListSession::standing(std::size_t row, std::size_t column) const {
    if (!graded()) return RowStanding::Other;
    const Column& shown = columns_.at(column);
    const GradedList& graded = *list_->graded;
    // With one mark column the list's own cells take its standing, so the whole row looks alike.
    // With several they could disagree, so only the state and result columns show one.
    if (shown.role == CellRole::Cell && graded.markColumns() != 1) return RowStanding::Other;
    const std::size_t at = tableRow(row);
    if (graded.role(at) != RowRole::Data) return RowStanding::Other;
    const std::size_t mark = shown.role == CellRole::Cell ? 0 : shown.mark;
    const RowResults results = graded.results(at, mark);
    using State = classlist::Results::State;
    if (results.state == State::Graded)
        return MayBeWrong(results.notes, graded.outcome()->columns[mark].fullMarkFromRow)
                   ? RowStanding::MayBeWrong
                   : RowStanding::Graded;
    // Asked before the missing mark, so that an excused row is shown as excused even where its
    // state is NoMark.
    if (results.notes.test(std::size_t(NoteKind::Excused))) return RowStanding::Excused;
    // A date or a formula without a result may also come with the state NoMark, yet the cell is
    // not blank: those fall through to NotGraded.
    if (results.state == State::NoMark && !results.notes.test(std::size_t(NoteKind::Date)) &&
        !results.notes.test(std::size_t(NoteKind::NoResult)))
        return RowStanding::NoMark;
    return RowStanding::NotGraded;
}

// -- Notes and summary -----------------------------------------------------------

std::vector<classlist::OutcomeNote> ClassListSession::notes() const {
    if (!graded()) return {};
    return classlist::OutcomeNotes(*list_->graded->outcome(), true);
}

std::vector<classlist::ColumnSummary> ClassListSession::summaries() const {
    std::vector<classlist::ColumnSummary> summaries;
    if (!graded()) return summaries;
    // Figures are there because grade() asks for a summary; a column without them is left out.
    for (const classlist::ColumnOutcome& column : list_->graded->outcome()->columns)
        if (column.summary) summaries.push_back({column.name, *column.summary});
    return summaries;
}

// -- Saving ----------------------------------------------------------------------

std::expected<std::string, std::string> ClassListSession::save(const std::string& output) {
    // Prefers the reason the grading failed. Later failures are returned to the caller and leave
    // message_ and the table as they were.
    if (!graded()) return std::unexpected(message_.value_or(kNothingToSave));
    using Saved = std::expected<std::string, std::string>;
    return OrOutOfMemory(
        [&]() -> Saved {
            // The options are built from the header now shown, as grade() built its own, but with
            // `output` set.
            const std::optional<std::size_t> header = shownHeader();
            std::vector<classlist::Cell> cells;
            const classlist::Row& row = list_->table.row(*header);
            cells.assign(row.cells.begin(), row.cells.end());
            const classlist::Row headerRow{.cells = cells, .line = row.line};
            const auto options =
                OptionsFor(list_->choices, &headerRow, list_->path, thresholds_, output);
            if (!options) return std::unexpected(Message(options.error(), list_->path));
            const auto request = classlist::MakeRequest(*options);
            if (!request) return std::unexpected(Message(request.error(), list_->path));
            // The run is given the path, not the table in memory, so a file changed since it was
            // read could be saved with grades other than those shown.
            if (IdentityOf(list_->path) != list_->identity)
                return std::unexpected(ChangedSinceOpened(list_->path));
            const auto outcome = classlist::GradeClassList(*request);
            if (!outcome) return std::unexpected(Message(outcome.error(), list_->path));
            std::string said = SavedMessage(output, outcome->mayBeWrong());
            // Holds nothing but what was written, so the notes added to the message concern the
            // saving; those on the grading are already given by notes().
            classlist::Outcome written;
            written.written = outcome->written;
            for (const classlist::OutcomeNote& note : classlist::OutcomeNotes(written, true))
                said += " " + note.text + ".";
            return said;
        },
        [&]() -> Saved { return std::unexpected(std::string(kNotEnoughMemory)); });
}

}  // namespace listview
