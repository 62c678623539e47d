/*
 * Counts grades and classes and gathers percentages row by row in add, then turns them into
 * rounded figures in finish. The mean comes from a compensated running sum, the median from the
 * stored percentages. finish reorders those percentages but does not change their values, and it
 * leaves the counts and the sum as they were.
 */
#include "classlist/summary_counter.h"

#include "grading/grading.h"

#include <algorithm>
#include <cmath>

namespace classlist {
namespace {

// The position of a letter in A+ .. D, F.
std::size_t GradeIndex(std::string_view letter) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        if (scale.passingRows[row].letter == letter) return row;
    // One past the passing rows is the slot for F, and a letter that matches none of them is
    // counted there too.
    return grading::kPassingGradeCount;
}

// The position of a class in the bands, then No Class.
std::size_t ClassIndex(std::string_view classText) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t band = 0; band < grading::kClassBandCount; ++band)
        if (scale.classBands[band].classText == classText) return band;
    return grading::kClassBandCount;
}

double ShownAsTheWindowRounds(double value) {
    return grading::RoundHalfEven(value, 2);
}

}  // namespace

void SummaryCounter::add(const grading::GradingInput& input,
                         const grading::GradingOutcome& outcome) {
    if (outcome.grade) {
        ++summary_.grades[GradeIndex(outcome.grade->gradeLetter)];
        ++summary_.classes[ClassIndex(outcome.grade->classText)];
    }
    const std::optional<double> percentage =
        grading::GradingPercentage(input.markText, input.fullMarkText);
    // Grades and percentages are counted independently: a row without a percentage may already
    // have added to the grade and class counts.
    if (!percentage) return;
    percentages_.push_back(*percentage);
    const double sum = sum_ + *percentage;
    // Recovers what the addition rounded away, taking the larger operand first. With sum_ at 1e16,
    // adding 1 leaves 1e16, and (1e16 - 1e16) + 1 puts the lost 1 into compensation_. This needs
    // the old sum_, so it is overwritten last.
    compensation_ += std::fabs(sum_) >= std::fabs(*percentage) ? (sum_ - sum) + *percentage
                                                               : (*percentage - sum) + sum_;
    sum_ = sum;
}

Summary SummaryCounter::finish(std::size_t notGraded) {
    Summary summary = summary_;
    summary.notGraded = notGraded;
    summary.percentages = percentages_.size();
    // Without percentages there is no element to look up and the mean would divide by zero, so
    // only the counts are returned.
    if (percentages_.empty()) return summary;
    const auto [lowest, highest] = std::minmax_element(percentages_.begin(), percentages_.end());
    summary.lowest = ShownAsTheWindowRounds(*lowest);
    summary.highest = ShownAsTheWindowRounds(*highest);
    const double count = double(percentages_.size());
    double mean = (sum_ + compensation_) / count;
    if (!std::isfinite(mean)) {
        // Percentages near the top of the double range: their sum is beyond
        // it, their shares are not.
        mean = 0;
        for (const double percentage : percentages_) mean += percentage / count;
    }
    summary.mean = ShownAsTheWindowRounds(mean);
    const std::size_t middle = percentages_.size() / 2;
    // Afterwards nothing before `middle` is larger than the element there, so the lower middle
    // value is the maximum of the front part. For 70, 90, 80, 60 the element at 2 is 80, the
    // front's maximum is 70, and the median is 75.
    std::nth_element(percentages_.begin(), percentages_.begin() + middle, percentages_.end());
    double median = percentages_[middle];
    if (percentages_.size() % 2 == 0) {
        const double below = *std::max_element(percentages_.begin(), percentages_.begin() + middle);
        // Halved before adding, so that two very large values do not overflow.
        median = below / 2 + median / 2;
    }
    summary.median = ShownAsTheWindowRounds(median);
    return summary;
}

}  // namespace classlist
