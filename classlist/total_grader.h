#pragma once

// A course total for one row: its components' marks as their graders read
// them, weighted, the lowest of each group dropped, excused marks left
// out, and the total graded by the scale and its rounding rule.

#include "classlist/failure.h"
#include "classlist/mark_grade.h"
#include "classlist/request.h"
#include "classlist/rows.h"
#include "grading/course.h"
#include "grading/grading_rules.h"

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace classlist {

// The group of each component, by the first --drop-lowest pattern that
// its header matches (TotalComponent::kNoGroup for none). A pattern that
// matches no component, or a component that two match, is a usage error.
std::expected<std::vector<std::size_t>, Failure> DropGroups(
    const CourseTotal& total, std::span<const std::string> componentNames);

class TotalGrader {
  public:
    // What a component of the row gave: its grader's grade, and the
    // figures of its percentage where it has one.
    struct Part {
        const MarkGrade* graded;
        const grading::GradingOutcome* outcome;
    };
    // What the row's total is.
    enum class Made : unsigned char {
        Graded,
        NoTotal,     // every component excused or missing
        AllExcused,  // the same, every one excused
        NotMade,     // a component could not be read: not graded, a date, a formula
    };

    TotalGrader(const CourseTotal& total, const Scale& scale, std::vector<std::size_t> groups);

    // The row's results from its parts, one for each component in order;
    // they and their texts stay valid until the next call.
    const Results& grade(std::span<const Part> parts);
    Made made() const { return made_; }
    const grading::GradingOutcome& outcome() const { return outcome_; }
    const grading::PreparedScale& scale() const { return scale_; }

  private:
    Made collect(std::span<const Part> parts);
    void fill();

    const CourseTotal& total_;
    grading::PreparedScale scale_;
    std::uint8_t resultColumns_;
    std::vector<std::size_t> groups_;
    std::vector<std::size_t> dropLowest_;  // by group
    std::vector<grading::TotalComponent> components_;
    grading::GradingOutcome outcome_;
    Results results_;
    Made made_ = Made::NoTotal;
};

}  // namespace classlist
