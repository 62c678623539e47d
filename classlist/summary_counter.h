#pragma once

// The figures of --summary, counted row by row. It keeps one double for
// each percentage, which the median needs; nothing else grows with the list.

#include "classlist/class_list.h"
#include "grading/grading_rules.h"

#include <vector>

namespace classlist {

class SummaryCounter {
  public:
    void add(const grading::GradingInput& input, const grading::GradingOutcome& outcome);
    // The figures, with the count of the rows that could not be graded.
    Summary finish(std::size_t notGraded);

  private:
    Summary summary_;
    std::vector<double> percentages_;
    double sum_ = 0, compensation_ = 0;  // Neumaier's sum, so a long list adds up exactly
};

}  // namespace classlist
