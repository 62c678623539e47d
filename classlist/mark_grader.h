#pragma once

// The results of one mark column for one row: its cells read as the
// request says, graded by the engine, and what the notes need to know.

#include "classlist/grade_cache.h"
#include "classlist/mark_grade.h"
#include "classlist/request.h"
#include "classlist/rows.h"
#include "grading/grading_rules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace classlist {

// Where a mark column's cells stand in a row.
struct MarkPlaces {
    std::size_t mark = 0;
    std::optional<std::size_t> fullMark;  // none: the request's full mark
};

// The Results::columns of a scale's results.
std::uint8_t ResultColumnsOf(const grading::Scale& scale);

class MarkGrader {
  public:
    // A request graded before is taken from a table of `cacheSets` sets
    // (GradeCache); with none, every row is graded afresh.
    MarkGrader(const MarkColumn& column, const MarkPlaces& places, const Scale& scale,
               bool decimalComma, bool missingAsZero, std::size_t cacheSets = GradeCache::kSets);
    // The same, a request graded before taken from `shared`, which the
    // run's other mark columns share: their full marks are told apart by
    // their texts. The caller holds each row's entries (entry()) and releases
    // them after the row (GradeCache::hold, release).
    MarkGrader(const MarkColumn& column, const MarkPlaces& places, const Scale& scale,
               bool decimalComma, bool missingAsZero, GradeCache& shared);

    // What the row's cells grade to; it and the texts its results refer to
    // stay valid until the next call.
    const MarkGrade& grade(const Row& row);
    // The percentage's figures where the last row's results are graded:
    // its percentages, grade row, class band, CGPA, mark and full mark.
    // Its texts are the results' alone (a plain request's outcome holds none).
    const grading::GradingOutcome& outcome() const { return last_->outcome; }
    // Whether a note names the last row: no mark, not graded, or one of
    // MarkGrade's flags.
    bool noted() const { return last_->noted; }
    // The entry of the last row's results, for a shared table to hold.
    const GradeCache::Entry& entry() const { return *last_; }
    const grading::PreparedScale& scale() const { return scale_; }
    // The --full-mark text, where a comma cut it short.
    bool fullMarkCommaCut() const { return fullMarkCommaCut_; }
    // The --full-mark text, where it was read with grouping separators.
    bool fullMarkGrouped() const { return fullMarkGrouped_; }

  private:
    void readFullMark(const MarkColumn& column);
    bool readTexts(const Cell& mark, const Cell* fullMark, std::size_t& grouped);
    void gradeInto(GradeCache::Entry& entry, const Cell& mark, const Cell* fullMark,
                   bool rowTooShort);
    void fill(GradeCache::Entry& entry, const Cell& mark, const Cell* fullMark, bool rowTooShort);
    bool gradePlain(GradeCache::Entry& entry, const Cell& mark, const Cell* fullMark);
    void fromOutcome(const grading::GradingOutcome& outcome, MarkGrade& graded) const;
    bool roundsUp(const grading::GradingOutcome& outcome) const;

    MarkPlaces places_;
    bool decimalComma_;
    bool missingAsZero_;
    bool fullMarkCommaCut_ = false;
    bool fullMarkGrouped_ = false;
    // The texts as the engine reads them; --full-mark stays from row to row.
    std::string markText_, fullMarkText_;
    grading::PreparedScale scale_;
    std::uint8_t resultColumns_;  // Results::columns of the scale
    // Whether a row of plain decimals may be graded by the integer path
    // alone: with the decimal point, by the window's rule.
    bool plainPath_;
    std::unique_ptr<GradeCache> own_;  // where the table is the column's alone
    GradeCache* cache_;
    // The --full-mark text in a shared table's keys: a column's own full
    // mark, told from a full-mark cell of the same text.
    std::string keyFullMark_;
    GradeCache::Entry fresh_;                  // a row graded afresh, not kept
    const GradeCache::Entry* last_ = nullptr;  // of the last row graded
};

}  // namespace classlist
