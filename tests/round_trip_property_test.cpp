// FormatGeneral then ParseNumberText must give x rounded to 15 significant
// digits. The oracle is independent of the code under test: the standard
// library's correctly rounded scientific form with 14 decimals, read back.
#include "grading/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace grading {
namespace {

constexpr int kSamplesPerFamily = 100'000;

struct Rounded {
    Converted<double> value;
    std::string digits;  // significant digits, no trailing zeros
    int exponent;        // of the first digit
};

// The C library's correctly rounded reader where the standard library has
// no floating-point from_chars (libc++ 16, as on wasm32-wasi): an
// independent oracle either way. Only overflow is out of range here: a
// 15-digit rounding of a non-zero double is never zero.
bool ReadOracleDigits(const char* text, const char* end, double& value) {
#if defined(__cpp_lib_to_chars) || defined(__GLIBCXX__)
    return std::from_chars(text, end, value).ec != std::errc::result_out_of_range;
#else
    (void)end;
    value = std::strtod(text, nullptr);
    return !std::isinf(value);
#endif
}

Rounded Oracle(double x) {
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
    Rounded rounded{0.0, "", 0};
    *written.ptr = '\0';
    if (!ReadOracleDigits(text, written.ptr, *rounded.value))
        rounded.value = std::unexpected(ConversionError::OutOfRange);
    const char* c = text + (x < 0 ? 1 : 0);
    for (; *c != 'e'; ++c)
        if (*c != '.') rounded.digits.push_back(*c);
    std::from_chars(c + (c[1] == '+' ? 2 : 1), written.ptr, rounded.exponent);
    while (rounded.digits.size() > 1 && rounded.digits.back() == '0') rounded.digits.pop_back();
    return rounded;
}

// The digits and first-digit exponent that a FormatGeneral text shows, in
// either of its forms.
std::pair<std::string, int> DigitsOf(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    int exponent = 0;
    if (const auto e = text.find('E'); e != std::string_view::npos) {
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                        exponent);
        text = text.substr(0, e);
    }
    std::string digits;
    int pointAt = static_cast<int>(text.find('.'));
    if (pointAt < 0) pointAt = static_cast<int>(text.size());
    int firstAt = -1;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        if (text[i] == '.' || (firstAt < 0 && text[i] == '0')) continue;
        if (firstAt < 0) firstAt = i;
        digits.push_back(text[i]);
    }
    if (digits.empty()) return {"0", 0};
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    exponent += firstAt < pointAt ? pointAt - firstAt - 1 : pointAt - firstAt;
    return {digits, exponent};
}

struct Family {
    const char* name;
    std::function<double(std::mt19937_64&)> draw;
};

void PrintTo(const Family& family, std::ostream* out) {
    *out << family.name;
}

class RoundTripTest : public testing::TestWithParam<Family> {};

TEST_P(RoundTripTest, ReadsBackTheFifteenDigitRounding) {
    std::mt19937_64 random(20261222);
    int failures = 0;
    for (int i = 0; i < kSamplesPerFamily && failures < 10; ++i) {
        const double x = GetParam().draw(random);
        if (!std::isfinite(x)) continue;
        const std::string text = FormatGeneral(x);
        const Converted<double> actual = ParseNumberText(text);
        const Rounded expected = Oracle(x);
        const bool same =
            actual.has_value() == expected.value.has_value() &&
            (actual ? *actual == *expected.value : actual.error() == expected.value.error()) &&
            DigitsOf(text) == std::pair(expected.digits, expected.exponent);
        if (!same) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << x << " wrote \"" << text << "\"";
        }
    }
}

std::uniform_int_distribution<std::uint64_t> AnyBits;

INSTANTIATE_TEST_SUITE_P(
    Doubles, RoundTripTest,
    testing::Values(
        Family{"BitPatterns", [](std::mt19937_64& r) { return std::bit_cast<double>(AnyBits(r)); }},
        Family{"IntegersOverPowersOfTwo",
               [](std::mt19937_64& r) {
                   const auto n = static_cast<std::int64_t>(AnyBits(r) >> (AnyBits(r) % 64));
                   return std::ldexp(static_cast<double>(n),
                                     static_cast<int>(AnyBits(r) % 200) - 100);
               }},
        Family{"Ratios",
               [](std::mt19937_64& r) {
                   const double a = static_cast<double>(AnyBits(r) % 100'000) / 4;
                   const double b = static_cast<double>(AnyBits(r) % 1000 + 1);
                   return a / b * (AnyBits(r) % 2 ? 100.0 : 1.0);
               }},
        // Exact halves at the 15th digit, where the even digit must win.
        Family{"ExactTies",
               [](std::mt19937_64& r) {
                   const auto n = AnyBits(r) % 900'000'000'000'000 + 100'000'000'000'000;
                   const double tie = static_cast<double>(n) + 0.5;  // 16 digits, exact
                   return AnyBits(r) % 2 ? tie : std::ldexp(tie, -static_cast<int>(AnyBits(r) % 8));
               }},
        Family{"NearTheTop",
               [](std::mt19937_64& r) {
                   return std::bit_cast<double>(std::bit_cast<std::uint64_t>(1.7976931348623e308) +
                                                AnyBits(r) % 200'000'000'000);
               }}),
    [](const testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace grading
