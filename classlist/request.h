#pragma once

// What a run of kestavo-grade is asked to do: the options as typed, and
// the checked request made of them before anything is read.

#include "classlist/failure.h"
#include "classlist/scale.h"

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
    std::optional<std::string> scaleFile;
    std::optional<std::string> delimiter;  // one character, or "tab"; none: found
    bool decimalComma = false;
    bool decimalPoint = false;
    bool header = true;
    bool missingAsZero = false;
    bool summary = false;
    std::optional<std::string> summaryCsv;
    std::optional<std::string> sheet;  // of a workbook; none: the first
    std::optional<std::string> to;     // "xlsx", "ods" or "csv"; none: by the output's name
    bool force = false;                // replace a write-protected output file all the same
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

// One mark column and where its full mark comes from: a text or a column.
struct MarkColumn {
    std::string mark;
    std::optional<std::string> fullMark;
    std::optional<std::string> fullMarkColumn;
};

struct Request {
    std::string input;
    std::optional<std::string> output;
    std::vector<MarkColumn> marks;
    Scale scale;
    std::optional<std::string> scaleFile;  // where `scale` was read from
    std::optional<char> delimiter;
    Decimals decimals = Decimals::ByDelimiter;
    bool header = true;
    bool missingAsZero = false;
    bool summary = false;
    std::optional<std::string> summaryCsv;
    std::optional<std::string> sheet;
    bool toWorkbook = false;                     // a workbook, not CSV
    WorkbookKind workbook = WorkbookKind::Xlsx;  // which one, where toWorkbook
    bool force = false;  // replace write-protected output files all the same
    // Rows that ask what an earlier row asked take its grade; false grades
    // every row afresh, to the same output.
    bool reuseGrades = true;
};

// The scale the options give: --thresholds, --scale or the usual one.
std::expected<Scale, Failure> ScaleOf(const Options& options);

std::expected<Request, Failure> MakeRequest(const Options& options);

}  // namespace classlist
