#include "classlist/class_list.h"

#include "classlist/columns.h"
#include "classlist/grouping_points.h"
#include "classlist/input_file.h"
#include "classlist/mark_like.h"
#include "classlist/mark_text.h"
#include "classlist/notes_csv.h"
#include "classlist/output/output_file.h"
#include "classlist/row_format.h"
#include "classlist/run_files.h"
#include "classlist/summary_csv.h"
#include "grading/number_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>

namespace classlist {
namespace {

// The figures are counted for --summary and --summary-csv, and for a
// workbook, whose Summary sheet holds them.
bool Summarises(const Request& request) {
    return request.summary || request.summaryCsv.has_value() || request.toWorkbook;
}

// A plain loop: a row's first cell is seldom empty, and std::all_of's
// unrolled search sets up more than that one look takes.
bool AllEmpty(const Row& row) {
    for (const Cell& cell : row.cells)
        if (!cell.text.empty()) return false;
    // A row without any cells counts as empty too.
    return true;
}

// The header is looked for among the first rows, as many as a sheet's
// title block could take.
constexpr std::size_t kHeaderSearchRows = 50;

// What the name-like cell of a row of full marks reads, without case and
// surrounding blanks.
constexpr std::array<std::string_view, 5> kFullMarkLabels = {"Out of", "Full mark", "Max",
                                                             "Maximum", "Points Possible"};

std::size_t FilledCells(const Row& row) {
    return std::size_t(std::count_if(row.cells.begin(), row.cells.end(),
                                     [](const Cell& cell) { return !cell.text.empty(); }));
}

// A workbook's number or date, or a text that is a number and nothing more.
bool IsNumber(const Cell& cell) {
    if (cell.kind == CellKind::Number || cell.kind == CellKind::Date) return true;
    const std::string_view text = TrimBlanks(cell.text);
    return cell.kind == CellKind::Text && grading::StartsWithNumber(text) &&
           !GoesOnAfterNumber(text);
}

// Texts that name things, as a header's cells do and a data row's marks do not.
std::size_t NameCells(const Row& row) {
    return std::size_t(std::count_if(row.cells.begin(), row.cells.end(), [](const Cell& cell) {
        return cell.kind == CellKind::Text && !TrimBlanks(cell.text).empty() && !IsNumber(cell);
    }));
}

bool IsFullMarkLabel(const Cell& cell) {
    return cell.kind == CellKind::Text &&
           std::any_of(kFullMarkLabels.begin(), kFullMarkLabels.end(),
                       [&cell](std::string_view label) { return SameName(cell.text, label); });
}

// A full mark's number as the grader reads its text; none without one.
std::optional<double> FullMarkValue(const Cell& cell, bool decimalComma) {
    if (cell.kind == CellKind::Number) return cell.number;
    if (cell.kind != CellKind::Text) return std::nullopt;
    std::string text(cell.text);
    if (decimalComma) {
        DropGroupingPoints(text);
        std::replace(text.begin(), text.end(), ',', '.');
    }
    if (!grading::StartsWithNumber(text)) return std::nullopt;
    const auto value = grading::ParseLeadingNumber(text);
    return value ? std::optional(*value) : std::nullopt;
}

// The run of one list: the columns from the header or the request, then
// each row graded for every mark column and written. Where there is a
// header, the rows above it are titles, and the row under it may be one
// of full marks.
class ClassRun {
  public:
    ClassRun(const Request& request, bool decimalComma, RowWriter& writer, RowNotes* notes)
        : request_(request), decimalComma_(decimalComma), writer_(writer), notes_(notes) {
        summarise_ = Summarises(request);
        cacheSets_ = request.reuseGrades ? GradeCache::SetsFor(request.marks.size()) : 0;
        // A course total keeps its components' graded parts apart, each in its own table.
        if (request.reuseGrades && request.marks.size() > 1 && !request.total)
            table_.emplace(GradeCache::kSharedSets);
        for (const MarkColumn& column : request.marks)
            if (!IsColumnNumber(column.mark)) {
                searched_ = column.mark;
                break;
            }
    }

    std::optional<Failure> take(const Row& row) {
        if (stage_ == Stage::Rows) [[likely]] {
            gradeRow(row);
            return std::nullopt;
        }
        return start(row);
    }

    // After the last row: a list without even a header is no class list;
    // columns by number are checked where there is no row.
    std::optional<Failure> finishStart() {
        if (stage_ == Stage::Rows) return std::nullopt;
        if (stage_ == Stage::UnderHeader) return startGrading(nullptr);
        if (!request_.header) return numberedColumns();
        if (request_.headerRow && rowsAbove_ > 0) return HeaderRowMissing(*request_.headerRow);
        if (unfound_) return unknownColumn();
        return Failure::Of(Failure::Kind::EmptyList);
    }

    Outcome finish() {
        Outcome outcome{.rows = rows_,
                        .blankRows = blankRows_,
                        .longerRows = longerRows_,
                        .headerLine = headerLine_,
                        .rowsAbove = rowsAbove_,
                        .headerFound = request_.header && !request_.headerRow,
                        .fullMarkRow = fullMarkRow_,
                        .decimalComma = decimalComma_,
                        .columns = columns_,
                        .written = {}};
        // A course total's one summary is its own column's, the last.
        const std::size_t first = total_ ? outcome.columns.size() - counters_.size() : 0;
        for (std::size_t i = 0; i < counters_.size(); ++i)
            outcome.columns[first + i].summary = counters_[i].finish();
        return outcome;
    }

    // The columns found before a column was not: no suggestion names one.
    std::span<const std::size_t> taken() const { return taken_; }
    // Whether a failure of an unknown column has its suggestion already.
    bool suggested() const { return suggested_; }

  private:
    enum class Stage : std::uint8_t {
        Start,        // before the header, or the first row without one
        UnderHeader,  // the row under the header may be one of full marks
        Rows,
    };

    static Failure HeaderRowMissing(std::size_t line) {
        return Failure::Of(Failure::Kind::HeaderRowMissing).atLine(line);
    }

    // Until the header: --header-row's line, the first row without a named
    // mark column, else the first row that holds its name. A row that
    // holds it below others that are as wide, or that holds a number, may
    // be a student's ("Mark" is a name too): it is not taken unasked.
    std::optional<Failure> seekHeader(const Row& row) {
        if (request_.headerRow) {
            if (row.line == *request_.headerRow) return header(row);
            if (row.line > *request_.headerRow) return HeaderRowMissing(*request_.headerRow);
        } else if (!searched_) {
            return header(row);
        } else if (HoldsName(row, *searched_)) {
            const bool titlesAbove =
                widestAbove_ == 0 || (FilledCells(row) > widestAbove_ &&
                                      std::none_of(row.cells.begin(), row.cells.end(), IsNumber));
            if (titlesAbove) return header(row);
            return Failure::Of(Failure::Kind::HeaderRowUnsure, *searched_).atLine(row.line);
        }
        above(row);
        if (!request_.headerRow && rowsAbove_ >= kHeaderSearchRows) return unknownColumn();
        return std::nullopt;
    }

    // No row holds the column: the failure lists the row with the most
    // names, and suggests the most mark-like column by the rows under it.
    Failure unknownColumn() {
        Failure failure = *unfound_;
        const std::optional<std::size_t> best = suggestion_ ? suggestion_->best() : std::nullopt;
        failure.count = best ? *best + 1 : 0;
        suggested_ = true;
        return failure;
    }

    // A row above the header, written back as it came. The one with the
    // most names is the one an unknown column's failure lists.
    void above(const Row& row) {
        ++rowsAbove_;
        widestAbove_ = std::max(widestAbove_, FilledCells(row));
        // Above --header-row's line, a row may hold the name as well.
        if (searched_ && !request_.headerRow) {
            const std::size_t names = NameCells(row);
            if (!unfound_ || names > mostNames_) {
                mostNames_ = names;
                unfound_ = FindColumn(*searched_, row).error();
                suggestion_.emplace(unfound_->texts, MarkLikeColumns::Wanted::Marks,
                                    std::span<const std::size_t>());
            } else if (!suggestion_->lookedEnough()) {
                suggestion_->look(row);
            }
        }
        writer_.aboveHeader(row);
    }

    // Each mark column's places, found by `find`; `name` names it in notes.
    template <class Find, class Name>
    std::optional<Failure> findColumns(Find find, Name name) {
        for (const MarkColumn& column : request_.marks) {
            const auto mark = find(column.mark);
            if (!mark) return mark.error();
            taken_.push_back(*mark);
            MarkPlaces places{.mark = *mark, .fullMark = std::nullopt};
            if (column.fullMarkColumn) {
                auto fullMark = find(*column.fullMarkColumn);
                if (!fullMark && fullMark.error().kind == Failure::Kind::MarkColumnTwice)
                    fullMark.error().kind = Failure::Kind::FullMarkColumnTwice;
                if (!fullMark) return OfFullMark(std::move(fullMark.error()));
                taken_.push_back(*fullMark);
                places.fullMark = *fullMark;
            }
            markColumns_.push_back(*mark);
            places_.push_back(places);
            ColumnOutcome outcome;
            outcome.name = name(*mark);
            if (request_.total) {
                outcome.role = ColumnOutcome::Role::Component;
                outcome.missingLeavesTotal = request_.total->missingAsExcused;
            }
            columns_.push_back(std::move(outcome));
        }
        return std::nullopt;
    }

    static Failure OfFullMark(Failure failure) {
        if (failure.kind == Failure::Kind::UnknownColumn)
            failure.kind = Failure::Kind::UnknownFullMarkColumn;
        return failure;
    }

    std::optional<Failure> numberedColumns() {
        stage_ = Stage::Rows;
        if (auto failure = findColumns(NumberedColumn, [](std::size_t column) {
                return "column " + std::to_string(column + 1);
            }))
            return failure;
        return startGrading(nullptr);
    }

    std::optional<Failure> header(const Row& row) {
        headerLine_ = row.line;
        stage_ = Stage::UnderHeader;
        const auto named = [&row](std::string_view wanted) { return FindColumn(wanted, row); };
        const auto name = [&row](std::size_t column) {
            const std::string_view text = TrimBlanks(row.cells[column].text);
            return text.empty() ? "column " + std::to_string(column + 1) : std::string(text);
        };
        if (auto failure = findColumns(named, name)) return failure;
        width_ = row.cells.size();
        const std::vector<std::string> added =
            request_.total
                ? AddedTotalNames(row.cells,
                                  ResultColumnNames(request_.scale.grades, request_.total->name))
                : AddedNames(row.cells, markColumns_, ResultColumnNames(request_.scale.grades));
        writer_.header(row, added);
        return std::nullopt;
    }

    bool isMarkPlace(std::size_t column) const {
        return std::any_of(places_.begin(), places_.end(), [column](const MarkPlaces& places) {
            return places.mark == column || places.fullMark == column;
        });
    }

    // Whether the row's first name-like cell, outside the mark columns,
    // calls it a row of full marks. Where a text stands beside it before
    // the marks (a surname, an ID), it is a student's row: "Max" is a name.
    bool namesFullMarks(const Row& row) const {
        const std::size_t firstMark = *std::min_element(markColumns_.begin(), markColumns_.end());
        std::optional<std::size_t> label;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            const Cell& cell = row.cells[i];
            if (isMarkPlace(i) || TrimBlanks(cell.text).empty()) continue;
            if (!label) {
                if (!IsFullMarkLabel(cell)) return false;
                label = i;
            } else if (i < firstMark && !IsNumber(cell)) {
                return false;
            }
        }
        return label.has_value();
    }

    std::string_view labelOf(const Row& row) const {
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            if (!isMarkPlace(i) && IsFullMarkLabel(row.cells[i])) return row.cells[i].text;
        return {};
    }

    // The row under the header: a row of full marks, or the first data row.
    // The rows before grading starts: the header, the rows above it and
    // the one under it; without a header, the first row. Out of the way of
    // the rows that are graded, which gradeRow() takes inlined.
    [[gnu::noinline]] std::optional<Failure> start(const Row& row) {
        if (stage_ == Stage::UnderHeader) return underHeader(row);
        if (request_.header) return seekHeader(row);
        width_ = row.cells.size();
        if (auto failure = numberedColumns()) return failure;
        gradeFirstRow(row);
        return std::nullopt;
    }

    [[gnu::noinline]] void gradeFirstRow(const Row& row) { gradeRow(row); }

    std::optional<Failure> underHeader(const Row& row) {
        if (!namesFullMarks(row)) {
            if (auto failure = startGrading(nullptr)) return failure;
            gradeFirstRow(row);
            return std::nullopt;
        }
        fullMarkRow_.line = row.line;
        fullMarkRow_.label = std::string(TrimBlanks(labelOf(row)));
        fullMarkRow_.use = usedFullMarks(row);
        if (auto failure = startGrading(&row)) return failure;
        if (fullMarkRow_.use == FullMarkRow::Use::Graded) {
            gradeFirstRow(row);
            return std::nullopt;
        }
        if (row.cells.size() > width_) longerRows_.add(row.line);
        std::vector<Results> empty(request_.total ? 1 : graders_.size());
        for (Results& results : empty) results.columns = ResultColumnsOf(request_.scale.grades);
        writer_.fullMarks(row, empty);
        return std::nullopt;
    }

    // What the row of full marks is to the run where the options give the
    // full marks: a row to grade where it holds a full mark of its own in
    // the full-mark column, or a number that is not --full-mark's.
    FullMarkRow::Use usedFullMarks(const Row& row) {
        const MarkColumn& first = request_.marks.front();
        if (!first.fullMark && !first.fullMarkColumn) return FullMarkRow::Use::FullMarks;
        for (std::size_t i = 0; i < places_.size(); ++i) {
            const MarkColumn& column = request_.marks[i];
            const Cell* cell = CellAt(row, places_[i].fullMark.value_or(places_[i].mark));
            const auto value = cell != nullptr ? FullMarkValue(*cell, decimalComma_) : std::nullopt;
            if (!value) continue;
            if (column.fullMark &&
                *value == FullMarkValue(Cell{.text = *column.fullMark}, decimalComma_))
                continue;
            fullMarkRow_.differing = std::string(TrimBlanks(cell->text));
            fullMarkRow_.column = i;
            fullMarkRow_.ownFullMark = column.fullMarkColumn.has_value();
            return FullMarkRow::Use::Graded;
        }
        return FullMarkRow::Use::Ungraded;
    }

    static const Cell* CellAt(const Row& row, std::size_t column) {
        return column < row.cells.size() ? &row.cells[column] : nullptr;
    }

    // The full mark of a mark column that no option gives, from the row of
    // full marks: its cell's text, a workbook's number with the decimal
    // separator that the texts are read with.
    std::expected<std::string, Failure> fullMarkFrom(const Row* row, std::size_t i) const {
        Failure none = Failure::Of(Failure::Kind::NoFullMark, columns_[i].name);
        if (row == nullptr) return std::unexpected(none);
        none.atLine(row->line);
        const Cell* cell = CellAt(*row, places_[i].mark);
        none.texts = {cell != nullptr ? std::string(TrimBlanks(cell->text)) : std::string()};
        if (cell == nullptr || (cell->kind != CellKind::Number && cell->kind != CellKind::Text))
            return std::unexpected(none);
        std::string text(TrimBlanks(cell->text));
        if (cell->kind == CellKind::Number && decimalComma_)
            std::replace(text.begin(), text.end(), '.', ',');
        if (FullMarkFailure(text)) return std::unexpected(none);
        return text;
    }

    // A grader for each mark column, once the full marks are known.
    std::optional<Failure> startGrading(const Row* fullMarks) {
        stage_ = Stage::Rows;
        for (std::size_t i = 0; i < request_.marks.size(); ++i) {
            MarkColumn column = request_.marks[i];
            ColumnOutcome& outcome = columns_[i];
            if (!column.fullMark && !column.fullMarkColumn) {
                auto fullMark = fullMarkFrom(
                    fullMarkRow_.use == FullMarkRow::Use::FullMarks ? fullMarks : nullptr, i);
                if (!fullMark) return fullMark.error();
                column.fullMark = std::move(*fullMark);
                outcome.fullMarkFromRow = true;
            }
            if (table_)
                graders_.emplace_back(column, places_[i], request_.scale, decimalComma_,
                                      request_.missingAsZero, *table_);
            else
                graders_.emplace_back(column, places_[i], request_.scale, decimalComma_,
                                      request_.missingAsZero, cacheSets_);
            outcome.fullMark = column.fullMark;
            outcome.fullMarkCommaCut = graders_.back().fullMarkCommaCut();
            outcome.fullMarkGrouped = graders_.back().fullMarkGrouped();
            if (summarise_ && !request_.total) counters_.emplace_back(graders_.back().scale());
        }
        results_.resize(graders_.size());
        if (request_.total) return startTotal();
        return std::nullopt;
    }

    // A course total's grader, its column's outcome and its summary.
    std::optional<Failure> startTotal() {
        std::vector<std::string> names;
        for (const ColumnOutcome& column : columns_) names.push_back(column.name);
        auto groups = DropGroups(*request_.total, names);
        if (!groups) return groups.error();
        total_.emplace(*request_.total, request_.scale, std::move(*groups));
        ColumnOutcome outcome;
        outcome.name = request_.total->name;
        outcome.role = ColumnOutcome::Role::Total;
        columns_.push_back(std::move(outcome));
        if (summarise_) counters_.emplace_back(total_->scale());
        parts_.resize(graders_.size());
        return std::nullopt;
    }

    // A row's course total from its components, each graded as a mark
    // column and noted as one. Out of line: inlined, it made gradeRow too
    // large to be inlined into the run's loop.
    [[gnu::noinline]] void gradeTotal(const Row& given) {
        for (std::size_t i = 0; i < graders_.size(); ++i) {
            const MarkGrade& graded = graders_[i].grade(given);
            if (graders_[i].noted()) [[unlikely]]
                note(i, graded, given);
            parts_[i] = {&graded, &graders_[i].outcome()};
        }
        const Results& results = total_->grade(parts_);
        using Made = TotalGrader::Made;
        const Made made = total_->made();
        if (made == Made::NoTotal || made == Made::AllExcused) {
            columns_.back().noMark.add(given.line);
            if (notes_ != nullptr)
                notes_->note(given.line, NoteKind::NoMark, columns_.size() - 1,
                             columns_.back().name, {});
        }
        if (summarise_) {
            SummaryCounter& counter = counters_.front();
            if (made == Made::Graded && results.state == Results::State::Graded)
                counter.graded(total_->outcome());
            else if (made == Made::AllExcused)
                counter.excused();
            else if (made == Made::NoTotal)
                counter.noMark();
            else
                counter.notGraded();
        }
        writer_.row(given, {&results, 1});
    }

    void gradeRow(const Row& given) {
        ++rows_;
        if (AllEmpty(given)) {
            ++blankRows_;
            writer_.row(given, {});
            return;
        }
        if (given.cells.size() > width_) [[unlikely]] {
            longerRows_.add(given.line);
            if (notes_ != nullptr) notes_->note(given.line, NoteKind::Longer, kWholeRow, {}, {});
        }
        if (total_) [[unlikely]]
            return gradeTotal(given);
        // One mark column's results go to the writer where its grader keeps them.
        if (graders_.size() == 1) return writer_.row(given, {&gradeColumn(0, given), 1});
        gradeColumns(given);
    }

    // Out of line, as gradeTotal, so that gradeRow stays small enough to be
    // inlined into the run's loop.
    [[gnu::noinline]] void gradeColumns(const Row& given) {
        if (table_) table_->release();
        for (std::size_t i = 0; i < graders_.size(); ++i) {
            results_[i] = &gradeColumn(i, given);
            if (table_) table_->hold(graders_[i].entry());
        }
        writer_.rowOf(given, results_);
    }

    const Results& gradeColumn(std::size_t i, const Row& row) {
        const MarkGrade& graded = graders_[i].grade(row);
        if (graders_[i].noted()) [[unlikely]]
            note(i, graded, row);
        if (summarise_) {
            const Results::State state = graded.results.state;
            if (state == Results::State::Graded) counters_[i].graded(graders_[i].outcome());
            if (state == Results::State::NoMark)
                graded.excused ? counters_[i].excused() : counters_[i].noMark();
            if (state == Results::State::NotGraded) counters_[i].notGraded();
        }
        return graded.results;
    }

    // Each of a row's notes in its column's outcome, and in the notes file
    // with the mark cell's text as read.
    void note(std::size_t i, const MarkGrade& graded, const Row& row) {
        ColumnOutcome& column = columns_[i];
        const std::size_t place = markColumns_[i];
        const std::string_view text = place < row.cells.size() ? row.cells[place].text : "";
        const auto add = [&](NoteLines& lines, NoteKind kind) {
            lines.add(row.line);
            if (notes_ != nullptr) notes_->note(row.line, kind, i, column.name, text);
        };
        if (graded.commaCut) add(column.commaCut, NoteKind::CommaCut);
        if (graded.outside) add(column.outside, NoteKind::Outside);
        if (graded.groupedTexts > 0) {
            add(column.grouped, NoteKind::Grouped);
            column.groupedTexts += graded.groupedTexts;
        }
        if (graded.goesOn) add(column.goesOn, NoteKind::GoesOn);
        if (graded.roundedUp) add(column.roundedUp, NoteKind::RoundedUp);
        if (graded.ungraded)
            add(column.ungraded[std::size_t(*graded.ungraded)], NoteKind::NotGraded);
        if (graded.date)
            add(column.dates, NoteKind::Date);
        else if (graded.noResult)
            add(column.noResults, NoteKind::NoResult);
        else if (graded.excused)
            add(column.excused, NoteKind::Excused);
        else if (graded.results.state == Results::State::NoMark)
            add(column.noMark, NoteKind::NoMark);
    }

    const Request& request_;
    bool decimalComma_;
    RowWriter& writer_;
    RowNotes* notes_;  // none without --notes-csv, or a window's
    bool summarise_ = false;
    std::size_t cacheSets_ = 0;        // of each mark column's table of grades
    std::optional<GradeCache> table_;  // of grades, where the mark columns share one
    Stage stage_ = Stage::Start;
    std::optional<std::string> searched_;  // the first mark column given by name
    // Before the header: the rows above it, the most cells any of them fills,
    // and the failure of the one with the most names, where none holds the name.
    std::size_t rowsAbove_ = 0;
    std::size_t widestAbove_ = 0;
    std::size_t mostNames_ = 0;
    std::optional<Failure> unfound_;
    std::optional<MarkLikeColumns> suggestion_;  // by the rows under unfound_'s
    bool suggested_ = false;
    std::size_t headerLine_ = 0;
    FullMarkRow fullMarkRow_;
    std::size_t rows_ = 0;
    std::size_t blankRows_ = 0;
    std::size_t width_ = 0;  // of the header, or of the first row without one
    NoteLines longerRows_;
    std::vector<std::size_t> markColumns_;
    std::vector<std::size_t> taken_;  // the mark and full-mark columns found
    std::vector<MarkPlaces> places_;
    std::vector<MarkGrader> graders_;
    std::vector<ColumnOutcome> columns_;
    std::vector<SummaryCounter> counters_;
    // Of the row being written, where their graders keep them: each entry
    // held in a shared table, or the grader's own until its next row.
    std::vector<const Results*> results_;
    std::optional<TotalGrader> total_;  // of a course total
    std::vector<TotalGrader::Part> parts_;
};

// The input's descriptor; standard input for "-".
std::expected<int, Failure> OpenInput(const std::string& path) {
    if (path == "-") return STDIN_FILENO;
    const int fd = OpenForReading(path);
    if (fd < 0)
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(errno));
    // A directory can be opened for reading, and only the later read would fail. It is turned away
    // here, with EISDIR given outright because fstat succeeded and left no error to report.
    struct stat seen {};
    if (::fstat(fd, &seen) == 0 && S_ISDIR(seen.st_mode)) {
        ::close(fd);
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(EISDIR));
    }
    return fd;
}

// A failed write names the output file.
Failure NamingOutput(Failure failure, const std::optional<std::string>& output) {
    // A name already in the failure is kept; only a nameless write failure gets the output's path.
    if (failure.kind == Failure::Kind::CannotWrite && failure.detail.empty() && output)
        failure.detail = *output;
    return failure;
}

// Closes the descriptor on every way out of the scope, except standard input, which was not opened
// here. It must not be copied, or the descriptor would be closed twice.
struct InputFile {
    int fd;
    ~InputFile() {
        if (fd != STDIN_FILENO) ::close(fd);
    }
};

std::vector<ColumnSummary> SummariesOf(const Outcome& outcome) {
    std::vector<ColumnSummary> summaries;
    for (const ColumnOutcome& column : outcome.columns)
        if (column.summary) summaries.push_back({column.name, *column.summary});
    return summaries;
}

// What a replaced output leaves to say: its other names, or nothing kept.
void Tell(const OutputFile& file, FileRole role, std::vector<WrittenFile>& written) {
    if (file.otherNames() > 0 || file.discarded())
        written.push_back({role, file.shown(), file.otherNames(), file.discarded()});
}

std::expected<std::unique_ptr<OutputFile>, Failure> OpenSummary(const Request& request) {
    if (!request.summaryCsv) return nullptr;
    return OutputFile::Open(request.summaryCsv, request.force);
}

// The notes file, where the request asks for one, over its own output file.
struct NotesFile {
    std::unique_ptr<OutputFile> file;
    std::optional<NotesCsv> notes;
};

std::expected<Outcome, Failure> RunOn(const Request& request, int input) {
    if (auto clash = FilesThatAreOne(request, input)) return std::unexpected(*clash);
    auto output = OutputFile::Open(request.output, request.force);
    if (!output) return std::unexpected(output.error());
    auto summaryFile = OpenSummary(request);
    if (!summaryFile) return std::unexpected(summaryFile.error());
    NotesFile notes;
    if (request.notesCsv) {
        auto opened = OutputFile::Open(request.notesCsv, request.force);
        if (!opened) return std::unexpected(opened.error());
        notes.file = std::move(*opened);
    }
    auto format = OpenRowFormat(request, input, **output);
    if (!format) return std::unexpected(NamingOutput(format.error(), request.output));
    if (notes.file) notes.notes.emplace(*notes.file, format->decimalComma);
    auto outcome = GradeRows(request, format->decimalComma, *format->reader, *format->writer,
                             notes.notes ? &*notes.notes : nullptr);
    if (!outcome) return std::unexpected(NamingOutput(outcome.error(), request.output));
    if (*summaryFile)
        if (auto written =
                WriteSummaryCsv(**summaryFile, SummariesOf(*outcome), outcome->decimalComma);
            !written)
            return std::unexpected(written.error());
    if (auto committed = (*output)->commit(); !committed) return std::unexpected(committed.error());
    Tell(**output, FileRole::Output, outcome->written);
    if (*summaryFile) {
        if (auto committed = (*summaryFile)->commit(); !committed)
            return std::unexpected(committed.error());
        Tell(**summaryFile, FileRole::Summary, outcome->written);
    }
    if (notes.file) {
        if (auto committed = notes.file->commit(); !committed)
            return std::unexpected(committed.error());
        Tell(*notes.file, FileRole::Notes, outcome->written);
    }
    return outcome;
}

// A column that is not there: the most mark-like of the header's (MarkLikeColumns), from
// the header and the data rows after it, those the reader has found and a few more.
void SuggestColumn(Failure& failure, std::span<const std::size_t> taken, std::span<const Row> found,
                   RowReader& reader) {
    using Kind = Failure::Kind;
    if (failure.kind != Kind::UnknownColumn && failure.kind != Kind::UnknownFullMarkColumn) return;
    MarkLikeColumns columns(failure.texts,
                            failure.kind == Kind::UnknownColumn
                                ? MarkLikeColumns::Wanted::Marks
                                : MarkLikeColumns::Wanted::FullMarks,
                            taken);
    for (const Row& row : found) columns.look(row);
    // A row that cannot be read ends the look: the failure is the column's all the same.
    while (!columns.lookedEnough()) {
        const auto rows = reader.nextRows();
        if (!rows || rows->empty()) break;
        for (const Row& row : *rows) columns.look(row);
    }
    const std::optional<std::size_t> best = columns.best();
    failure.count = best ? *best + 1 : 0;
}

}  // namespace

// Adds up the rows of all reasons: 2 for one and 3 for another give 5.
std::size_t ColumnOutcome::notGraded() const {
    std::size_t rows = 0;
    for (const NoteLines& lines : ungraded) rows += lines.count;
    return rows;
}

bool ColumnOutcome::mayBeWrong() const {
    // A row of full marks that marks go beyond may be a student's ("Max").
    return notGraded() > 0 || commaCut.count > 0 || fullMarkCommaCut || goesOn.count > 0 ||
           dates.count > 0 || noResults.count > 0 || (fullMarkFromRow && outside.count > 0);
}

bool Outcome::mayBeWrong() const {
    return fullMarkRow.use == FullMarkRow::Use::Graded ||
           std::any_of(columns.begin(), columns.end(),
                       [](const ColumnOutcome& column) { return column.mayBeWrong(); });
}

std::expected<Outcome, Failure> GradeRows(const Request& request, bool decimalComma,
                                          RowReader& reader, RowWriter& writer, RowNotes* notes) {
    ClassRun run(request, decimalComma, writer, notes);
    for (;;) {
        const auto rows = reader.nextRows();
        if (!rows) return std::unexpected(rows.error());
        if (rows->empty()) break;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            if (auto failure = run.take((*rows)[i])) {
                if (!run.suggested())
                    SuggestColumn(*failure, run.taken(), rows->subspan(i + 1), reader);
                return std::unexpected(*failure);
            }
            // The first failed write ends the run: nothing after it would reach the output.
            if (writer.failed()) return std::unexpected(writer.finish().error());
            if (notes != nullptr && notes->failed())
                return std::unexpected(notes->finish().error());
        }
    }
    if (auto failure = run.finishStart()) return std::unexpected(*failure);
    Outcome outcome = run.finish();
    if (Summarises(request)) writer.summary(SummariesOf(outcome));
    if (auto finished = writer.finish(); !finished) return std::unexpected(finished.error());
    if (notes != nullptr)
        if (auto finished = notes->finish(); !finished) return std::unexpected(finished.error());
    return outcome;
}

std::expected<Outcome, Failure> GradeClassList(const Request& request) {
    const auto input = OpenInput(request.input);
    if (!input) return std::unexpected(input.error());
    // Lives until RunOn has returned, so the descriptor stays open for the whole reading.
    const InputFile keep{*input};
    return RunOn(request, *input);
}

}  // namespace classlist
