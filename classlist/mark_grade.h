#pragma once

// What grading one mark column of one row found: the results that a
// writer writes, and what the notes need to know.

#include "classlist/rows.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace classlist {

// Why a row was not graded.
enum class Ungraded : std::uint8_t {
    FullMarkReadsZero,
    FullMarkOutOfRange,
    MarkOutOfRange,
    PercentageOutOfRange,  // the quotient or the percentage
    ThresholdOutOfRange,   // a threshold that the cascade reached
    RowTooShort,           // no field for the mark or the full-mark column
    FullMarkIsDate,        // the full-mark cell holds a date or a time
    FullMarkNoResult,      // the full-mark cell is a formula without a saved result
};
inline constexpr std::size_t kUngradedKinds = 8;

// What grading one mark column of one row found. The results stand
// first: their state and written text are what a row graded before reads.
struct MarkGrade {
    Results results;
    std::optional<Ungraded> ungraded;
    bool commaCut = false;  // a comma cut the mark or the full mark short
    bool outside = false;   // graded, at a mark above the full mark or below 0
    bool goesOn = false;    // the mark or full mark text goes on after its number
    bool date = false;      // the mark cell holds a date or a time: no mark
    bool noResult = false;  // the mark cell is a formula without a saved result
    bool excused = false;   // the mark cell says the student is excused: no mark
    // The percentage shown, rounded, reaches the lowest mark of the grade
    // above the one given, which the exact percentage does not ("87 %", B+).
    bool roundedUp = false;
    std::size_t groupedTexts = 0;  // the mark and full mark read with grouping points
};

}  // namespace classlist
