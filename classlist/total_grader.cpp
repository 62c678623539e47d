/*
 * Makes one graded total out of a row's component marks. DropGroups settles which group each
 * column drops in, and the constructor takes such a list. For each row, grade has collect pick the
 * components that count, grading::GradeCourseTotal total and grade them, and fill copy the outcome
 * into the results. Weights, groups and parts are matched by the component's position, so they
 * must keep the same order.
 */
#include "classlist/total_grader.h"

#include "classlist/mark_grader.h"

namespace classlist {
namespace {

Failure PatternFailure(std::string detail) {
    return Failure::Of(Failure::Kind::Usage, std::move(detail));
}

}  // namespace

std::expected<std::vector<std::size_t>, Failure> DropGroups(
    const CourseTotal& total, std::span<const std::string> componentNames) {
    std::vector<std::size_t> groups(componentNames.size(), grading::TotalComponent::kNoGroup);
    for (std::size_t group = 0; group < total.drops.size(); ++group) {
        const std::string& pattern = total.drops[group].pattern;
        bool matched = false;
        for (std::size_t i = 0; i < componentNames.size(); ++i) {
            if (!MatchesPattern(componentNames[i], pattern)) continue;
            // The earlier pattern's number is still in groups[i] for the message: where drops 0
            // and 1 both match a column, it is 0 when drop 1 arrives.
            if (groups[i] != grading::TotalComponent::kNoGroup)
                return std::unexpected(PatternFailure(
                    "--drop-lowest \"" + total.drops[groups[i]].pattern + "\" and \"" + pattern +
                    "\" both match \"" + componentNames[i] + "\"; a column drops in one group"));
            groups[i] = group;
            matched = true;
        }
        if (!matched)
            return std::unexpected(PatternFailure("--drop-lowest \"" + pattern +
                                                  "\" matches none of the columns of --weight"));
    }
    return groups;
}

TotalGrader::TotalGrader(const CourseTotal& total, const Scale& scale,
                         std::vector<std::size_t> groups)
    : total_(total),
      scale_(scale.grades),
      resultColumns_(ResultColumnsOf(scale.grades)),
      groups_(std::move(groups)) {
    // Kept in the order of total.drops, so that a group number from DropGroups finds its count
    // here.
    for (const CourseTotal::Drop& drop : total.drops) dropLowest_.push_back(drop.count);
}

// The components that count: a missing mark as 0 (or left out, as an
// excused one is), where some component holds a mark.
TotalGrader::Made TotalGrader::collect(std::span<const Part> parts) {
    components_.clear();
    bool marked = false, allExcused = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const MarkGrade& graded = *parts[i].graded;
        // One unreadable component stops the total whatever the others hold.
        if (graded.date || graded.noResult || graded.results.state == Results::State::NotGraded)
            return Made::NotMade;
        if (graded.excused) continue;
        allExcused = false;
        const bool missing = graded.results.state == Results::State::NoMark;
        if (missing && total_.missingAsExcused) continue;
        marked = marked || !missing;
        // A missing mark goes in as 0 of 1, which is 0 % under the component's full weight; its
        // outcome is not read.
        components_.push_back({.weight = total_.weights[i],
                               .mark = missing ? 0.0 : parts[i].outcome->mark,
                               .fullMark = missing ? 1.0 : parts[i].outcome->fullMark,
                               .group = groups_[i]});
    }
    // Also the answer for a row without parts, as nothing cleared the flag.
    if (allExcused) return Made::AllExcused;
    return marked ? Made::Graded : Made::NoTotal;
}

void TotalGrader::fill() {
    results_.percentageText = outcome_.percentageDisplay;
    results_.percentage = outcome_.shownPercentage;
    // A total without a grade keeps its percentage, and made() stays Graded.
    if (!outcome_.grade) {
        results_.state = Results::State::NotGraded;
        return;
    }
    results_.state = Results::State::Graded;
    results_.grade = outcome_.grade->gradeLetter;
    results_.cgpaText = outcome_.grade->cgpaText;
    results_.comment = outcome_.grade->comment;
    results_.classText = outcome_.grade->classText;
    results_.cgpa = outcome_.cgpa;
}

const Results& TotalGrader::grade(std::span<const Part> parts) {
    results_ = Results{};
    results_.columns = resultColumns_;
    made_ = collect(parts);
    if (made_ == Made::NotMade) results_.state = Results::State::NotGraded;
    if (made_ != Made::Graded) return results_;
    auto outcome = grading::GradeCourseTotal(scale_, components_, dropLowest_);
    if (!outcome) {
        made_ = Made::NoTotal;
        return results_;
    }
    // The returns above leave outcome_ as it was before this row, so outcome() speaks for the row
    // only where made() is Graded.
    outcome_ = std::move(*outcome);
    fill();
    return results_;
}

}  // namespace classlist
