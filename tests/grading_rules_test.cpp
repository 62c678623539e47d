/*
 * Checks grading end to end: typed texts for a mark, a full mark and the grade thresholds go
 * through EvaluateGrading, and the percentage, grade and failure reason that come back are
 * compared with tables of expected results. Requests start from the default thresholds with at
 * most one row changed, so a case shows just what sets it apart. The first table compares the
 * texts, the second the numbers and positions behind them. Two points run through both: the
 * percentage is shown with two decimals but graded at 15 digits, and a request may have a
 * percentage and still no grade.
 */
#include "grading/grading.h"
#include "tests/usual_scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace grading {
namespace {

using kestavo::testing::kDefaultMarks;
using kestavo::testing::kThresholdBoxes;

GradingInput Request(std::string mark, std::string fullMark) {
    GradingInput input{std::move(mark), std::move(fullMark), {}};
    // The braces above leave the threshold texts empty, and an empty threshold reads 0, so without
    // this loop row 0 would take 50 of 100 as an A+ instead of letting it fail.
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        input.thresholdTexts[row] = kDefaultMarks[row];
    return input;
}

// Works on its own copy of the input and returns it, so it can wrap a Request inside a table
// entry. The row must be below kPassingGradeCount; the failing grade has no threshold to replace.
GradingInput WithThreshold(GradingInput input, std::size_t row, std::string text) {
    input.thresholdTexts[row] = std::move(text);
    return input;
}

// The two optionals are separate because they can differ: with 1e400 as the A+ threshold, 50 of
// 100 still shows "50 %" but has no grade. Both are empty when no percentage can be computed.
struct GradingCase {
    std::string name;
    GradingInput input;
    std::optional<std::string> percentage;
    std::optional<GradeResult> grade;
};

std::ostream& operator<<(std::ostream& out, const GradingCase& c) {
    return out << c.name;
}

// The four texts share one type, so a swapped pair still compiles; they must follow the member
// order of GradeResult, which the braces fill in turn.
GradeResult Graded(std::string letter, std::string cgpa, std::string comment, std::string klass) {
    return {std::move(letter), std::move(cgpa), std::move(comment), std::move(klass)};
}

const GradeResult kF = Graded("F", "0.00", "Fail", "No Class");

class EvaluateGradingTest : public testing::TestWithParam<GradingCase> {};

TEST_P(EvaluateGradingTest, GivesTheShownTexts) {
    const GradingCase& c = GetParam();
    const GradingOutcome outcome = EvaluateGrading(c.input);
    EXPECT_EQ(outcome.percentageDisplay, c.percentage);
    // Fatal, because the lines below dereference both grades: a mismatch here would otherwise read
    // an empty optional.
    ASSERT_EQ(outcome.grade.has_value(), c.grade.has_value());
    if (!c.grade) return;
    EXPECT_EQ(outcome.grade->gradeLetter, c.grade->gradeLetter);
    EXPECT_EQ(outcome.grade->cgpaText, c.grade->cgpaText);
    EXPECT_EQ(outcome.grade->comment, c.grade->comment);
    EXPECT_EQ(outcome.grade->classText, c.grade->classText);
}

constexpr std::size_t kAplus = 0, kA = 1, kCplus = 6, kCminus = 8, kD = 10;

// Near a threshold, 96.996 of 100 is shown as "97 %" but graded as 96.996, so it stays an A. Exact
// halves round to even: 1 of 800 is 0.125 and shows 0.12, 3 of 800 is 0.375 and shows 0.38. Range
// is tested at each step: 1e300 over 1e-300 overflows in the division, 1e307 over 1 in the
// multiplication by 100. Thresholds are read from the top as the cascade reaches them, so 1e400 in
// the D row does no harm to a 97 that A+ has already taken.
INSTANTIATE_TEST_SUITE_P(
    Requests, EvaluateGradingTest,
    testing::Values(
        GradingCase{"Exactly97", Request("97", "100"), "97 %",
                    Graded("A+", "4.00", "Excellent", "First Class")},
        GradingCase{"JustBelowAplus", Request("96.99", "100"), "96.99 %",
                    Graded("A", "4.00", "Excellent", "First Class")},
        GradingCase{"ShownRoundedGradedExact", Request("96.996", "100"), "97 %",
                    Graded("A", "4.00", "Excellent", "First Class")},
        GradingCase{"ShowsSixtyButFails", Request("59.999", "100"), "60 %", kF},
        GradingCase{"TwoOfThree", Request("2", "3"), "66.67 %",
                    Graded("D+", "1.30", "Passing", "No Class")},
        GradingCase{"QuotientThroughText", Request("34.8", "40"), "87 %",
                    Graded("A-", "3.70", "Very Good", "First Class")},
        GradingCase{"Full", Request("100", "100"), "100 %",
                    Graded("A+", "4.00", "Excellent", "First Class")},
        GradingCase{"AboveFull", Request("150", "100"), "150 %",
                    Graded("A+", "4.00", "Excellent", "First Class")},
        GradingCase{"LowestPass", Request("60", "100"), "60 %",
                    Graded("D", "1.00", "Passing", "No Class")},
        GradingCase{"SecondClass", Request("77", "100"), "77 %",
                    Graded("B-", "2.70", "Good", "Second Class")},
        GradingCase{"FirstClassBound", Request("80", "100"), "80 %",
                    Graded("B", "3.00", "Good", "First Class")},
        GradingCase{"ThirdClassBound", Request("70", "100"), "70 %",
                    Graded("C", "2.00", "Fair", "Third Class")},
        GradingCase{"CPlusThird", Request("73", "100"), "73 %",
                    Graded("C+", "2.30", "Fair", "Third Class")},
        GradingCase{"CMinusNoClass", Request("67", "100"), "67 %",
                    Graded("C-", "1.70", "Fair", "No Class")},
        GradingCase{"BPlus", Request("83", "100"), "83 %",
                    Graded("B+", "3.30", "Good", "First Class")},
        GradingCase{"NegativeMark", Request("-5", "100"), "-5 %", kF},
        GradingCase{"NegativeFullMark", Request("50", "-100"), "-50 %", kF},
        GradingCase{"BlankMark", Request("", "100"), "0 %", kF},
        GradingCase{"TextMark", Request("abc", "100"), "0 %", kF},
        GradingCase{"TypedWithBlanksAndUnits", Request(" 8 5 marks", "1 00 total"), "85 %",
                    Graded("B+", "3.30", "Good", "First Class")},
        GradingCase{"HalfToEvenDown", Request("1", "800"), "0.12 %", kF},
        GradingCase{"HalfToEvenUp", Request("3", "800"), "0.38 %", kF},
        GradingCase{"TinyNegativeShowsZero", Request("-1", "100000"), "0 %", kF},
        GradingCase{"FiftySevenExact", Request("57", "100"), "57 %", kF},
        GradingCase{"BlankThresholdTakesAll", WithThreshold(Request("50", "100"), kA, ""), "50 %",
                    Graded("A", "4.00", "Excellent", "First Class")},
        GradingCase{"TextThresholdReadsZero", WithThreshold(Request("0", "100"), kD, "x"), "0 %",
                    Graded("D", "1.00", "Passing", "No Class")},
        GradingCase{"LowAplusTakesAbove", WithThreshold(Request("55", "100"), kAplus, "50"), "55 %",
                    Graded("A+", "4.00", "Excellent", "First Class")},
        GradingCase{"LowAplusBelow", WithThreshold(Request("45", "100"), kAplus, "50"), "45 %", kF},
        GradingCase{"TieGoesToRow", WithThreshold(Request("57", "100"), kD, "57"), "57 %",
                    Graded("D", "1.00", "Passing", "No Class")},
        // The quotient's own pass through 15 digits decides these ties: read
        // straight from the 17-digit quotient, 5.1 of 7 would be
        // 72.8571428571428 and 4.7 of 7 would be 67.1428571428572.
        GradingCase{"QuotientPassReachesThreshold",
                    WithThreshold(Request("5.1", "7"), kCplus, "72.8571428571429"), "72.86 %",
                    Graded("C+", "2.30", "Fair", "Third Class")},
        GradingCase{"QuotientPassStaysBelowThreshold",
                    WithThreshold(Request("4.7", "7"), kCminus, "67.1428571428572"), "67.14 %",
                    Graded("D+", "1.30", "Passing", "No Class")},
        GradingCase{"ThresholdWithPercentSign", WithThreshold(Request("95", "100"), kA, "95 %"),
                    "95 %", Graded("A", "4.00", "Excellent", "First Class")},
        // Requests that cannot be graded.
        GradingCase{"BlankFullMark", Request("50", ""), std::nullopt, std::nullopt},
        GradingCase{"BothBlank", Request("", ""), std::nullopt, std::nullopt},
        GradingCase{"ZeroFullMark", Request("50", "0"), std::nullopt, std::nullopt},
        GradingCase{"NegativeZeroFullMark", Request("50", "-0.0"), std::nullopt, std::nullopt},
        GradingCase{"UnderflowingFullMark", Request("50", "1e-400"), std::nullopt, std::nullopt},
        GradingCase{"MarkBeyondRange", Request("1e400", "100"), std::nullopt, std::nullopt},
        GradingCase{"FullMarkBeyondRange", Request("50", "1e400"), std::nullopt, std::nullopt},
        GradingCase{"QuotientBeyondRange", Request("1e300", "1e-300"), std::nullopt, std::nullopt},
        GradingCase{"ProductBeyondRange", Request("1e307", "1"), std::nullopt, std::nullopt},
        GradingCase{"QuotientTextBeyondRange", Request("1.7976931348623157e308", "1"), std::nullopt,
                    std::nullopt},
        GradingCase{"NearTopOfRange", Request("1.79769313486231e306", "1"),
                    "1.79769313486231E+308 %", Graded("A+", "4.00", "Excellent", "First Class")},
        GradingCase{"ReachedThresholdBeyondRange",
                    WithThreshold(Request("50", "100"), kAplus, "1e400"), "50 %", std::nullopt},
        GradingCase{"UnreachedThresholdBeyondRange",
                    WithThreshold(Request("97", "100"), kD, "1e400"), "97 %",
                    Graded("A+", "4.00", "Excellent", "First Class")},
        GradingCase{"HugeMarkGradable", Request("1e200", "1e-100"), "1E+302 %",
                    Graded("A+", "4.00", "Excellent", "First Class")},
        GradingCase{"SubnormalQuotient", Request("1e-300", "1e300"), "0 %", kF}),
    [](const testing::TestParamInfo<GradingCase>& info) { return info.param.name; });

// The mark is 7.777... with ten million decimals and the full mark is 10 behind ten million zeros,
// giving 77.78 %. Reading must stay close to linear in the length: time growing with its square
// would need some 10^14 steps and the test would hardly end.
TEST(EvaluateGrading, LongPastedTextsAreGraded) {
    GradingInput input =
        Request("7." + std::string(10'000'000, '7'), std::string(10'000'000, '0') + "10");
    const GradingOutcome outcome = EvaluateGrading(input);
    ASSERT_TRUE(outcome.grade);
    EXPECT_EQ(outcome.percentageDisplay, "77.78 %");
    EXPECT_EQ(outcome.grade->gradeLetter, "B-");

    // Blanks inside a number are dropped wherever they stand, so 8 and 5 join into 85 across five
    // million spaces, and the tabs before 100 vanish likewise.
    input = Request("8" + std::string(5'000'000, ' ') + "5", std::string(5'000'000, '\t') + "100");
    EXPECT_EQ(EvaluateGrading(input).percentageDisplay, "85 %");
}

// The percentage that the cascade compares: 15 digits, not the rounded one.
TEST(GradingPercentage, IsTheFifteenDigitPercentage) {
    // Exact equality is meant: the quotient is rounded to 0.666666666666667, multiplied by 100 and
    // brought to 15 digits again, which gives the very double of this literal.
    EXPECT_EQ(GradingPercentage("2", "3"), 66.6666666666667);
    EXPECT_EQ(GradingPercentage("34.8", "40"), 87.0);
    EXPECT_EQ(GradingPercentage("59.999", "100"), 59.999);
    EXPECT_EQ(GradingPercentage("5", ""), std::nullopt);
    EXPECT_EQ(GradingPercentage("1e300", "1e-300"), std::nullopt);
}

// What the engine hands over besides the texts: the number behind the
// percentage, the positions of the grade and the class, and why not.
struct OutcomeCase {
    const char* name;
    GradingInput input;
    std::optional<double> percentage;
    // Positions in the passing rows and class bands. Ungraded cases fill in 0 as a placeholder,
    // because the test returns before comparing them.
    std::size_t gradeRow, classBand;
    std::optional<NoGrade> noGrade;
    double shown = 0, cgpa = 0;  // the percentage as shown, and the CGPA, as numbers
};

std::ostream& operator<<(std::ostream& out, const OutcomeCase& c) {
    return out << c.name;
}

class OutcomeFiguresTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeFiguresTest, AreThoseOfTheRequest) {
    const OutcomeCase& c = GetParam();
    const GradingOutcome outcome = EvaluateGrading(c.input);
    // An exact comparison of the 15-digit value, not the shown one: 59.999 must come back as
    // 59.999 although it displays as 60.
    EXPECT_EQ(outcome.percentage, c.percentage);
    EXPECT_EQ(outcome.noGrade, c.noGrade);
    // A grade and a reason for its absence exclude each other, and one of the two must be there.
    EXPECT_EQ(outcome.grade.has_value(), !c.noGrade.has_value());
    if (!outcome.grade) return;
    EXPECT_EQ(outcome.gradeRow, c.gradeRow);
    EXPECT_EQ(outcome.classBand, c.classBand);
    EXPECT_EQ(outcome.shownPercentage, c.shown);
    EXPECT_EQ(outcome.cgpa, c.cgpa);
}

// One past the last valid index stands for the outcomes that have no row or band of their own: F,
// and no class.
constexpr std::size_t kFRow = kPassingGradeCount, kNoClass = kClassBandCount;
constexpr std::size_t kAminus = 2, kB = 4, kBminus = 5, kC = 7;

// 59.999 of 100 keeps 59.999 as its percentage, 60 as the shown number and the failing position
// with CGPA 0. Class bands count from the best: 80 gives band 0, 77 band 1 and 70 band 2. With an
// out-of-range A+ threshold the percentage of 50 is still reported next to the reason. GoogleTest
// needs the names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, OutcomeFiguresTest,
    testing::Values(
        OutcomeCase{"TwoOfThree", Request("2", "3"), 66.6666666666667, 9, kNoClass, std::nullopt,
                    66.67, 1.3},
        OutcomeCase{"APlusFirst", Request("97", "100"), 97, kAplus, 0, std::nullopt, 97, 4},
        OutcomeCase{"AMinus", Request("34.8", "40"), 87, kAminus, 0, std::nullopt, 87, 3.7},
        OutcomeCase{"BFirstClass", Request("80", "100"), 80, kB, 0, std::nullopt, 80, 3},
        OutcomeCase{"BMinusSecond", Request("77", "100"), 77, kBminus, 1, std::nullopt, 77, 2.7},
        OutcomeCase{"CThird", Request("70", "100"), 70, kC, 2, std::nullopt, 70, 2},
        OutcomeCase{"ShownSixtyFails", Request("59.999", "100"), 59.999, kFRow, kNoClass,
                    std::nullopt, 60, 0},
        OutcomeCase{"FullMarkZero", Request("5", "0"), std::nullopt, 0, 0,
                    NoGrade::FullMarkReadsZero},
        OutcomeCase{"FullMarkBlank", Request("5", ""), std::nullopt, 0, 0,
                    NoGrade::FullMarkReadsZero},
        OutcomeCase{"FullMarkHuge", Request("5", "1e400"), std::nullopt, 0, 0,
                    NoGrade::FullMarkOutOfRange},
        OutcomeCase{"MarkHuge", Request("1e400", "100"), std::nullopt, 0, 0,
                    NoGrade::MarkOutOfRange},
        OutcomeCase{"QuotientHuge", Request("1e300", "1e-300"), std::nullopt, 0, 0,
                    NoGrade::PercentageOutOfRange},
        OutcomeCase{"ProductHuge", Request("1e307", "1"), std::nullopt, 0, 0,
                    NoGrade::PercentageOutOfRange},
        OutcomeCase{"ThresholdHuge", WithThreshold(Request("50", "100"), kAplus, "1e400"), 50, 0, 0,
                    NoGrade::ThresholdOutOfRange, 50}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST(GradeScale, HoldsTheDefaultScale) {
    const GradeScale& scale = GetGradeScale();
    EXPECT_EQ(&scale, &GetGradeScale());
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        EXPECT_EQ(scale.passingRows[row].thresholdBox, kThresholdBoxes[row]);
        EXPECT_EQ(scale.passingRows[row].defaultLowestMark, kDefaultMarks[row]);
        // Every CGPA text reads back, and they do not rise down the cascade.
        const auto cgpa = ParseNumberText(scale.passingRows[row].cgpaText);
        // Fatal, so that the comparison in the next pass can dereference this row's number.
        ASSERT_TRUE(cgpa) << row;
        if (row > 0) {
            // Equal neighbours are allowed, since A+ and A both carry 4.00.
            EXPECT_LE(*cgpa, *ParseNumberText(scale.passingRows[row - 1].cgpaText));
        }
    }
    EXPECT_EQ(scale.failingRow.letter, "F");
    EXPECT_TRUE(scale.failingRow.thresholdBox.empty());
    EXPECT_EQ(scale.noClassText, "No Class");
}

}  // namespace
}  // namespace grading
