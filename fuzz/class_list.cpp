#include "classlist/class_list.h"
#include "classlist/csv/csv_reader.h"
#include "classlist/request.h"
#include "classlist/workbook/workbook.h"
#include "fuzz/fuzz_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using classlist::Failure;

namespace {

bool IsInputFailure(Failure::Kind kind) {
    return kind == Failure::Kind::UnknownColumn || kind == Failure::Kind::UnknownFullMarkColumn ||
           kind == Failure::Kind::UnterminatedQuote || kind == Failure::Kind::MisplacedQuote ||
           kind == Failure::Kind::NoHeaderColumnName || kind == Failure::Kind::EmptyList ||
           kind == Failure::Kind::RowTooLong || kind == Failure::Kind::NotText ||
           kind == Failure::Kind::WorkbookAsCsv || kind == Failure::Kind::InvalidUtf16 ||
           // Bytes that start as a zip archive are read as a workbook.
           kind == Failure::Kind::DamagedWorkbook || kind == Failure::Kind::WorkbookTooLarge ||
           kind == Failure::Kind::WorkbookEntity || kind == Failure::Kind::NotAWorkbook ||
           kind == Failure::Kind::WorkbookRowTooLong || kind == Failure::Kind::SheetPastLimit ||
           kind == Failure::Kind::WorkbookSheets || kind == Failure::Kind::WorkbookNesting ||
           kind == Failure::Kind::SharedStringsTooLarge ||
           kind == Failure::Kind::WorkbookEntityReference ||
           kind == Failure::Kind::WorkbookEncrypted ||
           // The header and the row of full marks, as the list's rows give them.
           kind == Failure::Kind::MarkColumnTwice || kind == Failure::Kind::FullMarkColumnTwice ||
           kind == Failure::Kind::HeaderRowUnsure || kind == Failure::Kind::NoVisibleSheet;
}

// The start value sets the type of the sum: a plain 0 would add in int.
std::size_t Sum(const auto& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::size_t(0));
}

void CheckColumn(const classlist::Outcome& outcome, const classlist::ColumnOutcome& column) {
    FUZZ_CHECK(column.noMark.count + column.dates.count + column.noResults.count +
                   column.excused.count + column.notGraded() <=
               outcome.rows);
    const classlist::NoteLines& noMark = column.noMark;
    FUZZ_CHECK(noMark.keptRows <= noMark.count && noMark.runCount <= noMark.kKept);
    for (std::size_t i = 0; i < noMark.runCount; ++i)
        FUZZ_CHECK(noMark.runs[i].first >= 1 && noMark.runs[i].first <= noMark.runs[i].last &&
                   (i == 0 || noMark.runs[i].first > noMark.runs[i - 1].last + 1));
    if (!column.summary) return;
    const classlist::Summary& summary = *column.summary;
    FUZZ_CHECK(Sum(summary.grades) == summary.graded);
    FUZZ_CHECK(Sum(summary.classes) == summary.graded);
    FUZZ_CHECK(summary.noMark == column.noMark.count + column.dates.count + column.noResults.count);
    FUZZ_CHECK(summary.excused == column.excused.count);
    FUZZ_CHECK(summary.notGraded == column.notGraded());
    FUZZ_CHECK(summary.graded + summary.noMark + summary.excused + summary.notGraded +
                   outcome.blankRows ==
               outcome.rows);
    FUZZ_CHECK(summary.lowest.has_value() == (summary.graded > 0));
    if (summary.median)
        FUZZ_CHECK(*summary.lowest <= *summary.median && *summary.median <= *summary.highest);
    if (summary.mean)
        FUZZ_CHECK(*summary.lowest <= *summary.mean && *summary.mean <= *summary.highest);
}

using Fields = std::vector<std::string>;

// Every row of a CSV file from its start, which must read whole.
std::vector<Fields> ReadRows(int fd, std::optional<char> delimiter, char* found = nullptr) {
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
    classlist::CsvRowReader reader(fd, classlist::CsvReadOptions{.delimiter = delimiter});
    const auto layout = reader.layout();
    FUZZ_CHECK(layout.has_value());
    if (found != nullptr) *found = layout->delimiter;
    std::vector<Fields> rows;
    for (;;) {
        const auto row = reader.next();
        FUZZ_CHECK(row.has_value());
        if (*row == nullptr) return rows;
        Fields& fields = rows.emplace_back();
        for (const classlist::Cell& cell : (*row)->cells) fields.emplace_back(cell.text);
    }
}

bool AllEmpty(const Fields& fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [](const std::string& field) { return field.empty(); });
}

// The graded list read back: each input field where it belongs, unchanged.
// The rows above the header come back as they were. A row keeps its fields
// up to the header's (or the first row's) width, then (shorter rows filled
// up to it) the results, then its fields beyond that width.
void CheckRoundTrip(int input, int output, std::optional<char> delimiter, bool header,
                    std::size_t added, std::size_t above) {
    char found = ',';
    const std::vector<Fields> in = ReadRows(input, delimiter, &found);
    const std::vector<Fields> out = ReadRows(output, found);
    FUZZ_CHECK(in.size() == out.size());
    FUZZ_CHECK(above < in.size() || in.empty());
    const std::size_t width = in.empty() ? 0 : in[above].size();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (i < above || (AllEmpty(in[i]) && !(header && i == above))) {  // as it came
            FUZZ_CHECK(out[i] == in[i]);
            continue;
        }
        const std::size_t kept = std::min(width, in[i].size());
        const std::size_t extra = in[i].size() - kept;
        FUZZ_CHECK(out[i].size() == std::max(width, in[i].size()) + added);
        FUZZ_CHECK(std::equal(in[i].begin(), in[i].begin() + std::ptrdiff_t(kept), out[i].begin()));
        FUZZ_CHECK(std::equal(in[i].begin() + std::ptrdiff_t(kept), in[i].end(),
                              out[i].end() - std::ptrdiff_t(extra)));
    }
}

int MemoryFile(const char* name) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    return fd;
}

// The whole of a memory file.
std::string Contents(int fd) {
    std::string bytes;
    char block[4096];
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        bytes.append(block, std::size_t(got));
    return bytes;
}

void CheckSameLines(const classlist::NoteLines& a, const classlist::NoteLines& b) {
    FUZZ_CHECK(a == b);
}

// A run that reuses the grades of repeated requests tells what a run that
// grades every row afresh tells.
void CheckSameOutcome(const classlist::Outcome& reused, const classlist::Outcome& fresh) {
    FUZZ_CHECK(reused.rows == fresh.rows && reused.blankRows == fresh.blankRows &&
               reused.rowsAbove == fresh.rowsAbove);
    FUZZ_CHECK(reused.columns.size() == fresh.columns.size());
    for (std::size_t i = 0; i < reused.columns.size(); ++i) {
        const classlist::ColumnOutcome &a = reused.columns[i], &b = fresh.columns[i];
        CheckSameLines(a.noMark, b.noMark);
        CheckSameLines(a.outside, b.outside);
        CheckSameLines(a.commaCut, b.commaCut);
        CheckSameLines(a.goesOn, b.goesOn);
        CheckSameLines(a.dates, b.dates);
        CheckSameLines(a.excused, b.excused);
        CheckSameLines(a.grouped, b.grouped);
        for (std::size_t kind = 0; kind < classlist::kUngradedKinds; ++kind)
            CheckSameLines(a.ungraded[kind], b.ungraded[kind]);
        FUZZ_CHECK(a.summary.has_value() == b.summary.has_value());
        if (!a.summary) continue;
        FUZZ_CHECK(a.summary->grades == b.summary->grades);
        FUZZ_CHECK(a.summary->classes == b.summary->classes);
        FUZZ_CHECK(a.summary->mean == b.summary->mean && a.summary->median == b.summary->median);
    }
}

}  // namespace

// Each list is graded twice, reusing grades and afresh, to the same bytes.
// Input: a byte of choices (header or not, decimal comma, columns by name or
// number, one full mark or a column, another full mark, summary, ";" as the
// delimiter, a second mark column read with missing marks as 0), then the
// class list itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choices = data[0];
    const int fd = MemoryFile("class-list");
    const int graded = MemoryFile("graded");
    const int afresh = MemoryFile("graded-afresh");
    FUZZ_CHECK(::write(fd, data + 1, size - 1) == ssize_t(size - 1));
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);

    classlist::Options options;
    options.input = "/proc/self/fd/";
    options.input += std::to_string(fd);
    options.output = "/proc/self/fd/" + std::to_string(graded);
    options.header = (choices & 1) == 0;
    options.decimalComma = (choices & 2) != 0;
    const bool byNumber = (choices & 4) != 0 || !options.header;
    const bool other = (choices & 16) != 0;
    options.marks.emplace_back(byNumber ? "2" : "Mark");
    if ((choices & 8) != 0)
        options.fullMarkColumns.emplace_back(byNumber || other ? "3" : "Out of");
    else
        options.fullMarks.emplace_back(other ? "7,5" : "100");
    options.summary = (choices & 32) != 0;
    if ((choices & 64) != 0) options.delimiter.emplace(1, ';');
    if ((choices & 128) != 0) {
        options.marks.emplace_back("1");
        options.missingAsZero = true;
    }

    auto request = classlist::MakeRequest(options);
    FUZZ_CHECK(request.has_value());
    const auto outcome = classlist::GradeClassList(*request);
    classlist::Request fresh = *request;
    fresh.reuseGrades = false;
    fresh.output = "/proc/self/fd/" + std::to_string(afresh);
    const auto freshOutcome = classlist::GradeClassList(fresh);
    FUZZ_CHECK(outcome.has_value() == freshOutcome.has_value());
    if (!outcome) {
        FUZZ_CHECK(IsInputFailure(outcome.error().kind));
        FUZZ_CHECK(outcome.error().kind == freshOutcome.error().kind);
    }
    if (outcome) {
        FUZZ_CHECK(Contents(graded) == Contents(afresh));
        CheckSameOutcome(*outcome, *freshOutcome);
        FUZZ_CHECK(outcome->columns.size() == options.marks.size() || outcome->rows == 0);
        for (const classlist::ColumnOutcome& column : outcome->columns)
            CheckColumn(*outcome, column);
        // A workbook's cells come back as CSV of another kind; CSV comes back as it was.
        const bool workbook = classlist::workbook::LooksLikeZip(
            std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        if (!workbook)
            CheckRoundTrip(fd, graded, request->delimiter, options.header, 5 * options.marks.size(),
                           outcome->rowsAbove);
    }
    ::close(fd);
    ::close(graded);
    ::close(afresh);
    return 0;
}
