// Class lists graded with scales of any shape, rounding rules, presets and
// course totals. Every expected text is worked out by hand.

#include "classlist/class_list.h"
#include "classlist/columns.h"
#include "classlist/request.h"
#include "classlist/scale.h"
#include "grading/presets.h"
#include "tests/classlist/file_bytes.h"
#include "tests/classlist/temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace classlist {
namespace {

namespace fs = std::filesystem;
using Kind = Failure::Kind;

// Each test works in a temporary directory of its own, made before it and removed after it. For
// writes the class list and names the output, ScaleFile writes a scale, and Run or Graded then
// grades. The file names are fixed, so a second call of For or ScaleFile in one test replaces what
// the first one wrote.
class CourseGradesTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTemporaryDirectory("kestavo-course"); }
    void TearDown() override { fs::remove_all(dir_); }

    // Sets the two paths and nothing else, so every test adds the full marks, scale or weights it
    // needs. Graded and the tests for a refused request look for graded.csv by that name, so
    // output must stay as it is set here.
    Options For(const std::string& csv) {
        Write(dir_ / "list.csv", csv);
        Options options;
        options.input = (dir_ / "list.csv").string();
        options.output = (dir_ / "graded.csv").string();
        return options;
    }
    // Returns the path as text, the form that both Options::scaleFile and ScaleFromFile take. A
    // scale has to be read before the next call, which writes over the same file.
    std::string ScaleFile(const std::string& text) {
        Write(dir_ / "scale.csv", text);
        return (dir_ / "scale.csv").string();
    }
    // Passes on a failure of MakeRequest as its own, so a test sees refused options and failed
    // grading through the same error() and need not know which step stopped.
    std::expected<Outcome, Failure> Run(const Options& options) {
        const auto request = MakeRequest(options);
        if (!request) return std::unexpected(request.error());
        return GradeClassList(*request);
    }
    // The graded list, or the failure's kind and detail.
    std::string Graded(const Options& options) {
        // A failure comes back as text instead of ending the test, so the comparison in the caller
        // prints its kind and detail beside the expected list.
        const auto outcome = Run(options);
        if (!outcome)
            return "failure " + std::to_string(int(outcome.error().kind)) + ": " +
                   outcome.error().detail;
        return Read(dir_ / "graded.csv");
    }

    fs::path dir_;
};

// ---------------------------------------------------------------------------
// Scale files of any shape.

// Five grades in no order, with points, comments and classes: the results
// are those columns, named as the file names them.
TEST_F(CourseGradesTest, AFiveGradeScaleGivesItsOwnColumns) {
    // Ann stands exactly on a lowest mark and Bob just under it: 90 gets A and 89.99 gets B, so a
    // lowest mark belongs to its own grade. Eve and Fay have no mark to grade, and all five result
    // cells stay empty for them.
    Options options = For("Name,Mark\nAnn,90\nBob,89.99\nCy,60\nDee,49.5\nEve,absent\nFay,EX\n");
    options.fullMarks = {"100"};
    options.scaleFile = ScaleFile(
        "Grade,Lowest mark,Points,Comment,Class\nC,60,2,Fair,Pass\nA,90,4,Excellent,Distinction\n"
        "E,0,0,Fail,Fail\nB,75,3,Good,Merit\nD,50,1,Weak,Pass\n");
    EXPECT_EQ(Graded(options),
              "Name,Mark,Percentage,Grade,Points,Comment,Class\n"
              "Ann,90,90 %,A,4,Excellent,Distinction\n"
              "Bob,89.99,89.99 %,B,3,Good,Merit\n"
              "Cy,60,60 %,C,2,Fair,Pass\n"
              "Dee,49.5,49.5 %,E,0,Fail,Fail\n"
              "Eve,absent,,,,,\n"
              "Fay,EX,,,,,\n");
}

// Semicolons and decimal commas, a points column of its own name, a
// rounding row: 49.5 rounds half up to 50 and passes; 49.4 does not.
TEST_F(CourseGradesTest, AScaleWithDecimalCommasAndItsRule) {
    Options options = For("Name;Mark\nAnn;49,5\nBob;49,4\nCy;\n");
    options.fullMarks = {"100"};
    options.scaleFile = ScaleFile(
        "Grade;Lowest mark;Grade point;Class\nPass;50;1,5;Yes\nFail;0;0,0;No\n"
        "Rounding;half-up:0\n");
    EXPECT_EQ(Graded(options),
              "Name;Mark;Percentage;Grade;Grade point;Class\n"
              "Ann;49,5;50 %;Pass;1,5;Yes\n"
              "Bob;49,4;49 %;Fail;0,0;No\n"
              "Cy;;;;;\n");
    // --rounding overrides the scale's own.
    options.rounding = "down:1";
    // Cut to one place, 49.5 stays 49.5 and is below 50, so Ann now fails where the scale's own
    // rule let her pass. The second run replaces the graded.csv of the first.
    EXPECT_EQ(Graded(options),
              "Name;Mark;Percentage;Grade;Grade point;Class\n"
              "Ann;49,5;49,5 %;Fail;0,0;No\n"
              "Bob;49,4;49,4 %;Fail;0,0;No\n"
              "Cy;;;;;\n");
}

// A scale of two columns gives the percentage and the grade alone, a row
// not graded and the row of full marks included.
TEST_F(CourseGradesTest, APresetWithoutPointsGivesTwoColumns) {
    // The full mark comes from the "Out of" row here, so 20 / 40 = 50 % and 19.98 / 40 = 49.95 %.
    // Bob's mark is chosen to lie so close that rounding half up to one place would give 50.0 and
    // a pass.
    Options options = For("Name,Mark\nOut of,40\nAnn,20\nBob,19.98\nCy,5\nDee,\n");
    options.scaleFile = "pass-fail";
    const std::string graded = Graded(options);
    EXPECT_EQ(graded,
              "Name,Mark,Percentage,Grade\n"
              "Out of,40,,\n"
              "Ann,20,50 %,Pass\n"
              "Bob,19.98,49.95 %,Fail\n"
              "Cy,5,12.5 %,Fail\n"
              "Dee,,,\n");
}

// A scale file with one thing wrong in it, and the failure it must give.
struct ScaleFileCase {
    // Becomes the last part of the test's name, so it must be unique in its suite and hold letters
    // and digits only, as GoogleTest requires.
    const char* name;
    std::string file;
    Kind kind;
    std::size_t line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScaleFileCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds GetParam to the existing fixture, so these cases share its directory and
// helpers.
class RefusesAScaleFile : public CourseGradesTest,
                          public testing::WithParamInterface<ScaleFileCase> {};

TEST_P(RefusesAScaleFile, NamingTheRow) {
    const ScaleFileCase& c = GetParam();
    const auto scale = ScaleFromFile(ScaleFile(c.file), false);
    // An assertion and not an expectation, because error() must not be called on a std::expected
    // that holds a value.
    ASSERT_FALSE(scale.has_value());
    EXPECT_EQ(scale.error().kind, c.kind);
    EXPECT_EQ(scale.error().line, c.line);
}

// Builds a scale with the given number of grades, each one mark apart: Grades(3) gives the rows
// G0,0 then G1,1 then G2,2. The first grade is at 0, so the scale has its bottom and only the
// number of grades can be at fault.
std::string Grades(std::size_t count) {
    std::string rows = "Grade,Lowest mark\n";
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        rows.append("G").append(number).append(",").append(number).append("\n");
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusesAScaleFile,
    testing::Values(
        ScaleFileCase{"NoLabel", "Grade,Lowest mark,Points\nA,90,4\n ,50,2\nF,0,0\n",
                      Kind::ScaleFileLabelEmpty, 3},
        ScaleFileCase{"LabelTwiceButForCase", "Grade,Lowest mark\nPass,50\npass,60\nFail,0\n",
                      Kind::ScaleFileLabelTwice, 3},
        ScaleFileCase{"LowestMarkNotANumber", "Grade,Lowest mark\nPass,fifty\nFail,0\n",
                      Kind::ScaleFileLowestMark, 2},
        ScaleFileCase{"LowestMarkGoesOn", "Grade,Lowest mark\nPass,50 %\nFail,0\n",
                      Kind::ScaleFileLowestMark, 2},
        ScaleFileCase{"LowestMarkEmpty", "Grade,Lowest mark\nPass,\nFail,0\n",
                      Kind::ScaleFileLowestMark, 2},
        ScaleFileCase{"LowestMarkBeyondRange", "Grade,Lowest mark\nPass,1e400\nFail,0\n",
                      Kind::ScaleFileLowestMarkRange, 2},
        ScaleFileCase{"BelowZero", "Grade,Lowest mark\nPass,50\nFail,0\nWorse,-5\n",
                      Kind::ScaleFileBelowZero, 4},
        ScaleFileCase{"PointsNotANumber", "Grade,Lowest mark,Points\nPass,50,one\nFail,0,0\n",
                      Kind::ScaleFilePoints, 2},
        ScaleFileCase{"PointsEmpty", "Grade,Lowest mark,GPA\nPass,50,1\nFail,0,\n",
                      Kind::ScaleFilePoints, 3},
        ScaleFileCase{"CellBeyondTheHeader", "Grade,Lowest mark\nPass,50,extra\nFail,0\n",
                      Kind::ScaleFileExtraCell, 2},
        ScaleFileCase{"SameLowestMark", "Grade,Lowest mark\nPass,50\nGood,50.0\nFail,0\n",
                      Kind::ScaleFileSameLowestMark, 3},
        ScaleFileCase{"SameLowestMarkToADouble",
                      "Grade,Lowest mark\nGood,50.00000000000000001\nPass,50\nFail,0\n",
                      Kind::ScaleFileSameLowestMark, 3},
        ScaleFileCase{"OneGrade", "Grade,Lowest mark\nFail,0\n", Kind::ScaleFileGradeCount, 0},
        ScaleFileCase{"FortyOneGrades", Grades(41), Kind::ScaleFileGradeCount, 0},
        ScaleFileCase{"FarTooMany", Grades(1000), Kind::ScaleFileGradeCount, 43},
        ScaleFileCase{"NoBottom", "Grade,Lowest mark\nPass,50\nFail,10\n", Kind::ScaleFileNoBottom,
                      0},
        ScaleFileCase{"NotARule", "Grade,Lowest mark\nPass,50\nFail,0\nRounding,half-up:9\n",
                      Kind::ScaleFileRounding, 4},
        ScaleFileCase{"RuleTwice",
                      "Grade,Lowest mark\nRounding,exact\nPass,50\nFail,0\nrounding,down:1\n",
                      Kind::ScaleFileLabelTwice, 5},
        ScaleFileCase{"TwoColumnsOfPoints", "Grade,Lowest mark,GPA,Points\nPass,50,1,1\n",
                      Kind::ScaleFileColumn, 1}),
    [](const testing::TestParamInfo<ScaleFileCase>& info) { return info.param.name; });

// The largest scale allowed; FortyOneGrades above is the first one refused. Grades writes the
// lowest marks upwards from 0, so finding G39 at the front shows that reading sorts the grades.
TEST_F(CourseGradesTest, FortyGradesAreAScale) {
    const auto scale = ScaleFromFile(ScaleFile(Grades(40)), false);
    ASSERT_TRUE(scale.has_value());
    EXPECT_EQ(scale->grades.grades.size(), 40u);
    EXPECT_EQ(scale->grades.grades.front().label, "G39");  // the highest lowest mark first
    EXPECT_EQ(scale->grades.grades.back().label, "G0");
}

// --print-scale's text reads back as the same scale: every preset, and a
// file with quotes, decimal commas and a rule.
TEST_F(CourseGradesTest, APrintedScaleReadsBackTheSame) {
    std::vector<Scale> scales;
    // The names come from Presets() itself, so each lookup is dereferenced at once. Both values of
    // comma are tried, because the printed text has to carry its number format with it.
    for (const grading::Preset& preset : grading::Presets())
        for (const bool comma : {false, true})
            scales.push_back(*ScaleFromPreset(preset.name, comma));
    // The label holds the separator, and the points column's name and one class hold quotes,
    // doubled as CSV asks. Class stands before Comment, and the last grade leaves both empty.
    const auto file = ScaleFromFile(
        ScaleFile("Grade;Lowest mark;\"Note \"\"x\"\"\";Class;Comment\n\"Good; very\";70,5;3,25;"
                  "\"A \"\"class\"\"\";fine\nLow;0;0;;\nRounding;half-even:3\n"),
        false);
    ASSERT_TRUE(file.has_value());
    scales.push_back(*file);
    for (const Scale& scale : scales) {
        // Every scale is read back with the same second argument, so a difference in decimalComma
        // between them can only come from the text. Each round overwrites the scale file, which
        // does no harm because the scales compared are already in memory.
        const auto read = ScaleFromFile(ScaleFile(ScaleText(scale)), false);
        ASSERT_TRUE(read.has_value()) << ScaleText(scale);
        const grading::Scale& a = scale.grades;
        const grading::Scale& b = read->grades;
        EXPECT_EQ(read->windowForm, scale.windowForm) << ScaleText(scale);
        EXPECT_EQ(read->decimalComma, scale.decimalComma);
        EXPECT_EQ(b.rounding, a.rounding);
        EXPECT_EQ(b.hasPoints, a.hasPoints);
        EXPECT_EQ(b.hasComment, a.hasComment);
        EXPECT_EQ(b.hasClass, a.hasClass);
        EXPECT_EQ(b.pointsName, a.pointsName);
        // Stops the test on unequal counts, since the loop below uses one index for both lists.
        ASSERT_EQ(b.grades.size(), a.grades.size());
        for (std::size_t i = 0; i < a.grades.size(); ++i) {
            EXPECT_EQ(b.grades[i].label, a.grades[i].label);
            // Compared exactly, with no tolerance: the printed lowest mark needs enough digits to
            // read back as the same double.
            EXPECT_EQ(b.grades[i].lowestMark, a.grades[i].lowestMark);
            EXPECT_EQ(b.grades[i].points, a.grades[i].points);
            EXPECT_EQ(b.grades[i].comment, a.grades[i].comment);
            EXPECT_EQ(b.grades[i].classText, a.grades[i].classText);
        }
    }
    // The text has a fixed order of columns, with Comment before Class, although the file had them
    // the other way round. The cells move with their headers, so "fine" now comes before the
    // quoted class.
    EXPECT_EQ(
        ScaleText(*file),
        "Grade;Lowest mark;\"Note \"\"x\"\"\";Comment;Class\n"
        "\"Good; very\";70,5;3,25;fine;\"A \"\"class\"\"\"\nLow;0;0;;\nRounding;half-even:3\n");
    // The window's scale keeps its eleven rows, and its rule a row after them.
    Scale usual = UsualScale();
    // The rule is set by hand, so the text must gain one row after the grades. These end at D with
    // 60: this form prints no row for marks below that.
    usual.grades.rounding = *grading::RoundingRule::Read("half-up:1");
    EXPECT_EQ(ScaleText(usual),
              "Grade,Lowest mark\nA+,97\nA,90\nA-,87\nB+,83\nB,80\nB-,77\nC+,73\nC,70\nC-,67\n"
              "D+,63\nD,60\nRounding,half-up:1\n");
}

// One option takes either the name of a preset or a path. The path to missing.csv gives CannotRead
// and not NoSuchScale, so a path is recognised even when no file is there.
TEST_F(CourseGradesTest, APresetOrAFileOrNeither) {
    Options options = For("Name,Mark\nAnn,50\n");
    options.scaleFile = "germany";
    const auto preset = ScaleOf(options);
    ASSERT_TRUE(preset.has_value());
    EXPECT_EQ(preset->grades.grades.front().label, "1,0");
    options.scaleFile = "no-such-scale";
    EXPECT_EQ(ScaleOf(options).error().kind, Kind::NoSuchScale);
    options.scaleFile = (dir_ / "missing.csv").string();
    EXPECT_EQ(ScaleOf(options).error().kind, Kind::CannotRead);
    options.scaleFile = "kestavo";
    // The scale is a good one, so only the rule can fail. A rule that rounds needs its number of
    // places: "half-up" alone is refused, while "half-even:4" is read with places 4.
    options.rounding = "half-up";
    EXPECT_EQ(ScaleOf(options).error().kind, Kind::NoSuchRounding);
    options.rounding = "half-even:4";
    EXPECT_EQ(ScaleOf(options)->grades.rounding.places, 4);
}

// The rule decides the grade, exactly: 79.995 rounds half up to 80.00, B.
TEST_F(CourseGradesTest, TheRuleOfAListGradesTheShownPercentage) {
    // 79.995 has no exact binary form, so rounding the nearest double could go either way. The
    // expected 80.00 needs the decimal value to be taken as a true half. With 80 as the lowest
    // mark for B, that last digit decides between B and B-.
    Options options = For("Name,Mark\nAnn,79.995\nBob,79.994\n");
    options.fullMarks = {"100"};
    options.rounding = "half-up:2";
    EXPECT_EQ(Graded(options),
              "Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
              "Ann,79.995,80.00 %,B,3.00,Good,First Class\n"
              "Bob,79.994,79.99 %,B-,2.70,Good,Second Class\n");
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    // Graded as shown: no row is rounded up past its grade.
    EXPECT_EQ(outcome->columns[0].roundedUp.count, 0u);
}

// ---------------------------------------------------------------------------
// Course totals.

constexpr char kCourse[] =
    "Name,Quiz 1,Quiz 2,Quiz 3,Midterm,Final\n"
    "Out of,10,10,10,50,100\n"
    "Ann,8,6,9,EX,72\n"
    "Bob,10,EX,5,40,85\n"
    "Cy,absent,7,7,25,50\n"
    "Dee,EX,EX,EX,EX,EX\n"
    "Eve,,,,,\n"
    "Fay,, ,,EX,\n";

// Adds the weights and the dropped quiz to a list that has kCourse's columns; the names must match
// its header. The weights add up to 100 here, but only their proportions count: what is left out
// of a row leaves the divisor too, as in Ann's 100 - 10 - 30 = 60.
Options CourseOptions(Options options) {
    options.weights = {"Quiz 1=10", "Quiz 2=10", "Quiz 3=10", "Midterm=30", "Final=40"};
    options.dropLowest = {"Quiz*=1"};
    return options;
}

// A 30/30/40 course: the quizzes 10 each with the lowest dropped, an
// excused midterm left out. Ann: quiz 2 (60 %) dropped, (8 + 9 + 0.72 × 40)
// / 60 = 76.33 %; Bob: quiz 3 (50 %) dropped, (10 + 0.8 × 30 + 0.85 × 40)
// / 80 = 85 %; Cy: his missing quiz 1 counts as 0 and is dropped,
// (7 + 7 + 15 + 20) / 90 = 54.44 %.
TEST_F(CourseGradesTest, ACourseTotalWithAnExcusedTestAndADroppedQuiz) {
    // A missing mark counts as 0 only in a row that has some mark. Eve has none at all and Fay has
    // blanks beside one excused test, so both are left without a total and get no 0 %.
    Options options = CourseOptions(For(kCourse));
    options.summary = true;
    EXPECT_EQ(Graded(options),
              "Name,Quiz 1,Quiz 2,Quiz 3,Midterm,Final,Total,Grade,CGPA,Comment,Class\n"
              "Out of,10,10,10,50,100,,,,,\n"
              "Ann,8,6,9,EX,72,76.33 %,C+,2.30,Fair,Third Class\n"
              "Bob,10,EX,5,40,85,85 %,B+,3.30,Good,First Class\n"
              "Cy,absent,7,7,25,50,54.44 %,F,0.00,Fail,No Class\n"
              "Dee,EX,EX,EX,EX,EX,,,,,\n"
              "Eve,,,,,,,,,,\n"
              "Fay,, ,,EX,,,,,,\n");
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(outcome->columns.size(), 6u);  // five components, then the total
    const ColumnOutcome& total = outcome->columns.back();
    EXPECT_EQ(total.role, ColumnOutcome::Role::Total);
    // This counts every row without a total. The summary splits the same three rows into one
    // excused and two with no mark, so its counts 3 + 1 + 2 make up the six students.
    EXPECT_EQ(total.noMark.count, 3u);  // Dee, Eve, Fay: no total
    ASSERT_TRUE(total.summary.has_value());
    EXPECT_EQ(total.summary->graded, 3u);
    EXPECT_EQ(total.summary->excused, 1u);  // Dee
    EXPECT_EQ(total.summary->noMark, 2u);
    // 49 / 90 is 54.444... %, so the summary holds the percentage as shown in the list, not the
    // unrounded one.
    EXPECT_EQ(total.summary->lowest, 54.44);
    EXPECT_EQ(total.summary->highest, 85);
    EXPECT_EQ(outcome->columns[0].role, ColumnOutcome::Role::Component);
    // Dee is not counted here, as an excused test is no missing mark in a component, although her
    // row does count among those without a total.
    EXPECT_EQ(outcome->columns[0].noMark.count, 3u);  // Cy, Eve, Fay
    // The summary was asked for, but with weights it is made for the total and not for a
    // component.
    EXPECT_FALSE(outcome->columns[0].summary.has_value());
    EXPECT_FALSE(outcome->mayBeWrong());
}

// A missing mark left out as an excused one is: Cy's quiz 2 and quiz 3 are
// 70 % each, the first dropped, (7 + 15 + 20) / 80 = 52.5 %.
TEST_F(CourseGradesTest, AMissingMarkMayLeaveTheTotal) {
    Options options = CourseOptions(For(kCourse));
    // Cy's quiz 1 now leaves the total before the lowest is dropped, so a second quiz goes as well
    // and the divisor falls from 90 to 80. The two quizzes left are equal, so it does not matter
    // which one is dropped.
    options.missingAsExcused = true;
    options.rounding = "half-even:3";
    options.totalName = "Course";
    const std::string graded = Graded(options);
    EXPECT_NE(graded.find("Name,Quiz 1,Quiz 2,Quiz 3,Midterm,Final,Course,Grade,CGPA,Comment,"
                          "Class\n"),
              std::string::npos)
        << graded;
    // Ann has no missing mark, so only the number of places changes for her. The line break at the
    // start of the text sought ties it to the beginning of a row.
    EXPECT_NE(graded.find("\nAnn,8,6,9,EX,72,76.333 %,C+,"), std::string::npos) << graded;
    // A rule fills up its places with zeros, so 52.5 is shown as 52.500, while a total without a
    // rule is shown as plain 85 %.
    EXPECT_NE(graded.find("\nCy,absent,7,7,25,50,52.500 %,F,"), std::string::npos) << graded;
}

// 50/50, 65/100, 12/24: by percentage 12/24 (50 %) goes, though 65/100
// loses the most points: (1 + 0.65) / 2 = 82.5 %, B.
TEST_F(CourseGradesTest, DropsByPercentageNotByPoints) {
    // The marks are chosen so that the two ways of dropping disagree. B loses 35 points and C only
    // 12, and dropping B would give (1 + 0.5) / 2 = 75 % instead of 82.5 %.
    Options options = For("Name,A,B,C\nOut of,50,100,24\nFay,50,65,12\n");
    options.weights = {"A=1", "B=1", "C=1"};
    options.dropLowest = {"*=1"};
    EXPECT_EQ(Graded(options),
              "Name,A,B,C,Total,Grade,CGPA,Comment,Class\nOut of,50,100,24,,,,,\n"
              "Fay,50,65,12,82.5 %,B,3.00,Good,First Class\n");
}

// Each component's full mark from its own column, and a component that is
// a date: the row's total is left empty, and it may be wrong.
TEST_F(CourseGradesTest, FullMarksByColumnAndAComponentThatIsADate) {
    // Bob's date is not treated as a missing mark: counted as 0 it would give him 3 × 0.5 / 4 =
    // 37.5 %, but he gets no total at all. Cy's exam mark of 0 is a real mark and stays in his
    // total.
    Options options =
        For("Name,Lab,Lab max,Exam,Exam max\nAnn,3,4,30,40\nBob,2024-03-01,4,20,40\nCy,1,2,0,40\n");
    options.weights = {"Lab=1", "Exam=3"};
    // One column for each weight, in the same order.
    options.fullMarkColumns = {"Lab max", "Exam max"};
    options.scaleFile = "pass-fail";
    // Ann (0.75 + 3 × 0.75) / 4 = 75 %; Cy (0.5 + 0) / 4 = 12.5 %.
    EXPECT_EQ(Graded(options),
              "Name,Lab,Lab max,Exam,Exam max,Total,Grade\nAnn,3,4,30,40,75 %,Pass\n"
              "Bob,2024-03-01,4,20,40,,\nCy,1,2,0,40,12.5 %,Fail\n");
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->columns[0].dates.count, 1u);
    EXPECT_TRUE(outcome->mayBeWrong());
}

// A header that holds "Total" already: the total's columns say whose they are.
TEST_F(CourseGradesTest, TheTotalsColumnsBesideAHeadersOwn) {
    // The list's own Total of 70 carries no weight and is copied unchanged. The new total is 7 /
    // 10 = 70 %. Both new columns get the addition to their names, Grade too, although only Total
    // was taken.
    Options options = For("Name,Test,Total\nAnn,7,70\n");
    options.weights = {"Test=1"};
    options.fullMarks = {"10"};
    options.scaleFile = "pass-fail";
    EXPECT_EQ(Graded(options),
              "Name,Test,Total,Total (course total),Grade (course total)\nAnn,7,70,70 %,Pass\n");
}

struct UsageCase {
    const char* name;
    // Changes the good options of CourseOptions in place, so each case differs from a working
    // request only by what it does here.
    std::function<void(Options&)> change;
    std::string says;  // a part of the failure's words
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusesTotalOptions : public CourseGradesTest,
                            public testing::WithParamInterface<UsageCase> {};

// Calls Run and not Graded, because the kind and the words are checked apart. The directory is new
// for each test, so a graded.csv found at the end could only come from this refused run.
TEST_P(RefusesTotalOptions, WithNothingWritten) {
    Options options = CourseOptions(For(kCourse));
    GetParam().change(options);
    const auto outcome = Run(options);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, Kind::Usage);
    EXPECT_NE(outcome.error().detail.find(GetParam().says), std::string::npos)
        << outcome.error().detail;
    EXPECT_FALSE(fs::exists(dir_ / "graded.csv"));
}

// Column names are compared without case or outer spaces, so "quiz 1 =3" names Quiz 1 a second
// time. A weight must be above 0, and a count of dropped marks must be at least 1.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusesTotalOptions,
    testing::Values(
        UsageCase{"WithMark", [](Options& o) { o.marks = {"Final"}; }, "either --weight or --mark"},
        UsageCase{"WithSeveralMarks",
                  [](Options& o) {
                      o.marks = {"Final", "Midterm"};
                  },
                  "either --weight or --mark"},
        UsageCase{"DropWithoutWeight",
                  [](Options& o) {
                      // The --drop-lowest of CourseOptions stays behind. A mark is named in place
                      // of the weights, so the request still has a column to grade and the
                      // leftover option is what gets refused.
                      o.weights.clear();
                      o.marks = {"Final"};
                  },
                  "--drop-lowest goes with --weight"},
        UsageCase{"WeightNotANumber", [](Options& o) { o.weights[0] = "Quiz 1=ten"; },
                  "--weight takes COLUMN=W"},
        UsageCase{"WeightZero", [](Options& o) { o.weights[0] = "Quiz 1=0"; },
                  "--weight takes COLUMN=W"},
        UsageCase{"WeightBelowZero", [](Options& o) { o.weights[0] = "Quiz 1=-3"; },
                  "--weight takes COLUMN=W"},
        UsageCase{"WeightWithoutAColumn", [](Options& o) { o.weights[0] = "=3"; },
                  "--weight takes COLUMN=W"},
        UsageCase{"ColumnTwice", [](Options& o) { o.weights[1] = "quiz 1 =3"; }, "twice"},
        UsageCase{"DropNotACount", [](Options& o) { o.dropLowest = {"Quiz*=one"}; },
                  "--drop-lowest takes PATTERN=N"},
        UsageCase{"DropNone", [](Options& o) { o.dropLowest = {"Quiz*=0"}; },
                  "--drop-lowest takes PATTERN=N"},
        UsageCase{"PatternOfNoColumn", [](Options& o) { o.dropLowest = {"Lab*=1"}; },
                  "matches none"},
        UsageCase{"TwoPatternsOfAColumn",
                  [](Options& o) {
                      // Each pattern is good by itself, but Quiz 3 fits both, which would leave
                      // two counts for one column.
                      o.dropLowest = {"Quiz*=1", "*3=1"};
                  },
                  "both match"},
        UsageCase{"BothMissingRules",
                  [](Options& o) {
                      o.missingAsExcused = true;
                      o.missingAsZero = true;
                  },
                  "--missing-as-excused or --missing-as-zero"},
        UsageCase{"ABlankTotalName", [](Options& o) { o.totalName = " "; }, "--total-name"},
        UsageCase{"FullMarksOfAnotherCount",
                  [](Options& o) {
                      // Two full marks against five weights, so they cannot be paired off.
                      o.fullMarks = {"10", "20"};
                  },
                  "once for each --weight"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// A star stands for any run of characters, even an empty one, and a question mark for exactly one.
// The pattern must cover the whole header, whose outer spaces do not count. In "abcabd" the star
// has to give up its first try: "ab" fits at the start, but c is not d, and only the later "abd"
// fits.
TEST(MatchesPattern, AsFileNamesDoWithoutCase) {
    const struct {
        const char* header;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Quiz 1", "Quiz*", true},
        {"quiz 12", "QUIZ*", true},
        {"Quiz", "Quiz*", true},
        {"Pop quiz", "Quiz*", false},
        {"Quiz 1", "Quiz ?", true},
        {"Quiz 10", "Quiz ?", false},
        {"Lab A", "*a", true},
        {"Lab B", "*a", false},
        {" Test 2 ", "test ?", true},
        {"", "*", true},
        {"x", "", false},
        {"a*b", "a*b", true},
        {"abcabd", "*abd", true},
        {"abcab", "*a*b*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.header, c.pattern), c.matches) << c.header << " " << c.pattern;
    // Bounded on a long header: a pattern of many stars fails in time.
    EXPECT_FALSE(MatchesPattern(std::string(20000, 'a'), std::string(50, '*') + "b"));
}

}  // namespace
}  // namespace classlist
