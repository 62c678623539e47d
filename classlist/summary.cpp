#include "classlist/summary.h"

#include "grading/number_text.h"

#include <algorithm>
#include <cmath>

namespace classlist {
namespace {

constexpr std::size_t kHundredths = 100 * 100 + 1;  // 0.00 % to 100.00 %
constexpr double kScale = 0x1p64;

double Shown(double percentage) {
    return grading::RoundHalfEven(percentage, 2);
}

// Neumaier's compensated sum: `sum` and its lost low part.
void AddExactly(double& sum, double& compensation, double value) {
    const double next = sum + value;
    compensation +=
        std::fabs(sum) >= std::fabs(value) ? (sum - next) + value : (value - next) + sum;
    sum = next;
}

}  // namespace

void SummaryCounter::Count::add(double percentage) {
    if (rows == 0 || percentage < lowest) lowest = percentage;
    if (rows == 0 || percentage > highest) highest = percentage;
    ++rows;
}

SummaryCounter::SummaryCounter()
    : SummaryCounter(grading::PreparedScale(grading::UsualWindowScale())) {}

SummaryCounter::SummaryCounter(const grading::PreparedScale& scale) : hundredths_(kHundredths) {
    const grading::Scale& grades = scale.scale();
    summary_.gradeLabels.clear();
    summary_.classTexts.clear();
    for (const grading::ScaleGrade& grade : grades.grades) {
        summary_.gradeLabels.push_back(grade.label);
        if (grades.hasClass && std::find(summary_.classTexts.begin(), summary_.classTexts.end(),
                                         grade.classText) == summary_.classTexts.end())
            summary_.classTexts.push_back(grade.classText);
    }
    countShown_ = grades.rounding.kind != grading::RoundingRule::Kind::Exact;
    summary_.grades.resize(summary_.gradeLabels.size());
    summary_.classes.resize(summary_.classTexts.size());
}

void SummaryCounter::graded(const grading::GradingOutcome& outcome) {
    ++summary_.graded;
    ++summary_.grades[outcome.gradeRow];
    if (!summary_.classes.empty()) ++summary_.classes[outcome.classBand];
    if (outcome.percentage)
        count(countShown_ ? outcome.shownPercentage : *outcome.percentage, outcome.shownPercentage);
}

void SummaryCounter::count(double percentage, double shown) {
    const bool first = summary_.graded == 1;
    if (first || percentage < lowest_) lowest_ = percentage;
    if (first || percentage > highest_) highest_ = percentage;
    AddExactly(sum_, compensation_, percentage);
    AddExactly(scaledSum_, scaledCompensation_, percentage / kScale);

    if (shown >= 0 && shown <= 100) {
        hundredths_[std::size_t(std::llround(shown * 100))].add(percentage);
        return;
    }
    const auto found = outside_.find(shown);
    if (found != outside_.end()) {
        found->second.add(percentage);
    } else if (outside_.size() < kOutsideKinds) {
        outside_[shown].add(percentage);
    } else {
        outsideFull_ = true;
    }
}

// The median of the counted percentages, shown as the window shows it: the
// middle one, or the mean of the two middle ones.
std::optional<double> SummaryCounter::median() const {
    const std::size_t rows = summary_.graded;
    if (rows == 0 || outsideFull_) return std::nullopt;
    // The counts in order: below 0 %, 0 % to 100 %, above 100 %.
    std::vector<const Count*> ordered;
    for (const auto& [shown, count] : outside_)
        if (shown < 0) ordered.push_back(&count);
    for (const Count& count : hundredths_)
        if (count.rows > 0) ordered.push_back(&count);
    for (const auto& [shown, count] : outside_)
        if (shown > 100) ordered.push_back(&count);

    const std::size_t upper = rows / 2;  // the rank of the middle one, or of the upper middle one
    std::size_t before = 0;
    for (std::size_t i = 0; i < ordered.size(); before += ordered[i]->rows, ++i) {
        if (before + ordered[i]->rows <= upper) continue;
        // Every percentage of one count shows the same; so does their mean.
        if (rows % 2 == 1 || before < upper) return Shown(ordered[i]->lowest);
        const double below = ordered[i - 1]->highest;
        return Shown(below / 2 + ordered[i]->lowest / 2);
    }
    return std::nullopt;
}

Summary SummaryCounter::finish() const {
    Summary summary = summary_;
    if (summary.graded == 0) return summary;
    summary.lowest = Shown(lowest_);
    summary.highest = Shown(highest_);
    const double rows = double(summary.graded);
    double mean = (sum_ + compensation_) / rows;
    // Percentages near the top of the double range: their sum is beyond
    // it, a fraction of it is not.
    if (!std::isfinite(mean)) mean = (scaledSum_ + scaledCompensation_) / rows * kScale;
    // A mean lies between the lowest and the highest; rounding on the way
    // may not move it out.
    summary.mean = Shown(std::clamp(mean, lowest_, highest_));
    summary.median = median();
    summary.medianLeftOut = outsideFull_;
    return summary;
}

}  // namespace classlist
