#include "grading/number_text.h"

#include "grading/decimal_reader.h"
#include "grading/format_general_to.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace grading {
namespace {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Written exponents saturate here while being read, so a text of any length
// cannot overflow the counter; anything this large is out of range or zero
// whatever the mantissa, since a mantissa would need ~10^17 digits to shift it
// back.
constexpr std::int64_t kExponentCap = 100'000'000'000'000'000;

// Strict texts with a written exponent below this magnitude go straight to the
// standard library; larger ones are range-checked by the builder first.
constexpr std::int64_t kDirectExponentLimit = 10'000;

// Significant digits kept when composing a canonical text. Every midpoint
// between two doubles has fewer than 770 significant digits, so keeping 800
// and one sticky digit for whatever non-zero tail follows rounds exactly as
// the full text would.
constexpr std::size_t kKeptDigits = 800;

// Decimal exponents beyond which the result is out of range or zero, with
// margin: the largest double is below 10^309, the smallest above 10^-325.
constexpr std::int64_t kHighestScientificExponent = 309;
constexpr std::int64_t kLowestScientificExponent = -325;

constexpr double Zero(bool negative) {
    return negative ? -0.0 : 0.0;
}

// Builds the nearest double to a decimal number fed digit by digit, in one
// pass over texts of any length: it keeps the first kKeptDigits significant
// digits in a canonical text, notes whether anything non-zero follows, and
// counts where the point stands.
class DecimalBuilder {
  public:
    explicit DecimalBuilder(bool negative) : negative_(negative) {
        if (negative) canonical_[length_++] = '-';
    }

    void AddPoint() { seenPoint_ = true; }

    void AddDigit(char c) {
        if (!started_) {
            if (c == '0') {
                if (seenPoint_) ++zerosAfterPoint_;
                return;
            }
            started_ = true;
        }
        if (!seenPoint_) ++integerDigits_;
        if (kept_ < kKeptDigits) {
            if (kept_ == 1) canonical_[length_++] = '.';
            canonical_[length_++] = c;
            ++kept_;
        } else if (c != '0') {
            sticky_ = true;
        }
    }

    // `exponent` is the written, saturated power of ten. Only magnitudes
    // beyond the largest double fail; underflow gives a signed zero.
    Converted<double> Finish(std::int64_t exponent) {
        if (!started_) return Zero(negative_);
        const std::int64_t scientific =
            integerDigits_ > 0 ? exponent + integerDigits_ - 1 : exponent - zerosAfterPoint_ - 1;
        if (scientific > kHighestScientificExponent)
            return std::unexpected(ConversionError::OutOfRange);
        if (scientific < kLowestScientificExponent) return Zero(negative_);

        if (sticky_) canonical_[length_++] = '1';
        canonical_[length_++] = 'e';
        char* const end = canonical_.data() + canonical_.size();
        length_ = static_cast<std::size_t>(
            std::to_chars(canonical_.data() + length_, end, scientific).ptr - canonical_.data());

        double value = 0.0;
        const auto read = ReadDecimal(canonical_.data(), canonical_.data() + length_, value);
        if (read.ec == std::errc::result_out_of_range) {
            if (scientific > 0) return std::unexpected(ConversionError::OutOfRange);
            return Zero(negative_);
        }
        return value;
    }

  private:
    std::array<char, kKeptDigits + 40> canonical_;
    std::size_t length_ = 0;
    std::size_t kept_ = 0;
    std::int64_t zerosAfterPoint_ = 0;  // zeros between the point and the first significant digit
    std::int64_t integerDigits_ = 0;    // significant digits before the point
    bool negative_;
    bool seenPoint_ = false;
    bool started_ = false;
    bool sticky_ = false;
};

enum class Sign { None, Plus, Minus };

// Reads a "+" or "-" at `p`, moving past it.
Sign ReadSign(const char*& p, const char* end) {
    if (p == end || (*p != '+' && *p != '-')) return Sign::None;
    return *p++ == '-' ? Sign::Minus : Sign::Plus;
}

// Past the spaces, tabs and line feeds at `from`, which a typed number may
// hold anywhere.
const char* SkipBlanks(const char* from, const char* end) {
    while (from != end && IsBlank(*from)) ++from;
    return from;
}

// Appends saturating, so that an exponent of any length cannot overflow.
constexpr std::int64_t AppendExponentDigit(std::int64_t value, char digit) {
    return value < kExponentCap ? value * 10 + (digit - '0') : value;
}

// The typed-number reader in full: blanks anywhere, "D" exponents, huge
// exponents and underflow. One pass, whatever the length of the text.
Converted<double> ParseLeadingNumberInFull(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto skipBlanks = [end](const char* from) { return SkipBlanks(from, end); };

    p = skipBlanks(p);
    const bool negative = ReadSign(p, end) == Sign::Minus;
    p = skipBlanks(p);

    DecimalBuilder number(negative);
    bool seenPoint = false;
    bool seenDigit = false;
    for (; p != end; p = skipBlanks(p + 1)) {
        if (IsDigit(*p)) {
            seenDigit = true;
            number.AddDigit(*p);
        } else if (*p == '.' && !seenPoint) {
            seenPoint = true;
            number.AddPoint();
        } else {
            break;
        }
    }
    if (!seenDigit) return 0.0;

    std::int64_t exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
        const char* q = skipBlanks(p + 1);
        const bool exponentNegative = ReadSign(q, end) == Sign::Minus;
        q = skipBlanks(q);
        for (; q != end && IsDigit(*q); q = skipBlanks(q + 1))
            exponent = AppendExponentDigit(exponent, *q);
        if (exponentNegative) exponent = -exponent;
    }
    return number.Finish(exponent);
}

// A non-zero magnitude rounded to 15 significant digits: the digits
// d1 d2 ... (d1 not 0, trailing zeros dropped) and the decimal exponent of
// d1, so that the value is d1.d2... times 10 to that power.
struct FifteenDigits {
    std::array<char, 20> digits;
    std::size_t count = 0;
    int exponent = 0;
};

// The digits and exponent of a double written in scientific form, with
// `precision` digits after the point or, when absent, the fewest that read
// back as the same double.
FifteenDigits ScientificDigits(double value, std::optional<int> precision) {
    std::array<char, 40> text;
    const auto written = precision ? std::to_chars(text.data(), text.data() + text.size(), value,
                                                   std::chars_format::scientific, *precision)
                                   : std::to_chars(text.data(), text.data() + text.size(), value,
                                                   std::chars_format::scientific);
    FifteenDigits number;
    const char* c = text.data();
    if (*c == '-') ++c;
    for (; *c != 'e'; ++c)
        if (*c != '.') number.digits[number.count++] = *c;
    std::from_chars(c + (c[1] == '+' ? 2 : 1), written.ptr, number.exponent);
    return number;
}

// Cuts 16 or 17 digits down to 15, rounding half up; a carry may make a new
// leading digit.
void RoundOffTo15(FifteenDigits& number) {
    const bool up = number.digits[15] >= '5';
    number.count = 15;
    if (!up) return;
    std::size_t i = number.count;
    while (i > 0 && number.digits[i - 1] == '9') number.digits[--i] = '0';
    if (i == 0) {
        number.digits[0] = '1';
        ++number.exponent;
    } else {
        ++number.digits[i - 1];
    }
}

FifteenDigits RoundToFifteenDigits(double value) {
    // For a normal double the shortest text that reads back as `value` is,
    // when it has at most 15 digits, the 15-digit rounding itself, since no
    // other 15-digit decimal lies within half a unit in the last place; with
    // 16 or 17 digits it rounds to the same 15 digits as the exact value
    // unless it sits exactly on a 15-digit midpoint, where only the exact
    // binary value can decide. Subnormals hold fewer digits than that and
    // always take the exact route.
    FifteenDigits number =
        ScientificDigits(value, std::isnormal(value) ? std::nullopt : std::optional(14));
    if (number.count > 15) {
        if (number.digits[15] == '5' && number.count == 16)
            number = ScientificDigits(value, 14);
        else
            RoundOffTo15(number);
    }
    while (number.count > 1 && number.digits[number.count - 1] == '0') --number.count;
    return number;
}

// The digits in the form of their exponent: "1.5E+15" from 15 up and below
// -4, "85.5" or "0.0001" between. Returns the end of what it wrote.
char* LayOutDigits(char* p, const FifteenDigits& number) {
    const auto digit = number.digits.begin();
    const std::size_t count = number.count;
    const int exponent = number.exponent;
    if (exponent >= 15 || exponent < -4) {
        *p++ = digit[0];
        if (count > 1) {
            *p++ = '.';
            p = std::copy(digit + 1, digit + count, p);
        }
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) *p++ = '0';
        return std::to_chars(p, p + 4, magnitude).ptr;
    }
    if (exponent >= 0) {
        const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
        for (std::size_t i = 0; i < integerDigits; ++i) *p++ = i < count ? digit[i] : '0';
        if (count > integerDigits) {
            *p++ = '.';
            p = std::copy(digit + integerDigits, digit + count, p);
        }
        return p;
    }
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > exponent; --i) *p++ = '0';
    return std::copy(digit, digit + count, p);
}

}  // namespace

Converted<double> ParseLeadingNumber(std::string_view text) {
    // Thresholds and marks are mostly short whole numbers, exact as integers.
    if (!text.empty() && text.size() <= 15) {
        std::int64_t whole = 0;
        std::size_t i = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) whole = whole * 10 + (text[i] - '0');
        if (i == text.size()) return static_cast<double>(whole);
    }

    // Most typed texts are a plain number the standard library reads as it
    // stands. Where its reading could differ from the rules above (a blank,
    // an exponent letter or a point where it stopped, a sign that is not
    // followed by a number, inf and nan, the range exceeded), the full reader
    // decides.
    const char* const end = text.data() + text.size();
    const char* first = text.data();
    const Sign sign = ReadSign(first, end);
    // The reader takes a "-" but no "+".
    const char* const from = sign == Sign::Plus ? first : text.data();
    if (first != end && (IsDigit(*first) || *first == '.')) {
        double value = 0.0;
        const auto read = ReadDecimal(from, end, value);
        if (read.ec == std::errc()) {
            if (read.ptr == end) return value;
            const char next = *read.ptr;
            if (!IsBlank(next) && next != '.' && next != 'e' && next != 'E' && next != 'd' &&
                next != 'D')
                return value;
        }
    }
    return ParseLeadingNumberInFull(text);
}

bool StartsWithNumber(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto skipBlanks = [end](const char* from) { return SkipBlanks(from, end); };
    p = skipBlanks(p);
    ReadSign(p, end);
    p = skipBlanks(p);
    if (p != end && *p == '.') p = skipBlanks(p + 1);
    return p != end && IsDigit(*p);
}

Converted<double> ParseNumberText(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const Sign sign = ReadSign(p, end);
    if (sign == Sign::Plus) return std::unexpected(ConversionError::NotANumber);

    // ["-"] digits ["." digits] ["E" sign digits], nothing else.
    const char* const mantissa = p;
    const auto digitRun = [&p, end] {
        const char* const from = p;
        while (p != end && IsDigit(*p)) ++p;
        return p != from;
    };
    if (!digitRun()) return std::unexpected(ConversionError::NotANumber);
    if (p != end && *p == '.') {
        ++p;
        if (!digitRun()) return std::unexpected(ConversionError::NotANumber);
    }
    const char* const mantissaEnd = p;

    std::int64_t exponent = 0;
    if (p != end && *p == 'E') {
        ++p;
        const Sign exponentSign = ReadSign(p, end);
        if (exponentSign == Sign::None) return std::unexpected(ConversionError::NotANumber);
        const bool exponentNegative = exponentSign == Sign::Minus;
        if (p == end || !IsDigit(*p)) return std::unexpected(ConversionError::NotANumber);
        for (; p != end && IsDigit(*p); ++p) exponent = AppendExponentDigit(exponent, *p);
        if (exponentNegative) exponent = -exponent;
    }
    if (p != end) return std::unexpected(ConversionError::NotANumber);

    if (exponent < kDirectExponentLimit && exponent > -kDirectExponentLimit) {
        double value = 0.0;
        if (ReadDecimal(text.data(), end, value).ec == std::errc()) return value;
    }
    DecimalBuilder number(sign == Sign::Minus);
    for (const char* c = mantissa; c != mantissaEnd; ++c) {
        if (*c == '.')
            number.AddPoint();
        else
            number.AddDigit(*c);
    }
    return number.Finish(exponent);
}

std::size_t FormatGeneralTo(char* out, double value) {
    if (!std::isfinite(value)) {
        const std::string_view text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
        return static_cast<std::size_t>(std::copy(text.begin(), text.end(), out) - out);
    }
    if (value == 0.0) {
        *out = '0';
        return 1;
    }
    // Whole numbers below 10^15 are their own 15-digit rounding.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return static_cast<std::size_t>(
            std::to_chars(out, out + kFormatBufferSize, static_cast<std::int64_t>(value)).ptr -
            out);
    char* p = out;
    if (value < 0) *p++ = '-';
    return static_cast<std::size_t>(LayOutDigits(p, RoundToFifteenDigits(value)) - out);
}

std::string FormatGeneral(double value) {
    char buffer[kFormatBufferSize];
    return std::string(buffer, FormatGeneralTo(buffer, value));
}

double RoundHalfEven(double value, int places) {
    // From 2^52 on every double is an integer; and every double is a multiple
    // of 2^-1074, hence of 10^-1074, so no count of places beyond that can
    // change anything.
    constexpr int kAllPlaces = 1074;
    if (!std::isfinite(value) || value == 0.0 || std::fabs(value) >= 0x1p52 || places > kAllPlaces)
        return value;
    if (places < 0) places = 0;
    if (value == std::trunc(value)) return value;

    // The standard library rounds the exact binary value to the given places,
    // ties to even; reading the text back gives the nearest double.
    std::array<char, kAllPlaces + 32> fixed;
    const auto written = std::to_chars(fixed.data(), fixed.data() + fixed.size(), value,
                                       std::chars_format::fixed, places);
    double rounded = 0.0;
    ReadDecimal(fixed.data(), written.ptr, rounded, std::chars_format::fixed);
    return rounded == 0.0 ? 0.0 : rounded;
}

}  // namespace grading
