#pragma once

// What a run of kestavo-grade is asked to do: the options as typed, and
// the checked request made of them before anything is read.

#include "classlist/failure.h"
#include "classlist/scale.h"
#include "grading/decimal.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace classlist {

// The command line's options. Every text is taken as given.
struct Options {
    std::string input = "-";                   // a path, or "-" for standard input
    std::optional<std::string> output;         // a path; none: standard output
    std::vector<std::string> marks;            // header names or 1-based numbers; none: "Mark"
    std::vector<std::string> fullMarks;        // once, or once per mark column
    std::vector<std::string> fullMarkColumns;  // or these, likewise
    std::optional<std::string> thresholds;     // eleven, A+ down to D
    std::optional<std::string> scaleFile;      // a preset's name, or a file
    std::optional<std::string> rounding;       // a rounding rule, over the scale's own
    std::optional<std::string> delimiter;      // one character, or "tab"; none: found
    bool decimalComma = false;
    bool decimalPoint = false;
    bool header = true;
    std::optional<std::size_t> headerRow;  // the header's 1-based line; none: found
    bool missingAsZero = false;
    // A course total: "COLUMN=W" once per component, "PATTERN=N" per group
    // whose N lowest are dropped.
    std::vector<std::string> weights;
    std::vector<std::string> dropLowest;
    bool missingAsExcused = false;
    std::optional<std::string> totalName;
    bool summary = false;
    std::optional<std::string> summaryCsv;
    std::optional<std::string> notesCsv;  // every noted row
    std::optional<std::string> sheet;     // of a workbook; none: the first visible one
    std::optional<std::string> to;        // "xlsx", "ods" or "csv"; none: by the output's name
    bool force = false;                   // replace a write-protected output file all the same
};

enum class Decimals {
    ByDelimiter,  // decimal commas where the fields are separated by ";"
    Comma,
    Point,
};

// The workbook written where the output is one.
enum class WorkbookKind {
    Xlsx,
    Ods,
};

// One mark column and where its full mark comes from: a text or a column;
// neither where a row of full marks under the header gives it.
struct MarkColumn {
    std::string mark;
    std::optional<std::string> fullMark;
    std::optional<std::string> fullMarkColumn;
};

// A course total of weighted components: the mark columns of the request,
// in the order of `weights`.
struct CourseTotal {
    std::vector<grading::Decimal> weights;  // each above 0
    // The header patterns (* and ?, without case) whose components drop
    // their `count` lowest percentages.
    struct Drop {
        std::string pattern;
        std::size_t count = 0;
    };
    std::vector<Drop> drops;
    bool missingAsExcused = false;  // a missing mark leaves the total, as an excused one
    std::string name = "Total";     // of the total's column
};

// Whether a header matches a pattern of --drop-lowest: "*" any run of
// characters, "?" any one, the rest without case (ASCII letters) and
// surrounding blanks.
bool MatchesPattern(std::string_view header, std::string_view pattern);

struct Request {
    std::string input;
    std::optional<std::string> output;
    std::vector<MarkColumn> marks;  // a total's components, where there is one
    std::optional<CourseTotal> total;
    Scale scale;
    std::optional<std::string> scaleFile;  // the file `scale` was read from; none for a preset
    std::optional<char> delimiter;
    Decimals decimals = Decimals::ByDelimiter;
    bool header = true;
    std::optional<std::size_t> headerRow;  // 1-based; none: the header is found
    bool missingAsZero = false;
    bool summary = false;
    std::optional<std::string> summaryCsv;
    std::optional<std::string> notesCsv;
    std::optional<std::string> sheet;
    bool toWorkbook = false;                     // a workbook, not CSV
    WorkbookKind workbook = WorkbookKind::Xlsx;  // which one, where toWorkbook
    bool force = false;  // replace write-protected output files all the same
    // Rows that ask what an earlier row asked take its grade; false grades
    // every row afresh, to the same output.
    bool reuseGrades = true;
};

// The scale the options give: --thresholds, --scale (a preset or a file)
// or the usual one, with --rounding's rule where it is given.
std::expected<Scale, Failure> ScaleOf(const Options& options);

std::expected<Request, Failure> MakeRequest(const Options& options);

// Why a full mark's text could grade nothing, or grade wrong (FullMarkNoNumber,
// FullMarkIsDate, FullMarkGoesOn, FullMarkOutOfRange, FullMarkReadsZero); none
// where it is sound.
std::optional<Failure> FullMarkFailure(const std::string& text);

}  // namespace classlist
