#pragma once

// Grading a whole class list: CSV rows in, the same rows out with the five
// texts the window shows for each row's mark. Streams: one row at a time.

#include "classlist/failure.h"
#include "grading/grade_scale.h"

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace classlist {

// What the command line asks for. Every text is taken as given.
struct Options {
    std::string input = "-";                    // a path, or "-" for standard input
    std::optional<std::string> output;          // a path; none: standard output
    std::string markColumn = "Mark";            // a header name, or a 1-based number
    std::optional<std::string> fullMark;        // one full mark for every row
    std::optional<std::string> fullMarkColumn;  // or the column of each row's
    std::optional<std::string> thresholds;      // eleven, A+ down to D
    std::optional<std::string> delimiter;       // one character; none: found
    bool decimalComma = false;
    bool header = true;
    bool summary = false;
    bool force = false;  // replace a write-protected output file all the same
};

// Why a row was not graded.
enum class Ungraded {
    FullMarkReadsZero,
    FullMarkOutOfRange,
    MarkOutOfRange,
    PercentageOutOfRange,  // the quotient or the percentage
    ThresholdOutOfRange,   // a threshold that the cascade reached
    RowTooShort,           // no field for the mark or the full-mark column
};

// Where a comma first stopped a number that --decimal-comma reads on.
struct CommaPlace {
    enum class In { Row, FullMarkOption };
    In in;
    std::size_t line = 0;  // for a row
};

// Told of each event as it happens, so that nothing piles up in memory.
class Reporter {
  public:
    virtual ~Reporter() = default;
    // `line` is the line where the row starts.
    virtual void notGraded(std::size_t line, Ungraded why) = 0;
    // Once, for the first such text.
    virtual void commaStoppedANumber(const CommaPlace& where) = 0;
};

// The figures of --summary. The percentages are those the cascade
// compares, of every row that has one, rounded to two places.
struct Summary {
    std::array<std::size_t, grading::kPassingGradeCount + 1> grades{};  // A+ .. D, F
    std::size_t notGraded = 0;
    std::array<std::size_t, grading::kClassBandCount + 1> classes{};  // the bands, No Class
    std::size_t percentages = 0;
    double lowest = 0, highest = 0, mean = 0, median = 0;
};

struct Outcome {
    std::size_t rows = 0;  // data rows written
    std::size_t notGraded = 0;
    std::optional<Summary> summary;
};

std::expected<Outcome, Failure> GradeClassList(const Options& options, Reporter& reporter);

// The names of the five added columns, as the header gets them.
inline constexpr std::array<const char*, 5> kResultColumns = {"Percentage", "Grade", "CGPA",
                                                              "Comment", "Class"};

}  // namespace classlist
