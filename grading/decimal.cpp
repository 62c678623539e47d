#include "grading/decimal.h"

#include "grading/decimal_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace grading {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An exponent of any length, saturated far beyond what a double holds, so
// that no text makes it overflow.
constexpr std::int64_t kExponentCap = std::int64_t(1) << 40;

// Beyond these orders of magnitude a decimal is no finite, non-zero double.
constexpr std::int64_t kLargestOrder = 310;
constexpr std::int64_t kSmallestOrder = -330;

}  // namespace

// Leading zeros are dropped freely, while each trailing zero dropped raises the exponent by one:
// "08700" with exponent -2 becomes "87" with exponent 0.
Decimal Decimal::Of(bool negative, std::string_view digits, std::int64_t exponent) {
    std::size_t first = 0;
    while (first < digits.size() && digits[first] == '0') ++first;
    std::size_t end = digits.size();
    while (end > first && digits[end - 1] == '0') {
        --end;
        ++exponent;
    }
    Decimal decimal;
    decimal.digits_.assign(digits.substr(first, end - first));
    // Zero returns before sign and exponent are set, so that "-0.00" and "0" are equal member by
    // member.
    if (decimal.digits_.empty()) return decimal;
    decimal.negative_ = negative;
    decimal.exponent_ = exponent;
    return decimal;
}

std::optional<Decimal> Decimal::Read(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;
    std::size_t whole = 0, fraction = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++whole) digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++fraction) digits += text[i];
    // One digit on either side of the point is enough: "5." and ".5" are read, "." is not.
    if (whole == 0 && fraction == 0) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        const std::size_t from = i;
        // Past the cap further digits are consumed but not added, so the text still counts as a
        // number and the value stays far inside 64 bits.
        for (; i < text.size() && IsDigit(text[i]); ++i)
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
        if (i == from) return std::nullopt;
        if (exponentNegative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    // Each fraction digit lowers the exponent by one: "87.25e1" gives digits 8725 and exponent 1 -
    // 2 = -1, which is 872.5.
    return Of(negative, digits, exponent - std::int64_t(fraction));
}

Decimal Decimal::OfDouble(double value) {
    char text[40];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    // The result is dereferenced unchecked, so the value must be finite: Read takes "8.725e+01"
    // but not "inf" or "nan".
    return *Read(std::string_view(text, std::size_t(written.ptr - text)));
}

std::string Decimal::fixed(std::int64_t places) const {
    if (places < 0) places = 0;
    std::string whole, fraction;
    if (exponent_ >= 0) {
        whole = digits_.empty() ? "0" : digits_ + std::string(std::size_t(exponent_), '0');
    } else {
        // The last -exponent digits are the fraction: 8725 with exponent -2 splits into "87" and
        // "25". With too few digits zeros fill the gap, so 5 with exponent -3 becomes "0" and
        // "005".
        const std::size_t after = std::size_t(-exponent_);
        if (digits_.size() > after) {
            whole = digits_.substr(0, digits_.size() - after);
            fraction = digits_.substr(digits_.size() - after);
        } else {
            whole = "0";
            fraction = std::string(after - digits_.size(), '0') + digits_;
        }
    }
    // This only pads; decimals beyond `places` are kept, not cut or rounded.
    if (fraction.size() < std::size_t(places))
        fraction.append(std::size_t(places) - fraction.size(), '0');
    std::string out = negative_ ? "-" : "";
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

double Decimal::toDouble() const {
    if (digits_.empty()) return 0.0;
    // The number lies from 10^(order - 1) up to, but not including, 10^order: 87.25 has 4 digits
    // and exponent -2, so order 2.
    const std::int64_t order = std::int64_t(digits_.size()) + exponent_;
    const double sign = negative_ ? -1.0 : 1.0;
    if (order > kLargestOrder) return sign * std::numeric_limits<double>::infinity();
    if (order < kSmallestOrder) return sign * 0.0;
    std::string text = (negative_ ? "-" : "") + digits_ + "e";
    char exponent[24];
    text.append(exponent, std::to_chars(exponent, exponent + sizeof exponent, exponent_).ptr);
    double value = 0.0;
    if (ReadDecimal(text.data(), text.data() + text.size(), value).ec == std::errc()) return value;
    // Near the ends of the range ReadDecimal itself reports out of range, and the order tells too
    // large from too small.
    return order > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (a.isZero() || b.isZero() || a.negative_ != b.negative_) {
        const int signA = a.isZero() ? 0 : a.negative_ ? -1 : 1;
        const int signB = b.isZero() ? 0 : b.negative_ ? -1 : 1;
        return signA <=> signB;
    }
    // Both of one sign: their magnitudes, by the place of the first digit,
    // then digit by digit.
    const std::int64_t orderA = std::int64_t(a.digits_.size()) + a.exponent_;
    const std::int64_t orderB = std::int64_t(b.digits_.size()) + b.exponent_;
    std::strong_ordering magnitude = orderA <=> orderB;
    if (magnitude == 0) {
        // With equal orders and no leading zeros, text order is number order: "87" is a prefix of
        // "8725", so 87 is below 87.25.
        const int digits = a.digits_.compare(b.digits_);
        magnitude = digits <=> 0;
    }
    // Of two negative numbers the one of larger magnitude is the lesser, so the result is
    // reversed.
    return a.negative_ ? 0 <=> magnitude : magnitude;
}

}  // namespace grading
