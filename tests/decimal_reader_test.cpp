// The decimal reader against the standard library's own from_chars, on a
// large corpus of random texts: every digit count up to 800, exponents from
// beyond the largest double to below the smallest, and the exact midpoints
// between neighbouring doubles with texts just either side of them.
#include "grading/decimal_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace grading {
namespace {

constexpr std::size_t kLongestMantissa = 800;

// The seed may be given, to repeat or widen a run: KESTAVO_CORPUS_SEED.
std::uint64_t CorpusSeed() {
    const char* seed = std::getenv("KESTAVO_CORPUS_SEED");
    return seed != nullptr ? std::strtoull(seed, nullptr, 10) : 20261222;
}

// KESTAVO_CORPUS_SCALE multiplies the corpus, for long runs outside make test.
std::size_t CorpusScale() {
    const char* scale = std::getenv("KESTAVO_CORPUS_SCALE");
    return scale != nullptr ? std::strtoull(scale, nullptr, 10) : 1;
}

class TextMaker {
  public:
    explicit TextMaker(std::uint64_t seed) : random_(seed) {}

    // Digits with the point anywhere, or nowhere, and an exponent that puts
    // the number anywhere from 10^-400 to 10^400.
    std::string Random(std::size_t digitCount) {
        std::string text = Sign();
        const std::size_t point = Below(digitCount + 2);
        for (std::size_t i = 0; i < digitCount; ++i) {
            if (i == point) text += '.';
            text += Digit(i == 0 && Below(4) != 0);
        }
        if (point == digitCount) text += '.';
        if (Below(5) != 0) {
            const long target = static_cast<long>(Below(801)) - 400;
            text += Below(2) ? 'e' : 'E';
            text += std::to_string(target - static_cast<long>(std::min(point, digitCount)));
        }
        return text;
    }

    // A random double, by its bits, across the whole range.
    double AnyDouble() {
        double value;
        do value = std::bit_cast<double>(static_cast<std::uint64_t>(random_()));
        while (!std::isfinite(value));
        return value;
    }

    // The exact decimal value halfway between a double and its upper
    // neighbour, and texts a hair below, above and cut short of it.
    std::vector<std::string> AroundMidpoint(double value) {
        value = std::fabs(value);
        const long double above = std::nextafter(value, std::numeric_limits<double>::infinity());
        const long double upper = std::isinf(above) ? static_cast<long double>(value) +
                                                          (value - std::nextafter(value, 0.0))
                                                    : above;
        const long double midpoint = (static_cast<long double>(value) + upper) / 2;
        char buffer[1000];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, midpoint,
                                           std::chars_format::scientific, 780);
        std::string exact(buffer, written.ptr);
        const std::size_t e = exact.find('e');
        std::string mantissa = exact.substr(0, e);
        const std::string exponent = exact.substr(e);
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();

        std::vector<std::string> texts{mantissa + exponent};
        texts.push_back(mantissa + "000000000000000000001" + exponent);
        if (mantissa.size() > 2) {
            std::string below = mantissa;
            std::size_t i = below.size() - 1;
            while (below[i] == '0' || below[i] == '.') --i;
            --below[i];
            texts.push_back(below + "9999999999" + exponent);
            texts.push_back(mantissa.substr(0, 2 + Below(mantissa.size() - 1)) + exponent);
        }
        const std::string sign = Sign();
        for (auto& text : texts) text.insert(0, sign);
        return texts;
    }

    // Spellings the standard gives meanings to, and texts that are no number.
    std::vector<std::string> Oddities() {
        return {"",
                "-",
                ".",
                "-.",
                "e5",
                "1e",
                "1e+",
                "1.e3",
                ".5",
                "5.",
                "-0",
                "0e999999999999",
                "-0.0e-99999",
                "1e400",
                "-1e400",
                "1e-400",
                "-1e-400",
                "inf",
                "-inf",
                "INF",
                "infinity",
                "nan",
                "-nan",
                "nan(123)",
                "+1",
                " 1",
                "0x1p3",
                "1d5",
                "1.5.5",
                "00000000000000000001",
                "1e-324",
                "2e-324",
                "2.4703282292062328e-324",
                "2.4703282292062327e-324",
                "4.9406564584124654e-324",
                "1.7976931348623158e308",
                "1.7976931348623159e308",
                "1797693134862315807937289714053034150799341327100378269361737789804449682927647509"
                "4664901797758720709633028641669288791094655554785194040263065748867150582068190890"
                "2000708383676273854845817711531764475730270069855571366959622842914819860834936475"
                "292719074168444365510704342711559699508093042880177904174497791.9999"};
    }

    std::size_t Below(std::size_t bound) {
        return bound == 0 ? 0 : static_cast<std::size_t>(random_() % bound);
    }

  private:
    std::string Sign() { return Below(3) == 0 ? "-" : ""; }
    char Digit(bool nonZero) {
        return static_cast<char>('0' + (nonZero ? 1 + Below(9) : Below(10)));
    }

    std::mt19937_64 random_;
};

struct Reading {
    std::ptrdiff_t consumed;
    std::errc ec;
    std::uint64_t bits;
};

constexpr double kUntouched = 12345.678;

Reading ByStandardLibrary(const std::string& text, std::chars_format format) {
    double value = kUntouched;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value, format);
    return {read.ptr - text.data(), read.ec, std::bit_cast<std::uint64_t>(value)};
}

Reading ByDecimalReader(const std::string& text, std::chars_format format) {
    double value = kUntouched;
    const auto read = ReadDecimal(text.data(), text.data() + text.size(), value, format);
    return {read.ptr - text.data(), read.ec, std::bit_cast<std::uint64_t>(value)};
}

std::string Kind(std::errc ec) {
    if (ec == std::errc()) return "success";
    if (ec == std::errc::result_out_of_range) return "out of range";
    if (ec == std::errc::invalid_argument) return "invalid";
    return "other";
}

// Same end, same failure kind, the same bits (or, on failure, the value
// left alone) as the standard library.
class DecimalReaderTest : public testing::Test {
  protected:
    void Compare(const std::string& text) {
        for (const auto format : {std::chars_format::general, std::chars_format::fixed,
                                  std::chars_format::scientific}) {
            const Reading expected = ByStandardLibrary(text, format);
            const Reading actual = ByDecimalReader(text, format);
            ++compared_;
            if (expected.ec == std::errc::result_out_of_range) ++outOfRange_;
            if (actual.consumed == expected.consumed && actual.ec == expected.ec &&
                actual.bits == expected.bits)
                continue;
            ADD_FAILURE() << "text \"" << text.substr(0, 200) << (text.size() > 200 ? "..." : "")
                          << "\" (" << text.size() << " characters), format "
                          << static_cast<int>(format) << ": " << Kind(actual.ec) << " after "
                          << actual.consumed << " characters, bits " << std::hex << actual.bits
                          << "; the standard library: " << Kind(expected.ec) << " after "
                          << std::dec << expected.consumed << ", bits " << std::hex
                          << expected.bits;
            if (++failures_ > 20) FAIL() << "too many differences; stopping";
        }
    }

    TextMaker maker_{CorpusSeed()};
    std::size_t compared_ = 0;
    std::size_t outOfRange_ = 0;
    int failures_ = 0;
};

TEST_F(DecimalReaderTest, ReadsEveryLengthAndExponentAsTheStandardLibrary) {
    for (std::size_t round = 0; round < 40 * CorpusScale(); ++round)
        for (std::size_t digits = 1; digits <= kLongestMantissa; ++digits) {
            Compare(maker_.Random(digits));
            if (failures_ > 20) return;
        }
    // Both ends of the range are reached, not only the middle.
    EXPECT_GT(outOfRange_, compared_ / 20);
}

TEST_F(DecimalReaderTest, ReadsTiesAndNearTiesAsTheStandardLibrary) {
    for (std::size_t round = 0; round < 20000 * CorpusScale(); ++round) {
        for (const auto& text : maker_.AroundMidpoint(maker_.AnyDouble())) Compare(text);
        if (failures_ > 20) return;
    }
    // The ends of the range themselves: the largest double, the smallest
    // subnormal and zero, and the powers of two where the spacing changes.
    for (double value :
         {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 0.0,
          std::numeric_limits<double>::min()})
        for (const auto& text : maker_.AroundMidpoint(value)) Compare(text);
    for (int power = -1074; power <= 1023; ++power)
        for (const auto& text : maker_.AroundMidpoint(std::ldexp(1.0, power))) Compare(text);
}

TEST_F(DecimalReaderTest, ReadsOddSpellingsAsTheStandardLibrary) {
    for (const auto& text : maker_.Oddities()) Compare(text);
}

}  // namespace
}  // namespace grading
