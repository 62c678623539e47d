#pragma once

// Grading in exact arithmetic: a percentage rounded by a scale's rounding
// rule, and a course total, the weighted mean of several tests' marks. The
// numbers are rationals throughout (Boost.Multiprecision, inside the
// library only), so that 79.995 rounds half up to 80.00 and a total of
// thirds is a third. The window needs none of it: its rule is the one of
// grading_rules.h.

#include "grading/decimal.h"
#include "grading/grading_rules.h"
#include "grading/scale.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace grading {

// A request graded with the scale's own rounding rule: the window's rule
// (PreparedScale::evaluate) for Exact; for another, the mark in percent of
// the full mark, both as read, rounded exactly by the rule, then shown and
// graded as that number. The 15-digit percentage stays in `percentage`.
GradingOutcome EvaluateWithRule(const PreparedScale& scale, std::string_view markText,
                                std::string_view fullMarkText);

// mark / fullMark × 100, each the decimal it was read as (Decimal::OfDouble),
// rounded exactly by `rule`, which is not Exact. fullMark is not 0.
Decimal RoundedPercentage(double mark, double fullMark, RoundingRule rule);

// One test of a course, for its total.
struct TotalComponent {
    Decimal weight;                 // above 0
    double mark = 0, fullMark = 0;  // as read; fullMark not 0
    // The components of one group (a --drop-lowest pattern) drop their
    // lowest percentages together; kNoGroup for a component of none.
    std::size_t group = kNoGroup;
    static constexpr std::size_t kNoGroup = std::size_t(-1);
};

// The course total of the components that count, graded by the scale and
// its rule: Σ weight × mark / fullMark over Σ weight, × 100, exactly. First
// each group drops its `dropLowest[group]` lowest percentages (of mark to
// full mark), weights and all; of equal ones the first goes first, and a
// group keeps at least one. None without a component.
std::optional<GradingOutcome> GradeCourseTotal(const PreparedScale& scale,
                                               std::span<const TotalComponent> components,
                                               std::span<const std::size_t> dropLowest);

}  // namespace grading
