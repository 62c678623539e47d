/*
 * Grades one fuzzed class list in two runs and holds the results against each other. The list sits
 * in a memory file named to both runs by its path, so its descriptor stays open until the second
 * is over. Both runs must succeed, or fail with the same kind, and after a failure nothing more is
 * compared. After a success the output files are compared first, then the two outcomes, and last
 * each column's counts are added up against the rows.
 */
#include "classlist/class_list.h"
#include "classlist/request.h"
#include "fuzz/fuzz_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>

using classlist::Failure;

namespace {

// The failures that a list's own bytes can cause; a run that ends with another kind fails the
// check. UnknownColumn belongs here because a fuzzed header need not hold the names asked for.
bool IsInputFailure(Failure::Kind kind) {
    return kind == Failure::Kind::UnknownColumn || kind == Failure::Kind::UnterminatedQuote ||
           kind == Failure::Kind::MisplacedQuote || kind == Failure::Kind::NoHeaderColumnName ||
           kind == Failure::Kind::EmptyList || kind == Failure::Kind::RowTooLong ||
           kind == Failure::Kind::NotText || kind == Failure::Kind::InvalidUtf16;
}

// The start value sets the type of the sum: a plain 0 would add in int.
std::size_t Sum(const auto& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::size_t(0));
}

void CheckColumn(const classlist::Outcome& outcome, const classlist::ColumnOutcome& column) {
    FUZZ_CHECK(column.noMark.count + column.notGraded() <= outcome.rows);
    // The count can exceed the lines kept, so the loop stops at the smaller of the two. Kept lines
    // start at 1 and rise strictly, so none stands there twice.
    for (std::size_t i = 0; i < std::min(column.noMark.count, column.noMark.kKept); ++i)
        FUZZ_CHECK(column.noMark.first[i] >= 1 &&
                   (i == 0 || column.noMark.first[i] > column.noMark.first[i - 1]));
    if (!column.summary) return;
    const classlist::Summary& summary = *column.summary;
    FUZZ_CHECK(Sum(summary.grades) == summary.graded);
    FUZZ_CHECK(Sum(summary.classes) == summary.graded);
    FUZZ_CHECK(summary.noMark == column.noMark.count);
    FUZZ_CHECK(summary.notGraded == column.notGraded());
    // The four groups share no row and leave none out: of 10 rows with 1 blank, 2 without a mark
    // and 1 not graded, 6 must be graded.
    FUZZ_CHECK(summary.graded + summary.noMark + summary.notGraded + outcome.blankRows ==
               outcome.rows);
    FUZZ_CHECK(summary.lowest.has_value() == (summary.graded > 0));
    // Equality is allowed, since with a single graded row the three figures are one value.
    if (summary.median)
        FUZZ_CHECK(*summary.lowest <= *summary.median && *summary.median <= *summary.highest);
    if (summary.mean)
        FUZZ_CHECK(*summary.lowest <= *summary.mean && *summary.mean <= *summary.highest);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void CheckSameLines(const classlist::NoteLines& a, const classlist::NoteLines& b) {
    FUZZ_CHECK(a.count == b.count && a.first == b.first);
}

// A run that reuses the grades of repeated requests tells what a run that
// grades every row afresh tells.
void CheckSameOutcome(const classlist::Outcome& reused, const classlist::Outcome& fresh) {
    FUZZ_CHECK(reused.rows == fresh.rows && reused.blankRows == fresh.blankRows);
    FUZZ_CHECK(reused.columns.size() == fresh.columns.size());
    for (std::size_t i = 0; i < reused.columns.size(); ++i) {
        const classlist::ColumnOutcome &a = reused.columns[i], &b = fresh.columns[i];
        CheckSameLines(a.noMark, b.noMark);
        CheckSameLines(a.outside, b.outside);
        CheckSameLines(a.commaCut, b.commaCut);
        for (std::size_t kind = 0; kind < classlist::kUngradedKinds; ++kind)
            CheckSameLines(a.ungraded[kind], b.ungraded[kind]);
        FUZZ_CHECK(a.summary.has_value() == b.summary.has_value());
        if (!a.summary) continue;
        FUZZ_CHECK(a.summary->grades == b.summary->grades);
        FUZZ_CHECK(a.summary->classes == b.summary->classes);
        // Compared without a tolerance: reused grades must give the very same mean, not one merely
        // close to it.
        FUZZ_CHECK(a.summary->mean == b.summary->mean && a.summary->median == b.summary->median);
    }
}

// A directory of this process's own for the two runs' outputs, removed
// at its exit.
char gDirectory[] = "/tmp/kestavo-fuzz-class-list-XXXXXX";

std::string OutputDirectory() {
    // The static makes this run once per process, however many inputs follow. mkdtemp writes the
    // chosen name over the X's in gDirectory, so the array must be writable and a second call on
    // it would fail.
    static const bool made = [] {
        FUZZ_CHECK(::mkdtemp(gDirectory) != nullptr);
        std::atexit([] {
            // rmdir removes only an empty directory, so both files go first.
            for (const char* name : {"/reused.csv", "/fresh.csv"})
                ::unlink((std::string(gDirectory) + name).c_str());
            ::rmdir(gDirectory);
        });
        return true;
    }();
    FUZZ_CHECK(made);
    return gDirectory;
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
    const int fd = ::memfd_create("class-list", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, data + 1, size - 1) == ssize_t(size - 1));
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);

    classlist::Options options;
    options.input = "/proc/self/fd/";
    options.input += std::to_string(fd);
    options.output = OutputDirectory() + "/reused.csv";
    options.header = (choices & 1) == 0;
    options.decimalComma = (choices & 2) != 0;
    // Without a header there are no names to find, so columns then go by number. Byte 0 asks for
    // "Mark" out of 100 under a header; byte 20 (4 + 16) asks for column "2" out of "7,5".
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
    request->reuseGrades = false;
    request->output = OutputDirectory() + "/fresh.csv";
    const auto fresh = classlist::GradeClassList(*request);
    ::close(fd);
    FUZZ_CHECK(outcome.has_value() == fresh.has_value());
    if (!outcome) {
        FUZZ_CHECK(IsInputFailure(outcome.error().kind));
        FUZZ_CHECK(outcome.error().kind == fresh.error().kind);
        return 0;
    }
    // The options still hold the first run's path, since only the request was changed.
    FUZZ_CHECK(ReadFile(*options.output) == ReadFile(*request->output));
    CheckSameOutcome(*outcome, *fresh);
    FUZZ_CHECK(outcome->columns.size() == options.marks.size() || outcome->rows == 0);
    for (const classlist::ColumnOutcome& column : outcome->columns) CheckColumn(*outcome, column);
    return 0;
}
