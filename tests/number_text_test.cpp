/*
 * Pins down how numbers and text turn into each other for grading. ParseLeadingNumber reads what a
 * person typed: it drops blanks, takes the longest leading number and gives 0 where there is none,
 * while ParseNumberText accepts just a strict written form and refuses the rest. FormatGeneral
 * writes a double with 15 significant digits, and RoundHalfEven rounds the exact binary value to a
 * number of decimals. Tables of cases drive these four, and comparisons are exact, down to the
 * sign of zero where a parsed or rounded number is checked.
 */
#include "grading/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace grading {
namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
const Converted<double> kOutOfRange = std::unexpected(ConversionError::OutOfRange);
const Converted<double> kNotANumber = std::unexpected(ConversionError::NotANumber);

// The sign bit is spelled out because FormatGeneral writes -0.0 as "0", which would make a failed
// sign check look like two equal values.
std::string Describe(const Converted<double>& value) {
    if (!value) return value.error() == ConversionError::OutOfRange ? "OutOfRange" : "NotANumber";
    return FormatGeneral(*value) + (std::signbit(*value) ? " (sign bit)" : "");
}

// Same value, same failure kind, and for zeros the same sign.
void ExpectSame(const Converted<double>& actual, const Converted<double>& expected,
                const std::string& text) {
    ASSERT_EQ(actual.has_value(), expected.has_value())
        << "text \"" << text << "\" gave " << Describe(actual) << ", expected "
        << Describe(expected);
    if (!expected) {
        EXPECT_EQ(actual.error(), expected.error()) << text;
        return;
    }
    EXPECT_EQ(*actual, *expected) << "text \"" << text << "\"";
    // -0.0 == 0.0 holds, so the line above cannot tell a text such as "-1e-400", which must give
    // -0.0, from one that gives 0.
    EXPECT_EQ(std::signbit(*actual), std::signbit(*expected)) << "text \"" << text << "\"";
}

struct TextCase {
    std::string text;
    Converted<double> expected;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
    // Some texts run to 100,000 characters, so a case prints the first 60 and marks the cut.
    return out << '"' << c.text.substr(0, 60) << (c.text.size() > 60 ? "...\"" : "\"") << " -> "
               << Describe(c.expected);
}

std::string Repeat(char c, std::size_t count) {
    return std::string(count, c);
}

// ---------------------------------------------------------------------------
// ParseLeadingNumber

class ParseLeadingNumberTest : public testing::TestWithParam<TextCase> {};

TEST_P(ParseLeadingNumberTest, ReadsTheLeadingNumber) {
    ExpectSame(ParseLeadingNumber(GetParam().text), GetParam().expected, GetParam().text);
}

// Blanks go first, so "1 e 5" becomes "1e5" and reads 100000. An exponent without digits is left
// out with the rest: "1e+-5" reads 1. Zeros and exponent must be weighed together: "0.", 1000
// zeros and "1e1001" make exactly 1, though the exponent alone is out of range. 9007199254740993
// is 2^53 + 1, halfway between two doubles, and goes to the even one below; a 1 after two thousand
// zeros tips it upwards. Several texts come both with and without a blank because the blank sends
// them to the digit-by-digit reader, and both ways must agree.
INSTANTIATE_TEST_SUITE_P(
    Typed, ParseLeadingNumberTest,
    testing::Values(
        // Blanks anywhere are removed first.
        TextCase{"  12 3abc", 123}, TextCase{"1 2", 12}, TextCase{"- 5", -5},
        TextCase{"\t\n 4\t2", 42}, TextCase{"1 e 5", 1e5}, TextCase{"1e\n5", 1e5},
        TextCase{"1e 0 5", 1e5}, TextCase{"1 . 5", 1.5}, TextCase{"+ 8", 8},
        // The longest leading number, the rest ignored.
        TextCase{"1,5", 1}, TextCase{"12.5.3", 12.5}, TextCase{"90 %", 90}, TextCase{".5", 0.5},
        TextCase{"5.", 5}, TextCase{"+8", 8}, TextCase{"-7.25", -7.25}, TextCase{"007", 7},
        TextCase{"-0", -0.0}, TextCase{"2.5E2", 250}, TextCase{"25e1", 250}, TextCase{"1d3", 1000},
        TextCase{"1D-2", 0.01}, TextCase{"5.e3", 5000}, TextCase{".5e1", 5}, TextCase{"1e", 1},
        TextCase{"1e+", 1}, TextCase{"1e-x", 1}, TextCase{"1ex5", 1}, TextCase{"1e5e3", 1e5},
        TextCase{"1e+-5", 1}, TextCase{"66.6666666666667", 66.6666666666667},
        TextCase{std::string("4\0 2", 4), 4},
        // No leading number reads 0.
        TextCase{"", 0}, TextCase{"   ", 0}, TextCase{"abc", 0}, TextCase{"$5", 0},
        TextCase{".", 0}, TextCase{"-", 0}, TextCase{"+-5", 0}, TextCase{"-+5", 0},
        TextCase{".e5", 0}, TextCase{"e5", 0}, TextCase{"- .", 0},
        // No radix prefixes, and nothing outside ASCII counts.
        TextCase{"&H10", 0}, TextCase{"&O7", 0},
        TextCase{"\xC2\xA0"
                 "5",
                 0},
        TextCase{"5\xC2\xB0", 5}, TextCase{"\xEF\xBC\x95", 0},
        TextCase{"\xE2\x88\x92"
                 "5",
                 0},
        TextCase{"\xff\xfe"
                 "1",
                 0},
        TextCase{"1\xff"
                 "2",
                 1},
        // The edges of the double range.
        TextCase{"1e400", kOutOfRange}, TextCase{"-1e400", kOutOfRange}, TextCase{"1e-400", 0},
        TextCase{"-1e-400", -0.0}, TextCase{"1.7976931348623157e308", kMax},
        TextCase{"1.7976931348623158e308", kMax}, TextCase{"1.7976931348623159e308", kOutOfRange},
        TextCase{"4.9e-324", kTiny}, TextCase{"2e-324", 0}, TextCase{"3e-324", kTiny},
        TextCase{"1 e400", kOutOfRange}, TextCase{"1d400", kOutOfRange}, TextCase{"1d-400", 0},
        // Exponents of any length do not overflow a counter.
        TextCase{"1e99999999999999999999", kOutOfRange},
        TextCase{"-1e99999999999999999999", kOutOfRange}, TextCase{"0e99999999999999999999", 0},
        TextCase{"1e-99999999999999999999", 0}, TextCase{"-1e-99999999999999999999", -0.0},
        TextCase{"1e0000000000000000000000005", 1e5},
        TextCase{"1e" + Repeat('9', 100000), kOutOfRange},
        // Long mantissas are read exactly.
        TextCase{"1234567890123456789012345678901234567890", 1.2345678901234568e39},
        TextCase{"0." + Repeat('0', 1000) + "1e1001", 1},
        TextCase{"0. " + Repeat('0', 1000) + "1e1001", 1},
        TextCase{"1" + Repeat('0', 400), kOutOfRange}, TextCase{"1" + Repeat('0', 300), 1e300},
        TextCase{"0." + Repeat('0', 400) + "1", 0},
        TextCase{"9007199254740993", 9007199254740992.0},
        // Just above the tie, beyond the digits kept: only a sticky digit saves it.
        TextCase{"9007199254740993." + Repeat('0', 2000) + "1", 9007199254740994.0},
        TextCase{"9007199254740993 ." + Repeat('0', 2000) + "1", 9007199254740994.0},
        TextCase{"0.1000000000000000055511151231257827021181583404541015625", 0.1}));

// Midpoints between two neighbouring doubles, read by the digit-by-digit
// reader (a leading blank sends a text there). A text a hair above one must
// round up, a text on it to the even neighbour; only keeping every digit of
// the midpoint tells them apart: 1 + 2^-53 has 55 significant digits,
// 2^-1022 + 2^-1075 has 768, within the 800 the reader keeps.
constexpr char kMidpointAboveOne[] = "1.00000000000000011102230246251565404236316680908203125";
// Written without an exponent so that a case can add digits at the end before it appends "e-308".
// The integer digit and point stand in a piece of their own, and skipping two characters leaves
// the bare decimals for the case without an exponent.
constexpr char kMidpointAboveSmallestNormal[] =
    "2."
    "2250738585072016301230556379556761525036124145730180130832287240495866476067594461920367"
    "9411688695321398552054903200090343478188441232557218436756334761702051817599892294139362"
    "9966742598285899994830148971433555578567693279306015978183162142425067962460785295885199"
    "2724935776883207324924799248168692322471659649343292587839501022509739575795105716007383"
    "4364573849432419299709217920738991976169431413149717326525502008499797367678374315520581"
    "8804439163810572367791175177756227497413804253387084478193655533073867420834526162513029"
    "4620227301090548200676540202015471120020281397001415752591234401773622442737124681517501"
    "8974555997865323425588621961151633592416795802960447706494647018477736093430045142168360"
    "701364747951396213837722826145437693412532098591327667236328125";

class ReadsMidpointsExactly : public testing::TestWithParam<TextCase> {};

TEST_P(ReadsMidpointsExactly, AndJustAboveThem) {
    ExpectSame(ParseLeadingNumber(GetParam().text), GetParam().expected, GetParam().text);
}

// This is 1 + 2^-52. The midpoint lies at 1 + 2^-53, and the tie goes down to 1.0, whose last
// significand bit is 0.
const double kAboveOne = std::nextafter(1.0, 2.0);
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
const double kAboveSmallestNormal = std::nextafter(kSmallestNormal, 1.0);

// Each midpoint appears as it is, giving the even neighbour, and with a further digit, giving the
// upper one. The last case writes the same number as the one before it without an exponent:
// 2.225e-308 has 307 zeros after the point. Those zeros and the 769 digits make 1076 places, so
// leading zeros must not use up the 800 digits that are kept.
INSTANTIATE_TEST_SUITE_P(
    Midpoints, ReadsMidpointsExactly,
    testing::Values(
        TextCase{std::string(" ") + kMidpointAboveOne, 1.0},
        TextCase{std::string(" ") + kMidpointAboveOne + "1", kAboveOne},
        TextCase{std::string(" ") + kMidpointAboveOne + "0000000001", kAboveOne},
        TextCase{std::string(" ") + kMidpointAboveSmallestNormal + "e-308", kSmallestNormal},
        TextCase{std::string(" ") + kMidpointAboveSmallestNormal + "1e-308", kAboveSmallestNormal},
        TextCase{std::string(" 0.") + std::string(307, '0') + "2" +
                     (kMidpointAboveSmallestNormal + 2) + "1",
                 kAboveSmallestNormal}));

// ParseLeadingNumber gives 0 both for "0" and for "absent"; this function is what tells the two
// apart, so its answers must follow the same reading rules.
TEST(StartsWithNumber, WhereTheReaderFindsOne) {
    // Range plays no part: "1e400" starts with a number even though its value fits no double.
    for (const char* text : {"0", "-0", " 5", "- 5", "+.5", ". 5", "7,5", "90 %", "1e400", "\t\n3"})
        EXPECT_TRUE(StartsWithNumber(text)) << text;
    // "e5" and "- ." hold characters of a number but no mantissa digit, and a no-break space is
    // not a blank to be removed.
    for (const char* text :
         {"", "   ", "absent", "ABS", "-", "n/a", "#DIV/0!", ".", "- .", "+-5", "e5", "$5",
          "\xC2\xA0"
          "5"})
        EXPECT_FALSE(StartsWithNumber(text)) << text;
}

// ---------------------------------------------------------------------------
// ParseNumberText

class ParseNumberTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ParseNumberTextTest, ReadsOnlyWrittenForms) {
    ExpectSame(ParseNumberText(GetParam().text), GetParam().expected, GetParam().text);
}

// The exponent needs a capital E and a sign, so "1E+15" is read while "1e+5" and "1E5" are
// refused. Out of range is a failure of its own, apart from NotANumber: 1.79769313486232E+308, the
// 15-digit text of the largest double, lies above that double and is refused as OutOfRange,
// whereas the same text ending in 231 fits. Underflow is no failure and gives a zero with the sign
// of the text. The 500 zeros with "E-500" make 1, so neither part may be judged alone.
INSTANTIATE_TEST_SUITE_P(
    Written, ParseNumberTextTest,
    testing::Values(
        TextCase{"4.00", 4}, TextCase{"3.70", 3.7}, TextCase{"2.70", 2.7}, TextCase{"1.00", 1},
        TextCase{"0.00", 0}, TextCase{"66.6666666666667", 66.6666666666667}, TextCase{"-0.5", -0.5},
        TextCase{"1E+15", 1e15}, TextCase{"1E-05", 1e-5}, TextCase{"1.5E-07", 1.5e-7},
        TextCase{"-1.23456789012346E+15", -1.23456789012346e15}, TextCase{"0", 0},
        TextCase{"-0", -0.0}, TextCase{"007", 7},
        // Range.
        TextCase{"1.79769313486232E+308", kOutOfRange},
        TextCase{"1.79769313486231E+308", 1.79769313486231e308}, TextCase{"1E+400", kOutOfRange},
        TextCase{"1E-400", 0}, TextCase{"-1E-400", -0.0}, TextCase{"4.94065645841247E-324", kTiny},
        TextCase{"1E+99999999999999999999", kOutOfRange}, TextCase{"0E+99999999999999999999", 0},
        TextCase{"1E-99999999999999999999", 0}, TextCase{"1" + Repeat('0', 500) + "E-500", 1},
        // Anything FormatGeneral never writes is refused.
        TextCase{"", kNotANumber}, TextCase{"abc", kNotANumber}, TextCase{" 1", kNotANumber},
        TextCase{"1 ", kNotANumber}, TextCase{"+1", kNotANumber}, TextCase{"1e+5", kNotANumber},
        TextCase{"1E5", kNotANumber}, TextCase{"1D+5", kNotANumber}, TextCase{"1,5", kNotANumber},
        TextCase{".5", kNotANumber}, TextCase{"5.", kNotANumber}, TextCase{"1.2.3", kNotANumber},
        TextCase{"-", kNotANumber}, TextCase{"--1", kNotANumber}, TextCase{"E+5", kNotANumber},
        TextCase{"1E+", kNotANumber}, TextCase{"1E+5x", kNotANumber},
        TextCase{"1E+5.0", kNotANumber}, TextCase{"\xEF\xBC\x91", kNotANumber},
        TextCase{std::string("1\0", 2), kNotANumber}, TextCase{"inf", kNotANumber},
        TextCase{"nan", kNotANumber}, TextCase{"0x10", kNotANumber},
        TextCase{"1 000", kNotANumber}));

// A percentage takes this path: the 15-digit text of the quotient is read back before it is
// multiplied by 100, so the product starts from the rounded quotient.
TEST(ParseNumberText, ReadsBackTheQuotientOfTwoThirds) {
    const Converted<double> quotient = ParseNumberText("0.666666666666667");
    ASSERT_TRUE(quotient);
    EXPECT_EQ(FormatGeneral(*quotient * 100.0), "66.6666666666667");
}

// ---------------------------------------------------------------------------
// FormatGeneral

struct FormatCase {
    double value;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
    // Hexfloat shows the exact value; the stream's default six digits would make 999999999999999.4
    // and 999999999999999.6 look the same.
    return out << std::hexfloat << c.value << " -> \"" << c.expected << '"';
}

class FormatGeneralTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatGeneralTest, WritesFifteenDigits) {
    EXPECT_EQ(FormatGeneral(GetParam().value), GetParam().expected);
}

// Plain form holds from 0.0001 up to 15 integer digits; outside that an exponent of at least two
// digits follows, as in "1E-05". Rounding comes before that choice: 999999999999999.6 rounds to
// 10^15 and is written "1E+15", while 999999999999999.4 stays plain. 0.57 * 100 lies slightly
// below 57 in binary and 15 digits bring it back to "57". Both zeros are written "0", so the sign
// of -0.0 is lost in the text.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatGeneralTest,
    testing::Values(FormatCase{2.0 / 3.0, "0.666666666666667"}, FormatCase{0.57 * 100, "57"},
                    FormatCase{0.1 + 0.2, "0.3"}, FormatCase{34.8 / 40 * 100, "87"},
                    FormatCase{90, "90"}, FormatCase{85.5, "85.5"}, FormatCase{-0.5, "-0.5"},
                    FormatCase{0.0, "0"}, FormatCase{-0.0, "0"}, FormatCase{100, "100"},
                    FormatCase{0.5, "0.5"}, FormatCase{999999999999999.4, "999999999999999"},
                    FormatCase{999999999999999.6, "1E+15"},
                    FormatCase{-1234567890123456.0, "-1.23456789012346E+15"},
                    FormatCase{1234567890123456.0, "1.23456789012346E+15"},
                    FormatCase{1e15, "1E+15"}, FormatCase{123456789012345.0, "123456789012345"},
                    FormatCase{1e14, "100000000000000"}, FormatCase{kMax, "1.79769313486232E+308"},
                    FormatCase{-kMax, "-1.79769313486232E+308"}, FormatCase{1e100, "1E+100"},
                    FormatCase{1.5e300, "1.5E+300"},
                    // Small magnitudes.
                    FormatCase{0.0001, "0.0001"}, FormatCase{0.00012345, "0.00012345"},
                    FormatCase{0.00001, "1E-05"}, FormatCase{1.5e-7, "1.5E-07"},
                    FormatCase{-2.5e-5, "-2.5E-05"}, FormatCase{1e-100, "1E-100"},
                    FormatCase{kTiny, "4.94065645841247E-324"},
                    FormatCase{9.99999999999999e-5, "9.99999999999999E-05"},
                    // The form is chosen on the rounded value: this rounds up to 10^-4.
                    FormatCase{0.000099999999999999999, "0.0001"},
                    // Exact ties at the 15th digit go to the even digit.
                    FormatCase{100000000000000.5, "100000000000000"},
                    FormatCase{100000000000001.5, "100000000000002"},
                    FormatCase{-100000000000002.5, "-100000000000002"},
                    FormatCase{66.6666666666667, "66.6666666666667"},
                    FormatCase{14.285714285714286, "14.2857142857143"}));

// ---------------------------------------------------------------------------
// RoundHalfEven

struct RoundCase {
    double value;
    // Decimals to keep; a count below 0 is expected to act like 0, so 1.5 to -3 places gives 2.
    int places;
    double expected;
};

std::ostream& operator<<(std::ostream& out, const RoundCase& c) {
    return out << std::hexfloat << c.value << " to " << std::dec << c.places << " places";
}

class RoundHalfEvenTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, RoundsTheExactValue) {
    const double rounded = RoundHalfEven(GetParam().value, GetParam().places);
    EXPECT_EQ(rounded, GetParam().expected);
    // Zero results have a rule of their own: -0.001 rounds to +0.0, while -0.0 is already rounded
    // and keeps its sign.
    EXPECT_EQ(std::signbit(rounded), std::signbit(GetParam().expected));
}

// Halves are judged on the stored binary value. 0.125 is exact and goes to 0.12, but 2.675 is
// stored slightly below its decimal text and gives 2.67 with no tie at all. kMax to 2 places must
// come back unchanged, which a plain multiplication by 100 would turn into infinity. For kTiny,
// about 4.94e-324, 323 places give zero because half of the last place is 5e-324, just above it;
// 1074 places keep it whole. 0.1 + 0.2 becomes 0.3 at 16 places and shows its excess at 17.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundHalfEvenTest,
    testing::Values(RoundCase{66.6666666666667, 2, 66.67}, RoundCase{33.3333333333333, 2, 33.33},
                    RoundCase{14.2857142857143, 2, 14.29}, RoundCase{59.999, 2, 60},
                    RoundCase{96.996, 2, 97},
                    // Exact halves go to the even digit.
                    RoundCase{0.125, 2, 0.12}, RoundCase{0.375, 2, 0.38}, RoundCase{0.625, 2, 0.62},
                    RoundCase{0.875, 2, 0.88}, RoundCase{-0.125, 2, -0.12}, RoundCase{2.5, 0, 2},
                    RoundCase{3.5, 0, 4}, RoundCase{-2.5, 0, -2},
                    RoundCase{4503599627370495.5, 0, 4503599627370496.0},
                    // A text half that is a hair off goes to the nearer neighbour.
                    RoundCase{2.675, 2, 2.67}, RoundCase{12.135, 2, 12.13}, RoundCase{1.005, 2, 1},
                    // Already a multiple: unchanged.
                    RoundCase{12.5, 2, 12.5}, RoundCase{57, 2, 57}, RoundCase{66.67, 2, 66.67},
                    RoundCase{1e300, 2, 1e300}, RoundCase{-1e300, 0, -1e300},
                    RoundCase{0x1p52, 0, 0x1p52}, RoundCase{0x1p52 + 1, 0, 0x1p52 + 1},
                    RoundCase{kMax, 2, kMax},
                    // Negative values rounding to zero give zero.
                    RoundCase{-0.001, 2, 0.0}, RoundCase{-0.0, 2, -0.0}, RoundCase{0.0, 2, 0.0},
                    // Any count of places.
                    RoundCase{1.5, 400, 1.5}, RoundCase{0.1, 1074, 0.1}, RoundCase{0.1, 1075, 0.1},
                    RoundCase{2.5, std::numeric_limits<int>::max(), 2.5}, RoundCase{kTiny, 2, 0.0},
                    RoundCase{kTiny, 1074, kTiny}, RoundCase{kTiny, 1073, kTiny},
                    RoundCase{kTiny, 323, 0.0}, RoundCase{1.5, -3, 2},
                    RoundCase{0.1 + 0.2, 16, 0.3}, RoundCase{0.1 + 0.2, 17, 0.30000000000000004}));

}  // namespace
}  // namespace grading
