#pragma once

// Exact decimal numbers, for the lowest marks of a scale and the numbers a
// rounding rule shows: compared and written without passing through a
// double.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grading {

// digits × 10^exponent, with no zeros at either end of the digits; zero
// has none and is never negative.
class Decimal {
  public:
    Decimal() = default;

    // [sign] digits [. digits] or [sign] . digits, then [e|E [sign] digits]:
    // a number and nothing else. None for any other text.
    static std::optional<Decimal> Read(std::string_view text);
    // The shortest decimal that reads back as `value`, a finite double: a
    // number written with at most 15 significant digits is that number.
    static Decimal OfDouble(double value);
    // `digits` (ASCII digits, any zeros) × 10^exponent.
    static Decimal Of(bool negative, std::string_view digits, std::int64_t exponent);

    bool negative() const { return negative_; }
    bool isZero() const { return digits_.empty(); }
    const std::string& digits() const { return digits_; }
    std::int64_t exponent() const { return exponent_; }
    // Decimal places it has: 2 for 87.25, 0 for 87 and 8.7E+2.
    std::int64_t places() const { return exponent_ < 0 ? -exponent_ : 0; }

    // Written with exactly `places` decimals ("80.00", "69"), for a number
    // that has no more than that; no exponent, however large or small.
    std::string fixed(std::int64_t places) const;
    // The double nearest to it; ±infinity beyond the range of doubles.
    double toDouble() const;

    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) = default;

  private:
    bool negative_ = false;
    std::string digits_;
    std::int64_t exponent_ = 0;
};

}  // namespace grading
