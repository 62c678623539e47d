/*
 * Decimals are turned into rationals, all arithmetic stays in rationals, and the result leaves
 * only at the end, as a rounded Decimal or as the nearest double. Both gradings hand the scale a
 * 15-digit percentage and, unless the rule is Exact, a shown number rounded from the exact value
 * and not from those 15 digits. A course total first makes each mark a fraction of its full mark,
 * then drops the lowest ones by group, then takes the weighted mean of the rest.
 */
#include "grading/course.h"

#include "grading/number_text.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace grading {
namespace {

using Integer = boost::multiprecision::cpp_int;
using Rational = boost::multiprecision::cpp_rational;

Integer PowerOfTen(std::int64_t exponent) {
    // The exponent must not be negative, since the cast to unsigned would turn it into a huge
    // power; RationalOf negates a negative one before the call.
    return boost::multiprecision::pow(Integer(10), unsigned(exponent));
}

// A decimal as the rational it is. Its exponent is that of a double's
// decimal, or of a weight's, a few hundred at most.
Rational RationalOf(const Decimal& decimal) {
    if (decimal.isZero()) return Rational(0);
    Integer digits(decimal.digits());
    if (decimal.negative()) digits = -digits;
    if (decimal.exponent() >= 0) return Rational(digits * PowerOfTen(decimal.exponent()));
    return Rational(digits, PowerOfTen(-decimal.exponent()));
}

std::string DigitsOf(const Integer& value) {
    return value.str();
}

// `value` rounded to the rule's places, by the rule.
Decimal Rounded(const Rational& value, RoundingRule rule) {
    // Scaling by 10^places turns rounding to places into rounding to a whole number. With 2
    // places, 79.995 becomes 15999/2: whole 7999, rest 1, and twice the rest equals the
    // denominator, a tie. HalfUp goes to 8000, HalfEven too since 7999 is odd, and Down stays at
    // 7999.
    const Rational scaled = value * Rational(PowerOfTen(rule.places));
    const Integer& numerator = boost::multiprecision::numerator(scaled);
    const Integer& denominator = boost::multiprecision::denominator(scaled);  // above 0
    const bool negative = numerator < 0;
    // Rounding works on the magnitude, so a negative tie under HalfUp moves away from zero and
    // Down moves towards it.
    const Integer magnitude = negative ? Integer(-numerator) : numerator;
    Integer whole = magnitude / denominator;
    const Integer twiceRest = 2 * (magnitude % denominator);
    const bool up =
        rule.kind == RoundingRule::Kind::HalfUp ? twiceRest >= denominator
        : rule.kind == RoundingRule::Kind::HalfEven
            ? twiceRest > denominator || (twiceRest == denominator && bit_test(whole, 0))
            : false;  // Down
    if (up) ++whole;
    // A negative value that rounds to zero loses its sign in Decimal::Of, which also strips the
    // trailing zeros: 8000 with 2 places is kept as 8 × 10^1.
    return Decimal::Of(negative, DigitsOf(whole), -rule.places);
}

// The double nearest to a rational, ties to even, decided on its exact
// value: the quotient to one bit beyond a double's last, and whether
// anything remains below that.
double NearestDouble(const Rational& value) {
    const Integer& numerator = boost::multiprecision::numerator(value);
    if (numerator == 0) return 0.0;
    const bool negative = numerator < 0;
    const Integer magnitude = negative ? Integer(-numerator) : numerator;
    const Integer& denominator = boost::multiprecision::denominator(value);
    // The power of two of the value's leading bit.
    std::int64_t exponent = std::int64_t(msb(magnitude)) - std::int64_t(msb(denominator));
    const auto below = [&](std::int64_t power) {  // magnitude / denominator < 2^power
        return power >= 0 ? magnitude < (denominator << unsigned(power))
                          : (magnitude << unsigned(-power)) < denominator;
    };
    // The difference of the leading bits is either right or one too high. For 1/3 it is 0 - 1 =
    // -1, but 1/3 is below 2^-1, so the exponent becomes -2; for 3/4 it is -1 and stays.
    if (below(exponent)) --exponent;
    if (exponent > 1023) return negative ? -HUGE_VAL : HUGE_VAL;
    // The last bit a double keeps there (subnormals keep fewer), and one more.
    const std::int64_t last = std::max<std::int64_t>(exponent - 52, -1074) - 1;
    // Scales the value by 2^-last, so that the integer quotient ends in the one extra bit; a
    // negative power shifts the numerator and the other case the denominator, so no bit is lost.
    const Integer shifted = last >= 0 ? magnitude : Integer(magnitude << unsigned(-last));
    const Integer divisor = last >= 0 ? Integer(denominator << unsigned(last)) : denominator;
    Integer quotient = shifted / divisor;
    const bool rest = shifted % divisor != 0;
    const bool half = bit_test(quotient, 0);
    quotient >>= 1;
    // The extra bit says the value is at least halfway to the next double. It rounds up when
    // something remains below that bit, or on an exact tie when the last kept bit is odd.
    if (half && (rest || bit_test(quotient, 0))) ++quotient;
    // The quotient is at most 2^53, even after a carry, so its conversion to double is exact and
    // ldexp only moves the exponent. A carry past the largest double becomes infinity here.
    const double kept = std::ldexp(quotient.convert_to<double>(), int(last + 1));
    return negative ? -kept : kept;
}

// The window's step: a percentage written with 15 significant digits and
// read back.
double FifteenDigits(double value) {
    return ParseNumberText(FormatGeneral(value)).value_or(value);
}

// A percentage made exactly, graded by the scale's rule.
GradingOutcome GradeRational(const PreparedScale& scale, const Rational& percentage) {
    const double fifteen = FifteenDigits(NearestDouble(percentage));
    const RoundingRule rule = scale.scale().rounding;
    // Exact has no places to round to, so the 15-digit percentage itself is graded and Rounded is
    // not called.
    if (rule.kind == RoundingRule::Kind::Exact) return scale.gradePercentage(fifteen);
    return scale.gradeShown(fifteen, Rounded(percentage, rule), rule.places);
}

// Going through OfDouble makes a mark of 0.1 exactly 1/10 and not the binary value nearest to it.
// A full mark of 0 would divide by zero.
Rational Fraction(double mark, double fullMark) {
    return RationalOf(Decimal::OfDouble(mark)) / RationalOf(Decimal::OfDouble(fullMark));
}

// Drops each group's lowest fractions: of equal ones, the first.
void DropLowest(std::span<const TotalComponent> components, std::span<const std::size_t> dropLowest,
                const std::vector<Rational>& fractions, std::vector<bool>& kept) {
    // A component whose group is no index into dropLowest, kNoGroup among them, matches no pass
    // and stays kept.
    for (std::size_t group = 0; group < dropLowest.size(); ++group) {
        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < components.size(); ++i)
            if (components[i].group == group) members.push_back(i);
        if (members.empty()) continue;
        // The sort must be stable, because members are listed in component order and that order
        // decides which of equal fractions is dropped.
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return fractions[a] < fractions[b]; });
        // The empty group was skipped above, so the subtraction cannot wrap. A group of 2 asked to
        // drop 3 drops 1.
        const std::size_t dropped = std::min(dropLowest[group], members.size() - 1);
        for (std::size_t i = 0; i < dropped; ++i) kept[members[i]] = false;
    }
}

}  // namespace

Decimal RoundedPercentage(double mark, double fullMark, RoundingRule rule) {
    return Rounded(Fraction(mark, fullMark) * 100, rule);
}

GradingOutcome EvaluateWithRule(const PreparedScale& scale, std::string_view markText,
                                std::string_view fullMarkText) {
    const RoundingRule rule = scale.scale().rounding;
    if (rule.kind == RoundingRule::Kind::Exact) return scale.evaluate(markText, fullMarkText);
    GradingOutcome outcome = scale.evaluate(markText, fullMarkText);
    // Without a percentage there is nothing to round, so the scale's outcome is returned as it is.
    if (!outcome.percentage) return outcome;
    GradingOutcome ruled = scale.gradeShown(
        *outcome.percentage, RoundedPercentage(outcome.mark, outcome.fullMark, rule), rule.places);
    // gradeShown is given only the percentage and its rounded form, so the marks read by evaluate
    // are carried over.
    ruled.mark = outcome.mark;
    ruled.fullMark = outcome.fullMark;
    return ruled;
}

std::optional<GradingOutcome> GradeCourseTotal(const PreparedScale& scale,
                                               std::span<const TotalComponent> components,
                                               std::span<const std::size_t> dropLowest) {
    if (components.empty()) return std::nullopt;
    std::vector<Rational> fractions;
    fractions.reserve(components.size());
    for (const TotalComponent& component : components)
        fractions.push_back(Fraction(component.mark, component.fullMark));
    std::vector<bool> kept(components.size(), true);
    DropLowest(components, dropLowest, fractions, kept);
    Rational weighted = 0, weights = 0;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (!kept[i]) continue;
        // A dropped component adds to neither sum, so the others' weights need not add up to any
        // fixed total. Weights 1 and 2 with fractions 1/2 and 4/5 give 2.1 over 3, which is 70
        // percent.
        const Rational weight = RationalOf(components[i].weight);
        weighted += weight * fractions[i];
        weights += weight;
    }
    // Guards the division below.
    if (weights == 0) return std::nullopt;
    return GradeRational(scale, weighted / weights * 100);
}

}  // namespace grading
