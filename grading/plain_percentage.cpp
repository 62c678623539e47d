#include "grading/plain_percentage.h"

#include <bit>
#include <charconv>

namespace grading {
namespace {

constexpr std::uint64_t kPowersOfTen[] = {
    1u,
    10u,
    100u,
    1'000u,
    10'000u,
    100'000u,
    1'000'000u,
    10'000'000u,
    100'000'000u,
    1'000'000'000u,
    10'000'000'000u,
    100'000'000'000u,
    1'000'000'000'000u,
    10'000'000'000'000u,
    100'000'000'000'000u,
    1'000'000'000'000'000u,
    10'000'000'000'000'000u,
    100'000'000'000'000'000u,
    1'000'000'000'000'000'000u,
    10'000'000'000'000'000'000u,
};
// Exact as doubles, each of them.
constexpr double kDoublePowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::size_t kMostDigits = 19;  // no overflow in 64 bits
constexpr std::uint64_t kLargestExact = std::uint64_t(1) << 53;
constexpr std::uint64_t kFifteenDigits = 1'000'000'000'000'000u;  // 10^15
// The quotients taken: their 15 digits and the percentage's need no more
// than 10^19 as a factor, and the percentage stays below 10^8.
constexpr double kLowestQuotient = 1e-4;
constexpr double kQuotientLimit = 1e6;

// digits × 10^-scale, exactly.
struct Scaled {
    std::uint64_t digits;
    int scale;
};

// Digits with at most one point, nothing else, as an exact decimal that a
// double holds exactly in its digits.
std::optional<Scaled> ReadPlainDecimal(std::string_view text) {
    if (text.empty() || text.size() > kMostDigits + 1) return std::nullopt;
    std::uint64_t digits = 0;
    int scale = 0;
    std::size_t count = 0;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + std::uint64_t(c - '0');
            ++count;
            scale += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0 || count > kMostDigits || digits > kLargestExact) return std::nullopt;
    return Scaled{digits, scale};
}

// The nearest double, as every correctly rounded reader gives it: both
// operands are exact doubles, so one division rounds once.
double NearestDouble(Scaled number) {
    const auto digits = static_cast<double>(number.digits);
    return number.scale == 0 ? digits : digits / kDoublePowersOfTen[number.scale];
}

// How the part cut off compares with half a unit of what is kept.
enum class Cut { Below, Half, Above };

struct Divided {
    std::uint64_t whole;
    Cut cut;
};

// mantissa × factor / 2^shift, for a shift from 1 to 127 and a whole part
// that fits 64 bits.
Divided MultiplyShift(std::uint64_t mantissa, std::uint64_t factor, int shift) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Wide;
    const Wide product = Wide(mantissa) * factor;
    const Wide rest = product & ((Wide(1) << shift) - 1);
    const Wide half = Wide(1) << (shift - 1);
    return {std::uint64_t(product >> shift), rest < half   ? Cut::Below
                                             : rest > half ? Cut::Above
                                                           : Cut::Half};
#else
    // The product in two words, from 32-bit pieces.
    const std::uint64_t a = mantissa >> 32, b = mantissa & 0xFFFFFFFFu;
    const std::uint64_t c = factor >> 32, d = factor & 0xFFFFFFFFu;
    const std::uint64_t bd = b * d, ad = a * d, bc = b * c, ac = a * c;
    const std::uint64_t middle = (bd >> 32) + (ad & 0xFFFFFFFFu) + (bc & 0xFFFFFFFFu);
    const std::uint64_t low = (middle << 32) | (bd & 0xFFFFFFFFu);
    const std::uint64_t high = ac + (ad >> 32) + (bc >> 32) + (middle >> 32);
    std::uint64_t whole, restHigh, restLow, halfHigh, halfLow;
    if (shift < 64) {
        whole = (low >> shift) | (shift == 0 ? 0 : high << (64 - shift));
        restHigh = 0;
        restLow = low & ((std::uint64_t(1) << shift) - 1);
        halfHigh = 0;
        halfLow = std::uint64_t(1) << (shift - 1);
    } else {
        whole = shift == 64 ? high : high >> (shift - 64);
        restHigh = shift == 64 ? 0 : high & ((std::uint64_t(1) << (shift - 64)) - 1);
        restLow = low;
        halfHigh = shift == 64 ? 0 : std::uint64_t(1) << (shift - 65);
        halfLow = shift == 64 ? std::uint64_t(1) << 63 : 0;
    }
    const bool below = restHigh < halfHigh || (restHigh == halfHigh && restLow < halfLow);
    const bool above = restHigh > halfHigh || (restHigh == halfHigh && restLow > halfLow);
    return {whole, below ? Cut::Below : above ? Cut::Above : Cut::Half};
#endif
}

// The exact binary value of a quotient rounded to 15 significant digits, to
// nearest: the digits (10^14 to 10^15, a carry included) and their scale.
// None on an exact tie, where the engine's own rule decides.
std::optional<Scaled> FifteenDigitsOf(double quotient) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(quotient);
    const std::uint64_t mantissa = (bits & (kLargestExact / 2 - 1)) | kLargestExact / 2;
    const int binary = int(bits >> 52) - 1023;  // 2^binary <= quotient < 2^(binary + 1)
    const int shift = 52 - binary;              // quotient = mantissa / 2^shift
    // floor(binary × log10 2), which is the decimal exponent or one less.
    const int decimal = (binary * 78913) >> 18;
    int scale = 14 - decimal;
    Divided kept = MultiplyShift(mantissa, kPowersOfTen[scale], shift);
    if (kept.whole >= kFifteenDigits) {
        --scale;
        kept = MultiplyShift(mantissa, kPowersOfTen[scale], shift);
    }
    if (kept.cut == Cut::Half) return std::nullopt;
    return Scaled{kept.whole + (kept.cut == Cut::Above), scale};
}

// digits / unit and its remainder, for digits below 2^53: a division of
// doubles, whose quotient is off by at most one, set right by the remainder;
// faster than a division of 64-bit integers on many processors.
Divided DivideExactly(std::uint64_t digits, std::uint64_t unit) {
    auto whole =
        static_cast<std::uint64_t>(static_cast<double>(digits) / static_cast<double>(unit));
    auto rest = static_cast<std::int64_t>(digits - whole * unit);
    if (rest < 0) {
        --whole;
        rest += static_cast<std::int64_t>(unit);
    } else if (rest >= static_cast<std::int64_t>(unit)) {
        ++whole;
        rest -= static_cast<std::int64_t>(unit);
    }
    const auto half = static_cast<std::int64_t>(unit / 2);
    return {whole, rest < half ? Cut::Below : rest > half ? Cut::Above : Cut::Half};
}

// The percentage in hundredths, rounded half to even; none on a tie, where
// only the percentage's binary value can decide. The percentage holds at
// least 6 decimals, so the hundredths come from cutting its digits.
std::optional<std::uint64_t> HundredthsOf(Scaled percentage) {
    const Divided cut = DivideExactly(percentage.digits, kPowersOfTen[percentage.scale - 2]);
    if (cut.cut == Cut::Half) return std::nullopt;
    return cut.whole + (cut.cut == Cut::Above);
}

// "66.67 %", "86.5 %", "0 %": the two places without their trailing zeros.
std::uint8_t WriteDisplay(char* out, std::uint64_t hundredths) {
    char* p = std::to_chars(out, out + kPlainDisplaySize, hundredths / 100).ptr;
    const unsigned places = unsigned(hundredths % 100);
    if (places != 0) {
        *p++ = '.';
        *p++ = char('0' + places / 10);
        if (places % 10 != 0) *p++ = char('0' + places % 10);
    }
    *p++ = ' ';
    *p++ = '%';
    return std::uint8_t(p - out);
}

}  // namespace

std::optional<PlainPercentage> PlainPercentageOf(std::string_view markText,
                                                 std::string_view fullMarkText) {
    const std::optional<Scaled> full = ReadPlainDecimal(fullMarkText);
    if (!full || full->digits == 0) return std::nullopt;
    const std::optional<Scaled> mark = ReadPlainDecimal(markText);
    if (!mark) return std::nullopt;

    PlainPercentage found;
    found.mark = NearestDouble(*mark);
    found.fullMark = NearestDouble(*full);
    std::uint64_t hundredths = 0;
    if (mark->digits != 0) {
        // The engine's quotient, the one double step it takes before its
        // 15-digit text.
        const double quotient = found.mark / found.fullMark;
        if (!(quotient >= kLowestQuotient && quotient < kQuotientLimit)) return std::nullopt;
        const std::optional<Scaled> fifteen = FifteenDigitsOf(quotient);
        if (!fifteen) return std::nullopt;
        // Times 100, the same 15 digits: the product's double errors stay
        // well within half a unit of the 15th digit.
        const Scaled percentage{fifteen->digits, fifteen->scale - 2};
        const std::optional<std::uint64_t> rounded = HundredthsOf(percentage);
        if (!rounded) return std::nullopt;
        hundredths = *rounded;
        found.percentage = NearestDouble(percentage);
        found.shown = static_cast<double>(hundredths) / 100.0;
    }
    found.displaySize = WriteDisplay(found.display, hundredths);
    return found;
}

}  // namespace grading
