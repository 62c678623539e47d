#pragma once

// The figures of a summary of one mark column, counted row by row in memory
// that does not grow with the list.

#include "grading/grade_scale.h"
#include "grading/grading_rules.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace classlist {

struct Summary {
    std::array<std::size_t, grading::kPassingGradeCount + 1> grades{};  // A+ .. D, F
    std::array<std::size_t, grading::kClassBandCount + 1> classes{};    // the bands, No Class
    std::size_t graded = 0;
    std::size_t noMark = 0;
    std::size_t excused = 0;  // left empty as no mark is, but counted apart from it
    std::size_t notGraded = 0;
    // Of the graded rows' percentages, rounded to two places as the window
    // shows them; none without a graded row.
    std::optional<double> lowest, highest, mean, median;
    // The median is left out when the percentages outside 0 % to 100 % are
    // more varied than the counter keeps (see SummaryCounter).
    bool medianLeftOut = false;
};

// The figures of one mark column, named by its header (or its number).
struct ColumnSummary {
    std::string markColumn;
    Summary figures;
};

// Counts the figures of a summary. The median comes from counts per shown
// percentage (two places): a fixed table for 0 % to 100 %, and a map for
// the others, which keeps at most kOutsideKinds of them. Each count keeps
// the lowest and highest exact percentage it holds, so that a median
// between two neighbouring counts is the window's rounding of their mean.
class SummaryCounter {
  public:
    static constexpr std::size_t kOutsideKinds = 1 << 16;

    SummaryCounter();
    void graded(const grading::GradingOutcome& outcome);
    void noMark() { ++summary_.noMark; }
    void excused() { ++summary_.excused; }
    void notGraded() { ++summary_.notGraded; }
    Summary finish() const;

  private:
    struct Count {
        std::size_t rows = 0;
        double lowest = 0, highest = 0;
        void add(double percentage);
    };
    void count(double percentage, double shown);
    std::optional<double> median() const;

    Summary summary_;
    double lowest_ = 0, highest_ = 0;
    double sum_ = 0, compensation_ = 0;  // Neumaier's sum, exact over a long list
    double scaledSum_ = 0,
           scaledCompensation_ = 0;    // of the percentages / 2^64, never beyond range
    std::vector<Count> hundredths_;    // 0 % to 100 %, by hundredths
    std::map<double, Count> outside_;  // by the shown percentage
    bool outsideFull_ = false;
};

}  // namespace classlist
