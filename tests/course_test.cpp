// The engine's scales of any shape, its rounding rules and course totals.
// The expected figures are worked out by hand.

#include "grading/course.h"
#include "grading/grading.h"
#include "grading/presets.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace grading {
namespace {

// The grades run from the highest to the bottom one: B from 80, C from 70, F from 0. Each is given
// as letter, lowest mark, points, comment and class, the last three left empty because these tests
// look only at letters and percentages.
Scale ThreeGrades(RoundingRule rule) {
    Scale scale;
    scale.grades = {{"B", "80", "", "", ""}, {"C", "70", "", "", ""}, {"F", "0", "", "", ""}};
    scale.rounding = rule;
    return scale;
}

// A rule that cannot be read fails the test but does not end it, since a function that returns a
// value cannot use ASSERT_TRUE. The default rule, which is the exact one, stands in so that the
// caller can go on.
RoundingRule Rule(std::string_view text) {
    const auto rule = RoundingRule::Read(text);
    EXPECT_TRUE(rule) << text;
    return rule.value_or(RoundingRule{});
}

TEST(RoundingRule, ReadsItsNames) {
    // A default RoundingRule is the exact rule; ThreeGrades({}) further down relies on this.
    EXPECT_EQ(RoundingRule::Read("exact"), RoundingRule{});
    EXPECT_EQ(RoundingRule::Read("half-up:0"),
              (RoundingRule{.kind = RoundingRule::Kind::HalfUp, .places = 0}));
    EXPECT_EQ(RoundingRule::Read("half-even:6"),
              (RoundingRule{.kind = RoundingRule::Kind::HalfEven, .places = 6}));
    EXPECT_EQ(RoundingRule::Read("down:1"),
              (RoundingRule{.kind = RoundingRule::Kind::Down, .places = 1}));
    // What is refused: no name, a missing number of places, places above 6, a sign, two digits, a
    // capital letter, an unknown name, places given to the exact rule, a trailing space and a
    // letter for the number.
    for (const char* text : {"", "half-up", "half-up:", "half-up:7", "half-up:-1", "half-up:10",
                             "Half-up:2", "up:2", "exact:2", "down:1 ", "down:x"})
        EXPECT_FALSE(RoundingRule::Read(text)) << text;
    // Reading a rule and writing it again gives the same text, at both ends of the range of places
    // too.
    for (const char* text : {"exact", "half-up:2", "half-even:0", "down:6"})
        EXPECT_EQ(RoundingRule::Read(text)->text(), text);
}

// Each rule at the figures where rules part: the shown percentage of a mark
// out of 100.
struct RoundingCase {
    const char* mark;
    const char* rule;
    // Without the " %", which the test adds.
    const char* shown;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of RoundingCase.
// A failure then names the case, such as "1.45 by half-even:1", instead of dumping its bytes.
void PrintTo(const RoundingCase& c, std::ostream* out) {
    *out << c.mark << " by " << c.rule;
}

class RoundsExactly : public testing::TestWithParam<RoundingCase> {};

// The full mark is 100, so the mark is itself the percentage and the division adds nothing to
// round. What is compared is the text, so trailing zeros count: 79.995 under half-up:1 must show
// 80.0 and not 80.
TEST_P(RoundsExactly, AsTheRuleSays) {
    const RoundingCase& c = GetParam();
    const PreparedScale scale(ThreeGrades(Rule(c.rule)));
    const GradingOutcome outcome = EvaluateWithRule(scale, c.mark, "100");
    EXPECT_EQ(outcome.percentageDisplay, std::string(c.shown) + " %");
}

INSTANTIATE_TEST_SUITE_P(
    Figures, RoundsExactly,
    testing::Values(
        RoundingCase{"79.995", "half-up:2", "80.00"},
        RoundingCase{"79.995", "half-even:2", "80.00"}, RoundingCase{"79.995", "down:2", "79.99"},
        RoundingCase{"79.995", "half-up:0", "80"}, RoundingCase{"79.995", "down:0", "79"},
        RoundingCase{"79.995", "half-up:1", "80.0"}, RoundingCase{"79.995", "down:1", "79.9"},
        RoundingCase{"79.995", "exact", "80"}, RoundingCase{"69.5", "half-up:0", "70"},
        RoundingCase{"69.5", "half-even:0", "70"}, RoundingCase{"69.5", "down:0", "69"},
        RoundingCase{"69.5", "half-up:2", "69.50"}, RoundingCase{"69.5", "exact", "69.5"},
        RoundingCase{"69.4999", "half-up:0", "69"}, RoundingCase{"69.4999", "half-even:0", "69"},
        RoundingCase{"69.4999", "half-up:2", "69.50"}, RoundingCase{"69.4999", "down:2", "69.49"},
        RoundingCase{"69.4999", "half-up:3", "69.500"},
        RoundingCase{"69.4999", "half-up:4", "69.4999"}, RoundingCase{"69.4999", "exact", "69.5"},
        RoundingCase{"1.55", "half-up:1", "1.6"}, RoundingCase{"1.55", "half-even:1", "1.6"},
        RoundingCase{"1.55", "down:1", "1.5"}, RoundingCase{"1.55", "half-up:0", "2"},
        RoundingCase{"1.55", "half-up:6", "1.550000"}, RoundingCase{"86.995", "half-up:2", "87.00"},
        RoundingCase{"86.995", "half-even:2", "87.00"}, RoundingCase{"86.995", "down:2", "86.99"},
        RoundingCase{"86.995", "half-even:1", "87.0"}, RoundingCase{"86.995", "exact", "87"},
        // Where half up and half to even part.
        RoundingCase{"1.45", "half-up:1", "1.5"}, RoundingCase{"1.45", "half-even:1", "1.4"},
        RoundingCase{"68.5", "half-up:0", "69"}, RoundingCase{"68.5", "half-even:0", "68"},
        RoundingCase{"0.125", "half-even:2", "0.12"}, RoundingCase{"0.125", "half-up:2", "0.13"},
        // Below 0: halves away from zero, down towards it, and no "-0".
        RoundingCase{"-2.5", "half-up:0", "-3"}, RoundingCase{"-2.5", "half-even:0", "-2"},
        RoundingCase{"-2.59", "down:1", "-2.5"}, RoundingCase{"-0.004", "half-up:2", "0.00"}));

// The shown number is the one graded: 79.995 earns the 80 grade by half up,
// not by the window's rule, which grades 79.995 itself.
TEST(RoundingRules, GradeTheShownNumber) {
    // The pairs sit on both sides of a lowest mark. Under half-up:3, 79.9995 becomes 80.000 and
    // earns B, while 79.99949 becomes 79.999 and stays at C. Under the exact rule 79.995 is shown
    // as 80 but graded as 79.995, so it earns C.
    const struct {
        const char* rule;
        const char* mark;
        const char* grade;
    } cases[] = {
        {"half-up:2", "79.995", "B"},  {"half-even:2", "79.995", "B"},
        {"down:2", "79.995", "C"},     {"exact", "79.995", "C"},
        {"half-up:0", "69.5", "C"},    {"half-up:0", "69.4999", "F"},
        {"down:0", "69.5", "F"},       {"down:0", "79.9999", "C"},
        {"half-up:3", "79.9995", "B"}, {"half-up:3", "79.99949", "C"},
    };
    for (const auto& c : cases) {
        const PreparedScale scale(ThreeGrades(Rule(c.rule)));
        const GradingOutcome outcome = EvaluateWithRule(scale, c.mark, "100");
        // An assertion that ends the test, because the next line reads through the optional grade.
        ASSERT_TRUE(outcome.grade) << c.rule << " " << c.mark;
        EXPECT_EQ(outcome.grade->gradeLetter, c.grade) << c.rule << " " << c.mark;
    }
    // The number behind the percentage stays the window's 15 digits.
    const GradingOutcome outcome =
        EvaluateWithRule(PreparedScale(ThreeGrades(Rule("half-up:0"))), "2", "3");
    // 2 of 3 separates the two numbers: `percentage` keeps the unrounded figure to 15 digits,
    // while `shownPercentage` is 67, the one the rule makes and the grade is taken from.
    EXPECT_EQ(outcome.percentage, 66.6666666666667);
    EXPECT_EQ(outcome.shownPercentage, 67);
    EXPECT_EQ(outcome.percentageDisplay, "67 %");
}

// Lowest marks compared exactly, not as doubles: a mark a hair above 80 is
// not reached by 80.00.
TEST(RoundingRules, CompareLowestMarksExactly) {
    Scale scale = ThreeGrades(Rule("half-up:2"));
    // As a double this text would be 80 itself, since doubles near 80 lie about 1.4e-14 apart. A
    // comparison of doubles would give B to a mark of 80; the decimal comparison gives C, and B
    // only from 80.01, the next figure with two places.
    scale.grades[0].lowestMark = "80.0000000000000000001";
    const PreparedScale prepared(scale);
    EXPECT_EQ(EvaluateWithRule(prepared, "80", "100").grade->gradeLetter, "C");
    EXPECT_EQ(EvaluateWithRule(prepared, "80.01", "100").grade->gradeLetter, "B");
}

// A scale of five grades with points, comments and classes, and a
// percentage below 0 earning the bottom grade.
TEST(AnyScale, GivesEachGradesTexts) {
    Scale scale;
    scale.grades = {{"A", "90", "4", "Excellent", "Distinction"},
                    {"B", "75", "3", "Good", "Merit"},
                    {"C", "60", "2", "Fair", "Pass"},
                    {"D", "50", "1", "Weak", "Pass"},
                    {"E", "0", "0", "Fail", "Fail"}};
    scale.hasPoints = scale.hasComment = scale.hasClass = true;
    const PreparedScale prepared(scale);
    // Five grades but four classes: C and D share "Pass", and a text that comes again is counted
    // once.
    EXPECT_EQ(prepared.classCount(), 4u);
    const struct {
        const char* mark;
        const char* letter;
        double points;
        // `row` is the grade's place in the scale and `classIndex` the place of its class among
        // the distinct ones. They part from D on: D is row 3 with class 2, E is row 4 with class
        // 3.
        std::size_t row, classIndex;
    } cases[] = {{"100", "A", 4, 0, 0}, {"90", "A", 4, 0, 0}, {"89.999", "B", 3, 1, 1},
                 {"60", "C", 2, 2, 2},  {"55", "D", 1, 3, 2}, {"49.99", "E", 0, 4, 3},
                 {"-5", "E", 0, 4, 3}};
    for (const auto& c : cases) {
        const GradingOutcome outcome = prepared.evaluate(c.mark, "100");
        ASSERT_TRUE(outcome.grade) << c.mark;
        EXPECT_EQ(outcome.grade->gradeLetter, c.letter) << c.mark;
        EXPECT_EQ(outcome.cgpa, c.points) << c.mark;
        EXPECT_EQ(outcome.gradeRow, c.row) << c.mark;
        EXPECT_EQ(outcome.classBand, c.classIndex) << c.mark;
    }
    // 55 earns D, which shares its class with C but keeps its own comment, so the texts are taken
    // from the grade's row and not from its class.
    EXPECT_EQ(prepared.evaluate("55", "100").grade->classText, "Pass");
    EXPECT_EQ(prepared.evaluate("55", "100").grade->comment, "Weak");
}

// The window's scale as a scale of the new kind gives what the window gives,
// thresholds that are typed anyhow included.
TEST(AnyScale, TheWindowsScaleGradesAsTheWindow) {
    std::array<std::string, kPassingGradeCount> typed = {"97", "90", "87", "83", "80", "77",
                                                         "73", "70", "67", "63", "60"};
    // The vector holds a copy, so the edits below make a second scale and leave the first with its
    // plain thresholds.
    std::vector<std::array<std::string, kPassingGradeCount>> scales = {typed};
    // Three ways to type a threshold badly: nothing at all, stray spaces and a letter, and a
    // number too large for a double. The test does not say what each should mean, only that
    // WindowScale and the window's own evaluation take it the same way.
    typed[1] = "";
    typed[4] = " 8 0x";
    typed[9] = "1e400";
    scales.push_back(typed);
    const char* marks[] = {"100", "97", "96.996", "80", "79.99", "62", "59.999", "2", "-5", "abc"};
    for (const auto& thresholds : scales) {
        // The mark is left empty here and set for each mark in the loop below; the thresholds and
        // the full mark stay the same for the whole scale.
        GradingInput input{.markText = "", .fullMarkText = "100", .thresholdTexts = thresholds};
        const PreparedScale prepared(WindowScale(thresholds));
        for (const char* mark : marks) {
            input.markText = mark;
            const GradingOutcome window = EvaluateGrading(input);
            const GradingOutcome outcome = EvaluateWithRule(prepared, mark, "100");
            EXPECT_EQ(outcome.percentageDisplay, window.percentageDisplay) << mark;
            ASSERT_EQ(outcome.grade.has_value(), window.grade.has_value()) << mark;
            // The assertion above has shown that neither side or both have a grade. Where there is
            // none, as may be with a mark that is no number, the comparisons below would read an
            // empty optional.
            if (!window.grade) continue;
            EXPECT_EQ(outcome.grade->gradeLetter, window.grade->gradeLetter) << mark;
            EXPECT_EQ(outcome.grade->cgpaText, window.grade->cgpaText) << mark;
            EXPECT_EQ(outcome.grade->classText, window.grade->classText) << mark;
            EXPECT_EQ(outcome.classBand, window.classBand) << mark;
        }
    }
}

// Course totals.
TotalComponent Part(const char* weight, double mark, double fullMark,
                    std::size_t group = TotalComponent::kNoGroup) {
    return TotalComponent{
        .weight = *Decimal::Read(weight), .mark = mark, .fullMark = fullMark, .group = group};
}

// Returns the shown total as text, so that one comparison covers every outcome: "none" where
// GradeCourseTotal gives no result, and "no percentage" where the result has no percentage to
// show. `drops` is indexed by group: {1, 2} drops one component from group 0 and two from group 1.
// The default rule shows six places, enough to tell a third from a rounded 33.33.
std::string TotalShown(const std::vector<TotalComponent>& parts,
                       const std::vector<std::size_t>& drops = {},
                       const char* rule = "half-even:6") {
    const PreparedScale scale(ThreeGrades(Rule(rule)));
    const auto outcome = GradeCourseTotal(scale, parts, drops);
    if (!outcome) return "none";
    return outcome->percentageDisplay.value_or("no percentage");
}

TEST(CourseTotal, IsTheWeightedMeanExactly) {
    // 30 % quizzes, 30 % midterm, 40 % final: 0.3 × 0.8 + 0.3 × 0.5 + 0.4 × 0.9 = 0.75.
    EXPECT_EQ(TotalShown({Part("30", 16, 20), Part("30", 25, 50), Part("40", 90, 100)}),
              "75.000000 %");
    // Thirds stay thirds: (1/3 + 2/3 + 0) / 3.
    EXPECT_EQ(TotalShown({Part("1", 1, 3), Part("1", 2, 3), Part("1", 0, 3)}), "33.333333 %");
    // The same total as above under the exact rule: the shown text is cut to two decimals, which
    // is why the other cases use a rule with six places.
    EXPECT_EQ(TotalShown({Part("1", 1, 3), Part("1", 2, 3), Part("1", 0, 3)}, {}, "exact"),
              "33.33 %");
    // Decimal weights as written: 0.1 × 1 + 0.2 × 0 over 0.3.
    EXPECT_EQ(TotalShown({Part("0.1", 1, 1), Part("0.2", 0, 1)}), "33.333333 %");
    // A half at the sixth place, half to even; a mark of 0.1 read as 0.1.
    EXPECT_EQ(TotalShown({Part("1", 0.0000125, 1)}, {}, "half-even:6"), "0.001250 %");
    EXPECT_EQ(TotalShown({Part("1", 0.00000125, 1)}, {}, "half-even:6"), "0.000125 %");
    // 0.000000125 of 1 is 0.0000125 %, or 12.5 units of the sixth place. Half to even gives 12 and
    // half up gives 13, so this and the next line fail if the mark is taken as a double slightly
    // off the half.
    EXPECT_EQ(TotalShown({Part("1", 0.000000125, 1)}, {}, "half-even:6"), "0.000012 %");
    EXPECT_EQ(TotalShown({Part("1", 0.000000125, 1)}, {}, "half-up:6"), "0.000013 %");
    // With a single component the weight cancels out: 3 × 0.1 / 3 is 10 %, whatever the weight is.
    EXPECT_EQ(TotalShown({Part("3", 0.1, 1)}, {}, "half-up:6"), "10.000000 %");
    // Without components there is no weight to divide by, so there is no total instead of a total
    // of 0.
    EXPECT_EQ(TotalShown({}), "none");
}

// Dropping takes a component's weight out of the divisor as well as its mark out of the sum. In
// the first case 12/24 goes and (1 + 0.65) / 2 remains, which is 82.5 %. In the last, group 0
// loses 0/10 and group 1 loses 5/10 and 6/10, which leaves (1 + 0.7) / 2, or 85 %.
TEST(CourseTotal, DropsTheLowestPercentages) {
    // 50/50, 65/100, 12/24: by percentage 12/24 (50 %) is the lowest, though
    // 65/100 loses the most points.
    EXPECT_EQ(TotalShown({Part("1", 50, 50, 0), Part("1", 65, 100, 0), Part("1", 12, 24, 0)}, {1}),
              "82.500000 %");
    // Equal percentages: the first goes, with its weight (3 × 0.5 + 1 × 0.75) / 4.
    EXPECT_EQ(TotalShown({Part("1", 10, 20, 0), Part("3", 5, 10, 0), Part("1", 30, 40, 0)}, {1}),
              "56.250000 %");
    // A group keeps one at least; components of no group stay.
    EXPECT_EQ(TotalShown({Part("1", 10, 20, 0), Part("1", 40, 40)}, {5}), "75.000000 %");
    // The 0/10 is the lowest percentage of all but belongs to no group, so it stays with its
    // weight of 2. Group 0 is asked to drop five of its two and keeps the better one: (1 × 1 + 2 ×
    // 0) / 3 is a third.
    EXPECT_EQ(TotalShown({Part("1", 10, 20, 0), Part("1", 20, 20, 0), Part("2", 0, 10)}, {5}),
              "33.333333 %");
    // Two groups, each its own count.
    EXPECT_EQ(TotalShown({Part("1", 0, 10, 0), Part("1", 10, 10, 0), Part("1", 5, 10, 1),
                          Part("1", 6, 10, 1), Part("1", 7, 10, 1)},
                         {1, 2}),
              "85.000000 %");
}

TEST(CourseTotal, IsGradedByTheScalesRule) {
    const PreparedScale halfUp(ThreeGrades(Rule("half-up:0")));
    // 79.5 % shows 80 and earns B under half up; the window's rule grades 79.5.
    const std::vector<TotalComponent> parts = {Part("1", 79, 100), Part("1", 80, 100)};
    // The mean of 79 % and 80 % is 79.5 %, which lies between C and B: the rule alone decides the
    // grade.
    const auto rounded = GradeCourseTotal(halfUp, parts, {});
    ASSERT_TRUE(rounded && rounded->grade);
    EXPECT_EQ(rounded->percentageDisplay, "80 %");
    EXPECT_EQ(rounded->grade->gradeLetter, "B");
    // Rounding leaves the number behind the total alone: it is still 79.5 although 80 is shown and
    // graded.
    EXPECT_EQ(rounded->percentage, 79.5);
    // The empty braces make a default rule, the exact one, so 79.5 stays below 80 and earns C.
    const auto exact = GradeCourseTotal(PreparedScale(ThreeGrades({})), parts, {});
    ASSERT_TRUE(exact && exact->grade);
    EXPECT_EQ(exact->percentageDisplay, "79.5 %");
    EXPECT_EQ(exact->grade->gradeLetter, "C");
}

// Every preset at its boundaries: the lowest mark of each grade earns it,
// the mark just below it (under the preset's rule) the grade below; 0 the
// bottom grade, 100 the top. The tables are the published scales', written
// out again here.
struct Boundary {
    const char* lowest;
    const char* grade;
    const char* below;  // the grade just below `lowest`
};

// One preset with what the test needs to walk its scale. `boundaries` runs from the top grade down
// and leaves out the bottom grade, which has none below it; in each table a row's `below` is the
// next row's `grade`, and the last row's is `bottom`.
struct PresetCase {
    const char* name;
    const char* top;
    const char* bottom;
    // It must be large enough to still lie below the mark once the rule has been applied. For 97
    // and 0.001 that is 96.999, which the exact rule shows as 97 but grades as it is.
    const char* justBelow;  // how far below a lowest mark the test looks, under the rule
    std::vector<Boundary> boundaries;
};

void PrintTo(const PresetCase& c, std::ostream* out) {
    *out << c.name;
}

class PresetsAtTheirBoundaries : public testing::TestWithParam<PresetCase> {};

TEST_P(PresetsAtTheirBoundaries, GiveTheirGrades) {
    const PresetCase& c = GetParam();
    const auto scale = PresetScale(c.name);
    ASSERT_TRUE(scale);
    const PreparedScale prepared(*scale);
    // A missing grade becomes the text "none", so a mark that earns nothing fails a comparison
    // with both names shown instead of reading an empty optional.
    const auto gradeOf = [&prepared](const std::string& mark) {
        const GradingOutcome outcome = EvaluateWithRule(prepared, mark, "100");
        return outcome.grade ? outcome.grade->gradeLetter : std::string("none");
    };
    EXPECT_EQ(gradeOf("100"), c.top);
    EXPECT_EQ(gradeOf("0"), c.bottom);
    // One boundary for each grade but the bottom one. Without this check a grade added to the
    // preset and not to the table would go untested.
    ASSERT_EQ(c.boundaries.size() + 1, scale->grades.size());
    for (const Boundary& b : c.boundaries) {
        EXPECT_EQ(gradeOf(b.lowest), b.grade) << c.name << " at " << b.lowest;
        // The subtraction is done on numbers and the result turned back into text, because the
        // evaluation takes its marks as text.
        const std::string under =
            FormatGeneral(*ParseNumberText(b.lowest) - *ParseNumberText(c.justBelow));
        EXPECT_EQ(gradeOf(under), b.below) << c.name << " at " << under;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presets, PresetsAtTheirBoundaries,
    testing::Values(
        PresetCase{"kestavo",
                   "A+",
                   "F",
                   "0.001",
                   {{"97", "A+", "A"},
                    {"90", "A", "A-"},
                    {"87", "A-", "B+"},
                    {"83", "B+", "B"},
                    {"80", "B", "B-"},
                    {"77", "B-", "C+"},
                    {"73", "C+", "C"},
                    {"70", "C", "C-"},
                    {"67", "C-", "D+"},
                    {"63", "D+", "D"},
                    {"60", "D", "F"}}},
        PresetCase{"us-4.0",
                   "A+",
                   "F",
                   "0.001",
                   {{"97", "A+", "A"},
                    {"93", "A", "A-"},
                    {"90", "A-", "B+"},
                    {"87", "B+", "B"},
                    {"83", "B", "B-"},
                    {"80", "B-", "C+"},
                    {"77", "C+", "C"},
                    {"73", "C", "C-"},
                    {"70", "C-", "D+"},
                    {"67", "D+", "D"},
                    {"65", "D", "F"}}},
        PresetCase{"uk-honours",
                   "First",
                   "Fail",
                   "0.001",
                   {{"70", "First", "2:1"},
                    {"60", "2:1", "2:2"},
                    {"50", "2:2", "Third"},
                    {"40", "Third", "Fail"}}},
        PresetCase{"india-10",
                   "O",
                   "F",
                   "0.001",
                   {{"90", "O", "A+"},
                    {"80", "A+", "A"},
                    {"70", "A", "B+"},
                    {"60", "B+", "B"},
                    {"50", "B", "C"},
                    {"45", "C", "P"},
                    {"40", "P", "F"}}},
        // Cut after one place: 94.99 is shown 94.9, below 95.
        PresetCase{"germany",
                   "1,0",
                   "5,0",
                   "0.01",
                   {{"95", "1,0", "1,3"},
                    {"90", "1,3", "1,7"},
                    {"85", "1,7", "2,0"},
                    {"80", "2,0", "2,3"},
                    {"75", "2,3", "2,7"},
                    {"70", "2,7", "3,0"},
                    {"65", "3,0", "3,3"},
                    {"60", "3,3", "3,7"},
                    {"55", "3,7", "4,0"},
                    {"50", "4,0", "5,0"}}},
        PresetCase{"france-20",
                   "Très bien",
                   "Ajourné",
                   "0.001",
                   {{"80", "Très bien", "Bien"},
                    {"70", "Bien", "Assez bien"},
                    {"60", "Assez bien", "Admis"},
                    {"50", "Admis", "Ajourné"}}},
        PresetCase{"australia",
                   "HD",
                   "N",
                   "0.001",
                   {{"85", "HD", "D"}, {"75", "D", "CR"}, {"65", "CR", "P"}, {"50", "P", "N"}}},
        PresetCase{"nigeria-5",
                   "A",
                   "F",
                   "0.001",
                   {{"70", "A", "B"},
                    {"60", "B", "C"},
                    {"50", "C", "D"},
                    {"45", "D", "E"},
                    {"40", "E", "F"}}},
        PresetCase{"bangladesh-gpa",
                   "A+",
                   "F",
                   "0.001",
                   {{"80", "A+", "A"},
                    {"70", "A", "A-"},
                    {"60", "A-", "B"},
                    {"50", "B", "C"},
                    {"40", "C", "D"},
                    {"33", "D", "F"}}},
        PresetCase{"pass-fail", "Pass", "Fail", "0.001", {{"50", "Pass", "Fail"}}}),
    [](const testing::TestParamInfo<PresetCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a test's name, so "us-4.0"
        // becomes "us_4_0". Two presets that differ only in such signs would get the same name,
        // which GoogleTest refuses.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The figures beside the grades: points, comments and classes as the
// published tables give them, and each preset's rule.
TEST(Presets, CarryTheirFiguresAndRules) {
    // An empty text means the preset has no such figure, and the test checks that it stays empty.
    // 64.999 under "us-4.0" shows the exact rule once more: 65 % is shown, yet the points are
    // those below the 65 boundary. "germany" cuts 86.99 to 86.9 instead.
    const struct {
        const char* preset;
        const char* mark;
        const char* points;
        const char* comment;
        const char* classText;
        const char* shown;
    } cases[] = {
        {"kestavo", "77", "2.70", "Good", "Second Class", "77 %"},
        {"us-4.0", "91", "3.7", "", "", "91 %"},
        {"us-4.0", "64.999", "0.0", "", "", "65 %"},
        {"uk-honours", "65", "", "Upper Second-Class Honours", "", "65 %"},
        {"india-10", "47", "5", "Average", "", "47 %"},
        {"germany", "86.99", "", "gut", "", "86.9 %"},
        {"nigeria-5", "62", "4", "", "Second Class Upper", "62 %"},
        {"nigeria-5", "41", "1", "", "Pass", "41 %"},
        {"nigeria-5", "75", "5", "", "First Class", "75 %"},
        {"nigeria-5", "47", "2", "", "Third Class", "47 %"},
        {"nigeria-5", "55", "3", "", "Second Class Lower", "55 %"},
        {"nigeria-5", "39.99", "0", "", "Fail", "39.99 %"},
        {"bangladesh-gpa", "65", "3.50", "", "", "65 %"},
        {"australia", "70", "", "Credit", "", "70 %"},
    };
    for (const auto& c : cases) {
        const GradingOutcome outcome =
            EvaluateWithRule(PreparedScale(*PresetScale(c.preset)), c.mark, "100");
        ASSERT_TRUE(outcome.grade) << c.preset;
        EXPECT_EQ(outcome.grade->cgpaText, c.points) << c.preset << " " << c.mark;
        EXPECT_EQ(outcome.grade->comment, c.comment) << c.preset << " " << c.mark;
        EXPECT_EQ(outcome.grade->classText, c.classText) << c.preset << " " << c.mark;
        EXPECT_EQ(outcome.percentageDisplay, c.shown) << c.preset << " " << c.mark;
    }
    // Rules that hold for each preset in the list, so a new one is covered without a table: it can
    // be found by its own name, has a description and a source, and its last grade starts at 0, so
    // that no percentage from 0 up is left without a grade.
    for (const Preset& preset : Presets()) {
        const auto scale = PresetScale(preset.name);
        ASSERT_TRUE(scale) << preset.name;
        EXPECT_FALSE(preset.description.empty());
        EXPECT_FALSE(preset.source.empty());
        EXPECT_EQ(scale->grades.back().lowestMark, "0") << preset.name;
        EXPECT_GE(scale->grades.size(), kFewestGrades);
    }
    // The count equals the number of PresetCase tables above. A preset added or removed fails
    // here, a reminder to change those tables with it.
    EXPECT_EQ(Presets().size(), 10u);
    EXPECT_EQ(Presets()[0].name, "kestavo");
    // Names are matched with their case: a capital letter finds no preset.
    EXPECT_FALSE(PresetScale("Kestavo"));
}
}  // namespace
}  // namespace grading
