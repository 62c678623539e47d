#include "classlist/class_list.h"

#include "classlist/columns.h"
#include "classlist/input_file.h"
#include "classlist/mark_like.h"
#include "classlist/output/output_file.h"
#include "classlist/row_format.h"
#include "classlist/run_files.h"
#include "classlist/summary_csv.h"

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
    return true;
}

// The run of one list: the columns from the header or the request, then
// each row graded for every mark column and written.
class ClassRun {
  public:
    ClassRun(const Request& request, bool decimalComma, RowWriter& writer, NotesCsv* notes)
        : request_(request), decimalComma_(decimalComma), writer_(writer), notes_(notes) {
        summarise_ = Summarises(request);
        cacheSets_ = request.reuseGrades ? GradeCache::SetsFor(request.marks.size()) : 0;
    }

    std::optional<Failure> take(const Row& row) {
        if (!started_) {
            started_ = true;
            width_ = row.cells.size();
            if (request_.header) return header(row);
            if (auto failure = numberedColumns()) return failure;
        }
        gradeRow(row);
        return std::nullopt;
    }

    // After the last row: a list without even a header is no class list;
    // columns by number are checked where there is no row.
    std::optional<Failure> finishStart() {
        if (started_) return std::nullopt;
        if (request_.header) return Failure::Of(Failure::Kind::EmptyList);
        started_ = true;
        return numberedColumns();
    }

    Outcome finish() {
        Outcome outcome{.rows = rows_,
                        .blankRows = blankRows_,
                        .longerRows = longerRows_,
                        .decimalComma = decimalComma_,
                        .columns = columns_,
                        .written = {}};
        for (std::size_t i = 0; i < counters_.size(); ++i)
            outcome.columns[i].summary = counters_[i].finish();
        return outcome;
    }

    // The columns found before a column was not: no suggestion names one.
    std::span<const std::size_t> taken() const { return taken_; }

  private:
    // Each mark column's places, found by `find`; `name` names it in notes.
    template <class Find, class Name>
    std::optional<Failure> takeColumns(Find find, Name name) {
        for (const MarkColumn& column : request_.marks) {
            const auto mark = find(column.mark);
            if (!mark) return mark.error();
            taken_.push_back(*mark);
            MarkPlaces places{.mark = *mark, .fullMark = std::nullopt};
            if (column.fullMarkColumn) {
                auto fullMark = find(*column.fullMarkColumn);
                if (!fullMark) return OfFullMark(std::move(fullMark.error()));
                taken_.push_back(*fullMark);
                places.fullMark = *fullMark;
            }
            markColumns_.push_back(*mark);
            graders_.emplace_back(column, places, request_.scale, decimalComma_,
                                  request_.missingAsZero, cacheSets_);
            ColumnOutcome outcome;
            outcome.name = name(*mark);
            outcome.fullMark = column.fullMark;
            outcome.fullMarkCommaCut = graders_.back().fullMarkCommaCut();
            outcome.fullMarkGrouped = graders_.back().fullMarkGrouped();
            columns_.push_back(std::move(outcome));
            if (summarise_) counters_.emplace_back();
        }
        results_.resize(graders_.size());
        return std::nullopt;
    }

    static Failure OfFullMark(Failure failure) {
        if (failure.kind == Failure::Kind::UnknownColumn)
            failure.kind = Failure::Kind::UnknownFullMarkColumn;
        return failure;
    }

    std::optional<Failure> numberedColumns() {
        return takeColumns(NumberedColumn, [](std::size_t column) {
            return "column " + std::to_string(column + 1);
        });
    }

    std::optional<Failure> header(const Row& row) {
        const auto named = [&row](std::string_view wanted) { return FindColumn(wanted, row); };
        const auto name = [&row](std::size_t column) {
            const std::string_view text = TrimBlanks(row.cells[column].text);
            return text.empty() ? "column " + std::to_string(column + 1) : std::string(text);
        };
        if (auto failure = takeColumns(named, name)) return failure;
        const std::vector<std::string> added = AddedNames(row.cells, markColumns_);
        writer_.header(row, added);
        return std::nullopt;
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
            if (notes_ != nullptr) notes_->note(given.line, NoteKind::Longer, {}, {});
        }
        // One mark column's results go to the writer where its grader keeps them.
        if (graders_.size() == 1) return writer_.row(given, {&gradeColumn(0, given), 1});
        for (std::size_t i = 0; i < graders_.size(); ++i) results_[i] = gradeColumn(i, given);
        writer_.row(given, results_);
    }

    const Results& gradeColumn(std::size_t i, const Row& row) {
        const MarkGrade& graded = graders_[i].grade(row);
        if (graders_[i].noted()) [[unlikely]]
            note(i, graded, row);
        if (summarise_) {
            const Results::State state = graded.results.state;
            if (state == Results::State::Graded) counters_[i].graded(graders_[i].outcome());
            if (state == Results::State::NoMark) counters_[i].noMark();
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
            if (notes_ != nullptr) notes_->note(row.line, kind, column.name, text);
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
        else if (graded.results.state == Results::State::NoMark)
            add(column.noMark, NoteKind::NoMark);
    }

    const Request& request_;
    bool decimalComma_;
    RowWriter& writer_;
    NotesCsv* notes_;  // none without --notes-csv
    bool summarise_ = false;
    std::size_t cacheSets_ = 0;  // of each mark column's table of grades
    bool started_ = false;
    std::size_t rows_ = 0;
    std::size_t blankRows_ = 0;
    std::size_t width_ = 0;  // of the header, or of the first row without one
    NoteLines longerRows_;
    std::vector<std::size_t> markColumns_;
    std::vector<std::size_t> taken_;  // the mark and full-mark columns found
    std::vector<MarkGrader> graders_;
    std::vector<ColumnOutcome> columns_;
    std::vector<SummaryCounter> counters_;
    std::vector<Results> results_;
};

// The input's descriptor; standard input for "-".
std::expected<int, Failure> OpenInput(const std::string& path) {
    if (path == "-") return STDIN_FILENO;
    const int fd = OpenForReading(path);
    if (fd < 0)
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(errno));
    struct stat seen {};
    if (::fstat(fd, &seen) == 0 && S_ISDIR(seen.st_mode)) {
        ::close(fd);
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(EISDIR));
    }
    return fd;
}

// A failed write names the output file.
Failure NamingOutput(Failure failure, const std::optional<std::string>& output) {
    if (failure.kind == Failure::Kind::CannotWrite && failure.detail.empty() && output)
        failure.detail = *output;
    return failure;
}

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

std::size_t ColumnOutcome::notGraded() const {
    std::size_t rows = 0;
    for (const NoteLines& lines : ungraded) rows += lines.count;
    return rows;
}

bool ColumnOutcome::mayBeWrong() const {
    return notGraded() > 0 || commaCut.count > 0 || fullMarkCommaCut || goesOn.count > 0 ||
           dates.count > 0 || noResults.count > 0;
}

bool Outcome::mayBeWrong() const {
    return std::any_of(columns.begin(), columns.end(),
                       [](const ColumnOutcome& column) { return column.mayBeWrong(); });
}

std::expected<Outcome, Failure> GradeRows(const Request& request, bool decimalComma,
                                          RowReader& reader, RowWriter& writer, NotesCsv* notes) {
    ClassRun run(request, decimalComma, writer, notes);
    for (;;) {
        const auto rows = reader.nextRows();
        if (!rows) return std::unexpected(rows.error());
        if (rows->empty()) break;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            if (auto failure = run.take((*rows)[i])) {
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
    const InputFile keep{*input};
    return RunOn(request, *input);
}

}  // namespace classlist
