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

// The window's grades, A+ to F, and classes, First Class to No Class.
inline std::vector<std::string> WindowGradeLabels() {
    const grading::GradeScale& scale = grading::GetGradeScale();
    std::vector<std::string> labels;
    for (const grading::GradeRow& row : scale.passingRows) labels.emplace_back(row.letter);
    labels.emplace_back(scale.failingRow.letter);
    return labels;
}
inline std::vector<std::string> WindowClassTexts() {
    const grading::GradeScale& scale = grading::GetGradeScale();
    std::vector<std::string> texts;
    for (const grading::ClassBand& band : scale.classBands) texts.emplace_back(band.classText);
    texts.emplace_back(scale.noClassText);
    return texts;
}

struct Summary {
    // The scale's grades in cascade order (A+ .. D, F) and its classes in
    // the order of their first grades (the bands, No Class), each with its
    // count; no classes for a scale without them.
    // By default the window's.
    std::vector<std::string> gradeLabels = WindowGradeLabels();
    std::vector<std::string> classTexts = WindowClassTexts();
    std::vector<std::size_t> grades = std::vector<std::size_t>(gradeLabels.size());
    std::vector<std::size_t> classes = std::vector<std::size_t>(classTexts.size());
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

    SummaryCounter();  // of the window's scale
    explicit SummaryCounter(const grading::PreparedScale& scale);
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
    // A rounding rule's percentages are counted as shown: those are graded.
    bool countShown_ = false;
};

}  // namespace classlist
