#pragma once

// The results of one mark column for one row: its cells read as the
// request says, graded by the engine, and what the notes need to know.

#include "classlist/grade_cache.h"
#include "classlist/request.h"
#include "classlist/rows.h"
#include "grading/grading_rules.h"

#include <cstddef>
#include <optional>
#include <string>

namespace classlist {

// Why a row was not graded.
enum class Ungraded {
    FullMarkReadsZero,
    FullMarkOutOfRange,
    MarkOutOfRange,
    PercentageOutOfRange,  // the quotient or the percentage
    ThresholdOutOfRange,   // a threshold that the cascade reached
    RowTooShort,           // no field for the mark or the full-mark column
};
inline constexpr std::size_t kUngradedKinds = 6;

// Where a mark column's cells stand in a row.
struct MarkPlaces {
    std::size_t mark = 0;
    std::optional<std::size_t> fullMark;  // none: the request's full mark
};

// What grading one mark column of one row found.
struct MarkGrade {
    Results results;
    std::optional<Ungraded> ungraded;
    bool commaCut = false;         // a comma cut the mark or the full mark short
    bool outside = false;          // graded, at a mark above the full mark or below 0
    std::size_t groupedTexts = 0;  // the mark and full mark read with grouping points
};

class MarkGrader {
  public:
    // A request graded before is taken from a table of `cacheSets` sets
    // (GradeCache); with none, every row is graded afresh.
    MarkGrader(const MarkColumn& column, const MarkPlaces& places, const Scale& scale,
               bool decimalComma, bool missingAsZero, std::size_t cacheSets = GradeCache::kSets);

    // The results refer to this grader's texts until the next call.
    MarkGrade grade(const Row& row);
    // The percentage's figures where the results are graded.
    const grading::GradingOutcome& outcome() const { return *outcome_; }
    // The --full-mark text, where a comma cut it short.
    bool fullMarkCommaCut() const { return fullMarkCommaCut_; }
    // The --full-mark text, where it was read with grouping points.
    bool fullMarkGrouped() const { return fullMarkGrouped_; }

  private:
    bool readTexts(const Cell& mark, const Cell* fullMark, std::size_t& grouped);
    MarkGrade fromOutcome(const GradeCache::Entry& graded);

    MarkPlaces places_;
    bool decimalComma_;
    bool missingAsZero_;
    bool fullMarkCommaCut_ = false;
    bool fullMarkGrouped_ = false;
    // The texts as the engine reads them; --full-mark stays from row to row.
    std::string markText_, fullMarkText_;
    grading::PreparedScale scale_;
    GradeCache cache_;
    GradeCache::Entry fresh_;                           // a request graded afresh, not kept
    const grading::GradingOutcome* outcome_ = nullptr;  // of the last row graded
};

}  // namespace classlist
