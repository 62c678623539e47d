/*
 * Exercises class-list grading from end to end: a list and a set of options go in, and the bytes
 * written, the Outcome or Failure returned and the files left in the directory are compared with
 * what is expected. The file tests share a fixture with a temporary directory, and its order of
 * use matters: For writes the list and gives the options, the test changes them, Run grades, and
 * Graded reads what Run left. Parameterized suites keep their cases in tables. Other tests go
 * without a list file and drive the grader, the counters or the scale reader directly. Expected
 * results come from the grading engine itself or are spelt out in the tables.
 */
#include "classlist/class_list.h"
#include "classlist/columns.h"
#include "classlist/mark_grader.h"
#include "classlist/request.h"
#include "classlist/scale.h"
#include "classlist/summary.h"
#include "grading/grading.h"
#include "tests/classlist/file_bytes.h"
#include "tests/classlist/temporary_directory.h"
#include "tests/usual_scale.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace classlist {
namespace {

namespace fs = std::filesystem;
using Kind = Failure::Kind;

// One row that was not graded: the line it starts on and the reason. The defaulted comparison lets
// whole vectors be compared at once, so a missing row, an extra row and a wrong reason all fail
// the same expectation.
struct Event {
    std::size_t line;
    Ungraded why;
    bool operator==(const Event&) const = default;
};

// Spreads the kept runs back into single lines, both ends included: the runs {2, 2} and {4, 6}
// give 2, 4, 5, 6. NoteLines stops keeping runs at some point, so the result can be shorter than
// lines.count, and a test about the total has to look at count as well.
std::vector<std::size_t> LinesOf(const NoteLines& lines) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < lines.runCount; ++i)
        for (std::size_t line = lines.runs[i].first; line <= lines.runs[i].last; ++line)
            kept.push_back(line);
    return kept;
}

// The rows not graded, in order of their lines.
std::vector<Event> Events(const ColumnOutcome& column) {
    std::vector<Event> events;
    // The lists of lines stand in an array indexed by reason, so the index is cast back to the
    // enumerator it stands for.
    for (std::size_t kind = 0; kind < kUngradedKinds; ++kind)
        for (const std::size_t line : LinesOf(column.ungraded[kind]))
            events.push_back({line, Ungraded(kind)});
    // The loops collect reason by reason, which leaves the lines grouped by reason. Sorted, they
    // come in the order of the list, the order in which the expectations are written.
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.line < b.line; });
    return events;
}

// Each test in a directory of its own: the class list in, the graded list out.
class ClassListTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTemporaryDirectory("kestavo-class-list"); }
    // Removes the directory with whatever a test made in it. remove_all does not follow symbolic
    // links, so a link goes and its target is not touched through it.
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the list and gives options that grade it out of 100 into graded.csv beside it. The
    // rest stays at the defaults of Options, so a test changes just what it is about. No mark
    // column is set here; the run then looks for one called "Mark". A second list in the same test
    // can be written over list.csv with Write, which keeps the options as changed.
    Options For(const std::string& csv) {
        Write(dir_ / "list.csv", csv);
        Options options;
        options.input = (dir_ / "list.csv").string();
        options.output = (dir_ / "graded.csv").string();
        options.fullMarks = {"100"};
        return options;
    }
    // The options are turned into a request first, and a failure there is passed on without any
    // grading. A test sees it in the same form as a failure of the grading itself, so it need not
    // know which of the two steps refused.
    std::expected<Outcome, Failure> Run(const Options& options) {
        const auto request = MakeRequest(options);
        if (!request) return std::unexpected(request.error());
        return GradeClassList(*request);
    }
    // Reads the output name that For sets; a test that sends the output elsewhere has to read that
    // file itself.
    std::string Graded() { return Read(dir_ / "graded.csv"); }
    // The directory's files, to show that nothing was left behind.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives the entries in no set order, so the names are sorted before
        // they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Set in SetUp, so it is there for the test bodies but not for the case tables, which belong
    // to no fixture. A case that needs a path takes it from the options or is handed the
    // directory.
    fs::path dir_;
};

// The five texts the window shows for a mark, as CSV cells.
std::string WindowTexts(const std::string& mark, const std::string& fullMark,
                        const std::array<std::string, 11>& thresholds) {
    // Goes straight to the engine and past the class-list code, so that a comparison with it shows
    // that the two agree. The thresholds are texts, as the engine takes them.
    grading::GradingInput input{mark, fullMark, thresholds};
    const grading::GradingOutcome outcome = grading::EvaluateGrading(input);
    // The cells follow the order of the added columns: percentage, grade, CGPA, comment, class.
    // Without a grade four commas are added, so with no percentage either the result is ",,,,",
    // five empty fields.
    std::string cells = outcome.percentageDisplay.value_or("");
    if (outcome.grade)
        for (const std::string* text : {&outcome.grade->gradeLetter, &outcome.grade->cgpaText,
                                        &outcome.grade->comment, &outcome.grade->classText})
            cells += "," + *text;
    else
        cells += ",,,,";
    return cells;
}

// Copies the lowest marks of the usual scale, from A+ down to D, into the texts that GradingInput
// takes. kDefaultMarks must hold at least eleven entries, one for each place in the array.
std::array<std::string, 11> UsualThresholds() {
    std::array<std::string, 11> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kestavo::testing::kDefaultMarks[i];
    return texts;
}

// Each row's full mark from a column instead of --full-mark.
void UseFullMarkColumn(Options& options, const char* column) {
    // The clearing is needed because For has set a full mark of 100, and a full mark given
    // together with a full-mark column is refused as Kind::Usage, which the BothFullMarks case
    // checks.
    options.fullMarks.clear();
    options.fullMarkColumns = {column};
}

// Starts with a comma so that it can follow a list's own header, and ends the line with a bare LF.
// Lists with another delimiter or line ending spell their whole header out.
constexpr char kHeaderResults[] = ",Percentage,Grade,CGPA,Comment,Class\n";

// ---------------------------------------------------------------------------
// Every row gives the texts the window would show for it.

struct EngineCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must not repeat within the suite.
    const char* name;
    std::vector<std::pair<std::string, std::string>> marks;  // mark, full mark
    bool fullMarkColumn;                                     // else --full-mark with the first's
    // Without a value the usual scale applies. With one, the text goes to the run as it stands and
    // is also split by the test for the engine.
    std::optional<std::string> thresholds;
    bool missingAsZero = false;
};

// The marks of these cases that hold no number.
bool NoNumber(const std::string& mark) {
    // Knows just the two such texts in kMarksOf100, "" and "abc". A case with another text that
    // holds no number has to be added here, or the test would expect the engine's results for it
    // instead of empty ones.
    return mark.empty() || mark == "abc";
}

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails;
// without it the bytes of the object would be printed.
void PrintTo(const EngineCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class GradesLikeTheWindow : public ClassListTest, public testing::WithParamInterface<EngineCase> {};

TEST_P(GradesLikeTheWindow, RowByRow) {
    // The list and the expected output are built side by side. Each expected row starts with the
    // bytes of its own input row and goes on with what the engine gives for the mark, so a
    // difference points at the class-list code.
    const EngineCase& c = GetParam();
    std::string csv = c.fullMarkColumn ? "Name,Mark,Out of\n" : "Name,Mark\n";
    std::string expected = c.fullMarkColumn ? "Name,Mark,Out of" : "Name,Mark";
    expected += kHeaderResults;
    std::array<std::string, 11> thresholds = UsualThresholds();
    if (c.thresholds) {
        std::size_t k = 0;
        std::string_view rest = *c.thresholds;
        // Cuts the text at each comma and leaves the last piece for the line after the loop.
        // "95,90,85,85,80,75,70,65,65,55,50" has ten commas, so k runs from 0 to 9 in here and
        // stands at 10 afterwards. A case must give exactly eleven marks, as many as the array
        // holds.
        for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; ++k) {
            thresholds[k] = rest.substr(0, comma);
            rest.remove_prefix(comma + 1);
        }
        thresholds[k] = rest;
    }
    int student = 0;
    for (const auto& [mark, fullMark] : c.marks) {
        // Built once and used for both sides, since the unquoted fields of these rows have to come
        // back byte for byte.
        const std::string row = "S" + std::to_string(++student) + "," + mark +
                                (c.fullMarkColumn ? "," + fullMark : std::string());
        csv += row + "\n";
        // Without a full-mark column the run gets one full mark, that of the first pair, and the
        // second values of the other pairs go unused.
        const std::string used = c.fullMarkColumn ? fullMark : c.marks.front().second;
        // A mark without a number leaves five empty results, whatever the engine would say of it.
        // With missingAsZero the row must match what the engine gives for the same text.
        const bool empty = NoNumber(mark) && !c.missingAsZero;
        expected += row + "," + (empty ? ",,,," : WindowTexts(mark, used, thresholds)) + "\n";
    }
    Options options = For(csv);
    if (c.fullMarkColumn) {
        // The header says "Out of"; the lower-case name shows that the full-mark column is found
        // without regard to case.
        UseFullMarkColumn(options, "out of");
    } else {
        options.fullMarks = {c.marks.front().second};
    }
    options.thresholds = c.thresholds;
    options.missingAsZero = c.missingAsZero;
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(), expected);
}

// 97 and 96.99 stand on the two sides of the usual lowest mark of A+, while 96.996 shows as 97 and
// stays below it; 59.999 does the same at D. 150 and -5 lie outside 0 to 100, 1e400 is more than a
// double holds, and " 8 5 " has a blank between its digits.
const std::vector<std::pair<std::string, std::string>> kMarksOf100 = {
    {"97", "100"},    {"96.99", "100"}, {"96.996", "100"}, {"59.999", "100"}, {"34.8", "100"},
    {"150", "100"},   {"-5", "100"},    {"", "100"},       {"abc", "100"},    {"57", "100"},
    {"1e400", "100"}, {" 8 5 ", "100"}, {"80", "100"},     {"77", "100"},     {"70", "100"}};

// EditedThresholds has equal neighbours twice, 85,85 and 65,65. OneFullMarkOfThree gives
// percentages that do not end, such as 66.67 % for 2 of 3. In FullMarkColumn each row has its own
// full mark: 34.8 of 40 is 87 %, right at A-, and 1 of 800 is 0.125 %, halfway between two shown
// hundredths. The other rows try a negative, a zero, an empty and an out-of-range full mark, and a
// quotient too large for a double.
INSTANTIATE_TEST_SUITE_P(
    ClassLists, GradesLikeTheWindow,
    testing::Values(
        EngineCase{"UsualThresholds", kMarksOf100, false, std::nullopt},
        EngineCase{"EditedThresholds", kMarksOf100, false, "95,90,85,85,80,75,70,65,65,55,50"},
        EngineCase{"MissingAsZero", kMarksOf100, false, std::nullopt, true},
        EngineCase{"OneFullMarkOfThree", {{"2", "3"}, {"1", "3"}, {"3", "3"}}, false, std::nullopt},
        EngineCase{"FullMarkColumn",
                   {{"2", "3"},
                    {"34.8", "40"},
                    {"1", "800"},
                    {"3", "800"},
                    {"50", "-100"},
                    {"5", "0"},
                    {"5", ""},
                    {"1e300", "1e-300"},
                    {"5.1", "7"},
                    {"7", "1e400"}},
                   true,
                   std::nullopt,
                   false}),
    [](const testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// CSV as spreadsheets write it: every byte of every row comes back.

struct DialectCase {
    // The input is written as it stands and compared with the whole output, so line endings, the
    // byte order mark and quoting all count.
    const char* name;
    std::string in;
    std::string out;
};

void PrintTo(const DialectCase& c, std::ostream* out) {
    *out << c.name;
}

class KeepsEveryByte : public ClassListTest, public testing::WithParamInterface<DialectCase> {};

TEST_P(KeepsEveryByte, OfEveryRow) {
    const auto outcome = Run(For(GetParam().in));
    // What is streamed is evaluated only when the assertion fails, so error() is not called on an
    // outcome that has a value.
    ASSERT_TRUE(outcome.has_value()) << int(outcome.error().kind);
    EXPECT_EQ(Graded(), GetParam().out);
}

// On the usual scale 50 is below the 60 that D needs, and 80 just reaches B. Both texts start with
// a comma, to follow a row that ends with its mark, and fit lists with commas and decimal points.
const std::string kFifty = ",50 %,F,0.00,Fail,No Class";
const std::string kEighty = ",80 %,B,3.00,Good,First Class";

// The results take the list's delimiter, and with semicolons a decimal comma: 3,00. In
// ShortRowsArePadded Bob has one field of three, so two empty fields come before his five empty
// results, seven commas in all, while a row of nothing but empty fields comes back without padding
// or results. Blank lines are dropped, even above the header. The header's line ending is used
// throughout: in OneColumn the row that ended with CR LF is written with LF. A missing newline at
// the end is added.
INSTANTIATE_TEST_SUITE_P(
    Spreadsheets, KeepsEveryByte,
    testing::Values(
        DialectCase{"QuotedFields", "Name,Mark\n\"Smith, \"\"Jo\"\"\nJr\",50\n",
                    std::string("Name,Mark") + kHeaderResults + "\"Smith, \"\"Jo\"\"\nJr\",50" +
                        kFifty + "\n"},
        DialectCase{"NeedlessQuotesGo", "\"Name\",\"Mark\"\n\"Ann\",\"80\"\n",
                    std::string("Name,Mark") + kHeaderResults + "Ann,80" + kEighty + "\n"},
        DialectCase{"CrLf", "Name,Mark\r\nAnn,80\r\n",
                    "Name,Mark,Percentage,Grade,CGPA,Comment,Class\r\nAnn,80" + kEighty + "\r\n"},
        DialectCase{
            "ByteOrderMark", "\xEF\xBB\xBFMark,Name\n80,Ann\n",
            "\xEF\xBB\xBFMark,Name" + std::string(kHeaderResults) + "80,Ann" + kEighty + "\n"},
        DialectCase{"Semicolons", "Name;Mark\n\"A;B\";80\n",
                    "Name;Mark;Percentage;Grade;CGPA;Comment;Class\n\"A;B\";80;80 %;B;3,00;Good;"
                    "First Class\n"},
        DialectCase{"Tabs", "Name\tMark\nA, B\t80\n",
                    "Name\tMark\tPercentage\tGrade\tCGPA\tComment\tClass\nA, B\t80\t80 %\tB\t3.00\t"
                    "Good\tFirst Class\n"},
        DialectCase{"NoNewlineAtTheEnd", "Name,Mark\nAnn,80",
                    std::string("Name,Mark") + kHeaderResults + "Ann,80" + kEighty + "\n"},
        DialectCase{"BlankLinesHoldNoRow", "\nName,Mark\n\n\nAnn,80\n\n",
                    std::string("Name,Mark") + kHeaderResults + "Ann,80" + kEighty + "\n"},
        DialectCase{"ShortRowsArePadded", "Name,Mark,Notes\nAnn,80\nBob\n",
                    std::string("Name,Mark,Notes") + kHeaderResults + "Ann,80," + kEighty +
                        "\nBob,,,,,,,\n"},
        DialectCase{"EmptyFieldsAndBlanksStay", "Name,Mark,Notes\n  Ann , ,\n",
                    std::string("Name,Mark,Notes") + kHeaderResults + "  Ann , ,,,,,,\n"},
        DialectCase{"EmptyRowsComeBackAsTheyWere", "Name;Mark;Notes\n;;\nAnn;80;\n;\n",
                    "Name;Mark;Notes;Percentage;Grade;CGPA;Comment;Class\n;;\nAnn;80;;80 %;B;"
                    "3,00;Good;First Class\n;\n"},
        DialectCase{
            "BytesThatAreNotUtf8", "Name,Mark\nA\xFF\xFE\x80,80\n",
            std::string("Name,Mark") + kHeaderResults + "A\xFF\xFE\x80,80" + kEighty + "\n"},
        DialectCase{"OneColumn", "Mark\n\n80\r\n",
                    std::string("Mark") + kHeaderResults + "80" + kEighty + "\n"},
        DialectCase{"LoneCarriageReturnsStay", "Name,Mark\rAnn,80\r",
                    "Name,Mark,Percentage,Grade,CGPA,Comment,Class\rAnn,80" + kEighty + "\r"}),
    [](const testing::TestParamInfo<DialectCase>& info) { return info.param.name; });

TEST_F(ClassListTest, AFieldOfAMegabyteComesBackWhole) {
    // The field holds 524,288 commas, one doubled quotation mark and 1,048,576 letters. The commas
    // and the quotation mark mean that it has to be quoted again on the way out, over more than a
    // million and a half characters.
    const std::string note(1 << 20, 'x');
    const std::string quoted = "\"" + std::string(1 << 19, ',') + "\"\"" + note + "\"";
    ASSERT_TRUE(Run(For("Name,Mark,Note\nAnn,80," + quoted + "\n")).has_value());
    EXPECT_EQ(Graded(),
              std::string("Name,Mark,Note") + kHeaderResults + "Ann,80," + quoted + kEighty + "\n");
}

TEST_F(ClassListTest, NoHeaderTakesColumnsByNumber) {
    // Without a header the output has no header either, and columns count from 1. 80 of 3 is
    // 2666.67 %, which grades as A+ however far above 100 it lies; 2 of 3 is 66.67 %, which
    // reaches D+ at 63 but not C- at 67.
    Options options = For("Ann,80,3\nBob,2,3\n");
    options.header = false;
    options.marks = {"2"};
    UseFullMarkColumn(options, "3");
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(),
              "Ann,80,3,2666.67 %,A+,4.00,Excellent,First Class\n"
              "Bob,2,3,66.67 %,D+,1.30,Passing,No Class\n");
}

TEST_F(ClassListTest, ColumnsByNameIgnoreCaseAndBlanksThenByNumber) {
    // Case and the blanks around a name are ignored in the search, yet the header is written back
    // with both. The second run overwrites the first one's output, and the same bytes show that
    // the name and the number 2 lead to one column.
    Options options = For(" name , MARK \nAnn,80\n");
    options.marks = {"mark"};
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(), std::string(" name , MARK ") + kHeaderResults + "Ann,80" + kEighty + "\n");
    options.marks = {"2"};
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(), std::string(" name , MARK ") + kHeaderResults + "Ann,80" + kEighty + "\n");
}

// ---------------------------------------------------------------------------
// Rows that cannot be graded are written and reported, by the line they start on.

TEST_F(ClassListTest, UngradedRowsAreWrittenAndReportedByTheirFirstLine) {
    Options options =
        For("Name,Mark,Out of\r\n"      // line 1
            "\"Two\r\nlines\",5,0\r\n"  // lines 2-3: full mark 0
            "\r\n"                      // line 4: blank
            "Big,1e400,100\r\n"         // line 5
            "Short,5\r\n"               // line 6
            "Huge,1e300,1e-300\r\n"     // line 7
            "Ok,80,100\r\n"             // line 8
            "Wide,5,1e400\r\n");        // line 9
    UseFullMarkColumn(options, "Out of");
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->rows, 6u);
    EXPECT_EQ(outcome->columns.at(0).notGraded(), 5u);
    EXPECT_TRUE(outcome->mayBeWrong());
    EXPECT_EQ(Events(outcome->columns[0]), (std::vector<Event>{{2, Ungraded::FullMarkReadsZero},
                                                               {5, Ungraded::MarkOutOfRange},
                                                               {6, Ungraded::RowTooShort},
                                                               {7, Ungraded::PercentageOutOfRange},
                                                               {9, Ungraded::FullMarkOutOfRange}}));
    // The short row gets one empty field for its missing full mark and then its five empty
    // results. The line break inside the quotes comes back as it was.
    EXPECT_EQ(Graded(),
              "Name,Mark,Out of,Percentage,Grade,CGPA,Comment,Class\r\n"
              "\"Two\r\nlines\",5,0,,,,,\r\n"
              "Big,1e400,100,,,,,\r\n"
              "Short,5,,,,,,\r\n"
              "Huge,1e300,1e-300,,,,,\r\n"
              "Ok,80,100,80 %,B,3.00,Good,First Class\r\n"
              "Wide,5,1e400,,,,,\r\n");
}

TEST_F(ClassListTest, AThresholdBeyondRangeIsRefusedBeforeAnyRow) {
    // 1e400 is more than a double holds. The count of this failure is the grade's place, counted
    // from 0, so 0 means A+. Ann and Bob could both be read, yet no output may exist, not even one
    // with just a header.
    Options options = For("Name,Mark\nAnn,50\nBob,98\n");
    options.thresholds = "1e400,90,87,83,80,77,73,70,67,63,60";
    const auto outcome = Run(options);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, Kind::LowestMarkOutOfRange);
    EXPECT_EQ(outcome.error().count, 0u);
    EXPECT_FALSE(fs::exists(dir_ / "graded.csv"));
}

// ---------------------------------------------------------------------------
// Failures: nothing is written, and what stood there stays.

struct FailureCase {
    const char* name;
    std::string csv;
    // A plain function pointer, which a lambda without captures converts to. A case that needs a
    // path therefore takes it from the options, where For has put the real input and output.
    void (*change)(Options&);
    Kind kind;
    // 0 where the failure belongs to no line of the list, such as one in the options.
    std::size_t line;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class StopsWithNothingWritten : public ClassListTest,
                                public testing::WithParamInterface<FailureCase> {};

TEST_P(StopsWithNothingWritten, AndTheOldOutputStays) {
    const FailureCase& c = GetParam();
    Options options = For(c.csv);
    // An old output is put in place first, so that a run which empties or replaces it before
    // failing is caught. The list is compared as well, for the cases where an output names the
    // input, and the names of the files show that no temporary file stayed behind.
    Write(dir_ / "graded.csv", "what was there\n");
    c.change(options);
    const auto outcome = Run(options);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, c.kind);
    EXPECT_EQ(outcome.error().line, c.line);
    EXPECT_EQ(Graded(), "what was there\n");
    EXPECT_EQ(Read(dir_ / "list.csv"), c.csv);
    EXPECT_EQ(Files(), (std::vector<std::string>{"graded.csv", "list.csv"}));
}

const std::string kList = "Name,Mark,Out of\nAnn,80,100\n";

// Without a header, no row of full marks can give them.
void NoFullMarkNorHeader(Options& options) {
    options.fullMarks.clear();
    options.header = false;
}

INSTANTIATE_TEST_SUITE_P(Failures, StopsWithNothingWritten,
                         testing::
                             Values(
                                 FailureCase{"UnknownMarkColumn", kList,
                                             [](Options& o) { o.marks = {"Score"}; },
                                             Kind::UnknownColumn, 1},
                                 FailureCase{"ColumnNumberBeyondTheHeader", kList,
                                             [](Options& o) { o.marks = {"4"}; },
                                             Kind::UnknownColumn, 1},
                                 FailureCase{"UnknownFullMarkColumn", kList,
                                             [](Options& o) { UseFullMarkColumn(o, "Total"); },
                                             Kind::UnknownFullMarkColumn, 1},
                                 FailureCase{"BothFullMarks", kList,
                                             [](Options& o) { o.fullMarkColumns = {"Out of"}; },
                                             Kind::Usage, 0},
                                 FailureCase{"NoFullMark", kList,
                                             [](Options& o) { o.fullMarks.clear(); },
                                             Kind::NoFullMark, 0},
                                 FailureCase{"NoFullMarkNorHeader", kList, NoFullMarkNorHeader,
                                             Kind::Usage, 0},
                                 FailureCase{"FullMarkForty", kList,
                                             [](Options& o) { o.fullMarks = {"forty"}; },
                                             Kind::FullMarkNoNumber, 0},
                                 FailureCase{"FullMarkZero", kList,
                                             [](Options& o) { o.fullMarks = {"0"}; },
                                             Kind::FullMarkReadsZero, 0},
                                 FailureCase{"FullMarkZeroWithADecimalComma", kList,
                                             [](Options& o) { o.fullMarks = {"0,0"}; },
                                             Kind::FullMarkReadsZero, 0},
                                 FailureCase{"FullMarkBeyondRange", kList,
                                             [](Options& o) { o.fullMarks = {"1e400"}; },
                                             Kind::FullMarkOutOfRange, 0},
                                 FailureCase{"FullMarkOutOf", kList,
                                             [](Options& o) { o.fullMarks = {"28/40"}; },
                                             Kind::FullMarkGoesOn, 0},
                                 FailureCase{"FullMarkOfTwoNumbers", kList,
                                             [](Options& o) { o.fullMarks = {"3 5"}; },
                                             Kind::FullMarkGoesOn, 0},
                                 FailureCase{"FullMarkInHexadecimal", kList,
                                             [](Options& o) { o.fullMarks = {"0x1A"}; },
                                             Kind::FullMarkGoesOn, 0},
                                 FailureCase{"FullMarkWithALetterO", kList,
                                             [](Options& o) { o.fullMarks = {"4O"}; },
                                             Kind::FullMarkGoesOn, 0},
                                 FailureCase{"FullMarkWithARemark", kList,
                                             [](Options& o) { o.fullMarks = {"35 (retake 38)"}; },
                                             Kind::FullMarkGoesOn, 0},
                                 FailureCase{"FullMarkCommaThenMore", kList,
                                             [](Options& o) { o.fullMarks = {"40,5x"}; },
                                             Kind::FullMarkGoesOn, 0},
                                 FailureCase{"FullMarkADate", kList,
                                             [](Options& o) { o.fullMarks = {"2024-03-01"}; },
                                             Kind::FullMarkIsDate, 0},
                                 FailureCase{"FullMarkATime", kList,
                                             [](Options& o) { o.fullMarks = {"12:30"}; },
                                             Kind::FullMarkIsDate, 0},
                                 FailureCase{"SecondFullMarkADate", kList,
                                             [](Options& o) {
                                                 // Two mark columns get two full marks. The first,
                                                 // 40, is a good one, so the failure has to come from
                                                 // checking the second too.
                                                 o.marks = {"Mark", "Out of"};
                                                 o.fullMarks = {"40", "01.03.2024"};
                                             },
                                             Kind::FullMarkIsDate, 0},
                                 FailureCase{"TwoFullMarksForThreeMarks", kList,
                                             [](Options& o) {
                                                 // Two full marks for three mark columns are neither
                                                 // one for all of them nor one for each, the two
                                                 // forms a run accepts.
                                                 o.marks = {"Mark", "Out of", "Name"};
                                                 o.fullMarks = {"10", "20"};
                                             },
                                             Kind::Usage, 0},
                                 FailureCase{"ThresholdsAndScale", kList,
                                             [](Options& o) {
                                                 // The scale file named is the class list, which is
                                                 // no scale at all; the expected Usage shows that
                                                 // giving both options is what stops the run.
                                                 o.thresholds = "97,90,87,83,80,77,73,70,67,63,60";
                                                 o.scaleFile = o.input;
                                             },
                                             Kind::Usage, 0},
                                 FailureCase{
                                     "DecimalCommaAndPoint", kList,
                                     [](Options& o) { o.decimalComma = o.decimalPoint = true; },
                                     Kind::Usage, 0},
                                 FailureCase{"ThresholdsTypedFromDUp", kList,
                                             [](Options& o) {
                                                 // The usual scale turned round: A would need 63
                                                 // where A+ needs 60. From A+ down to D the lowest
                                                 // marks may fall or stay equal, but not rise.
                                                 o.thresholds = "60,63,67,70,73,77,80,83,87,90,97";
                                             },
                                             Kind::LowestMarksRise, 0},
                                 FailureCase{"SummaryCsvIsTheOutput", kList,
                                             [](Options& o) { o.summaryCsv = o.output; },
                                             Kind::FilesAreOne, 0},
                                 FailureCase{"SummaryCsvIsTheOutputByAnotherPath", kList,
                                             [](Options& o) {
                                                 // The "." in the middle makes two different texts of
                                                 // one path, so comparing the options as strings
                                                 // would not find that the files are one.
                                                 const fs::path output(*o.output);
                                                 o.summaryCsv = (output.parent_path() / "." /
                                                                 output.filename())
                                                                    .string();
                                             },
                                             Kind::FilesAreOne, 0},
                                 FailureCase{"SummaryCsvIsTheInput", kList,
                                             [](Options& o) { o.summaryCsv = o.input; },
                                             Kind::OutputIsInput, 0},
                                 FailureCase{"NotesCsvIsTheInput", kList,
                                             [](Options& o) { o.notesCsv = o.input; },
                                             Kind::OutputIsInput, 0},
                                 FailureCase{"TenThresholds", kList,
                                             [](Options& o) {
                                                 // Ten lowest marks where eleven grades, A+ to D,
                                                 // need one each.
                                                 o.thresholds = "97,90,87,83,80,77,73,70,67,63";
                                             },
                                             Kind::ThresholdCount, 0},
                                 FailureCase{"LongDelimiter", kList,
                                             [](Options& o) { o.delimiter = ";;"; },
                                             Kind::Delimiter, 0},
                                 FailureCase{"NamedColumnWithoutHeader", kList,
                                             [](Options& o) { o.header = false; },
                                             Kind::NoHeaderColumnName, 0},
                                 FailureCase{"UnknownColumnAfterBlankLines", "\n\r\n" + kList,
                                             [](Options& o) { o.marks = {"Score"}; },
                                             Kind::UnknownColumn, 3},
                                 FailureCase{"EmptyInput", "", [](Options&) {}, Kind::EmptyList, 0},
                                 FailureCase{"OnlyBlankLines", "\n\r\n\r\n", [](Options&) {},
                                             Kind::EmptyList, 0},
                                 FailureCase{"UnterminatedQuote", kList + "\"Bob,5\nCid,6\n",
                                             [](Options&) {}, Kind::UnterminatedQuote, 3},
                                 FailureCase{"QuoteInsideAField", kList + "Bob,5\nCid \"C\",6\n",
                                             [](Options&) {}, Kind::MisplacedQuote, 4},
                                 FailureCase{"UnreadableInput",
                                             kList, [](Options& o) { o.input += ".missing"; },
                                             Kind::CannotRead, 0},
                                 FailureCase{"OutputIsTheInput", kList,
                                             [](Options& o) { o.output = o.input; },
                                             Kind::OutputIsInput, 0},
                                 FailureCase{"OutputIsTheInputByAnotherPath", kList,
                                             [](Options& o) {
                                                 const fs::path input(o.input);
                                                 o.output =
                                                     (input.parent_path() / "." / input.filename())
                                                         .string();
                                             },
                                             Kind::OutputIsInput, 0},
                                 FailureCase{"OutputInADirectoryThatIsAFile", kList,
                                             [](Options& o) { o.output = o.input + "/graded.csv"; },
                                             Kind::CannotWrite, 0}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return info.param.name;
                         });

// Two of the run's files that are one file, however they are named, stop
// the run before anything is written: every file stays as it was, and no
// other is left beside them.
TEST_F(ClassListTest, TwoNamesOfOneFileAreRefusedAndEveryFileStays) {
    // A complete and valid scale, so that a case which reads it as the scale can fail only for its
    // file names.
    const std::string scale =
        "Grade,Lowest mark\nA+,97\nA,90\nA-,87\nB+,83\nB,80\nB-,77\nC+,73\nC,70\nC-,67\nD+,63\n"
        "D,60\n";
    struct Case {
        const char* name;
        // Handed the directory, unlike the cases above, because links and new names have to be
        // made in it.
        void (*change)(Options&, const fs::path&);
        // The two roles in the order in which the failure gives them. In these cases the scale
        // comes before the output, the output before the summary and the summary before the notes.
        std::pair<FileRole, FileRole> roles;
    };
    const Case cases[] = {
        {"the scale is the output",
         [](Options& o, const fs::path& dir) {
             o.scaleFile = o.output = (dir / "scale.csv").string();
         },
         {FileRole::Scale, FileRole::Output}},
        {"the scale is the summary",
         [](Options& o, const fs::path& dir) {
             o.scaleFile = (dir / "scale.csv").string();
             o.summaryCsv = (dir / "." / "scale.csv").string();
         },
         {FileRole::Scale, FileRole::Summary}},
        {"the summary is a hard link of the output",
         [](Options& o, const fs::path& dir) {
             // A hard link is a second name of equal standing, with no path in it that leads to
             // the first. Resolving paths does not help here; the identity of the files has to be
             // compared.
             fs::create_hard_link(dir / "graded.csv", dir / "hard.csv");
             o.summaryCsv = (dir / "hard.csv").string();
         },
         {FileRole::Output, FileRole::Summary}},
        {"the notes are the output",
         [](Options& o, const fs::path& dir) { o.notesCsv = (dir / "." / "graded.csv").string(); },
         {FileRole::Output, FileRole::Notes}},
        {"the notes are the summary",
         [](Options& o, const fs::path& dir) {
             // new.csv does not exist yet, so there is no file whose identity could be compared.
             // The two spellings have to be recognised as one path.
             o.summaryCsv = (dir / "new.csv").string();
             o.notesCsv = (dir / "." / "new.csv").string();
         },
         {FileRole::Summary, FileRole::Notes}},
        {"the notes are the scale",
         [](Options& o, const fs::path& dir) {
             o.scaleFile = (dir / "scale.csv").string();
             o.notesCsv = (dir / "scale.csv").string();
         },
         {FileRole::Scale, FileRole::Notes}},
        {"the output and the summary are one new name, spelt two ways",
         [](Options& o, const fs::path& dir) {
             o.output = (dir / "new.csv").string();
             o.summaryCsv = (dir / "." / "new.csv").string();
         },
         {FileRole::Output, FileRole::Summary}},
#ifndef _WIN32  // symbolic links need a privilege on Windows
        {"the summary is a symbolic link to the scale",
         [](Options& o, const fs::path& dir) {
             // Here the path does lead on: the link has to be followed to see that writing the
             // summary would write over the scale.
             fs::create_symlink(dir / "scale.csv", dir / "link.csv");
             o.scaleFile = (dir / "scale.csv").string();
             o.summaryCsv = (dir / "link.csv").string();
         },
         {FileRole::Scale, FileRole::Summary}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the directory of the one test, so it is emptied first; otherwise
        // hard.csv from an earlier case would still stand when Files is called. The list, the
        // scale and the old output are then written afresh for every case.
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        Options options = For(kList);
        Write(dir_ / "scale.csv", scale);
        Write(dir_ / "graded.csv", "what was there\n");
        c.change(options, dir_);
        // Taken after the change, which may have added a link, so that a difference later on can
        // only come from the run.
        const std::vector<std::string> before = Files();
        const auto outcome = Run(options);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().kind, Kind::FilesAreOne);
        EXPECT_EQ(outcome.error().roles, c.roles);
        EXPECT_EQ(Read(dir_ / "scale.csv"), scale);
        EXPECT_EQ(Graded(), "what was there\n");
        EXPECT_EQ(Files(), before);
    }
}

TEST_F(ClassListTest, OutputIsTheInputThroughALink) {
    Options options = For(kList);
    fs::create_hard_link(dir_ / "list.csv", dir_ / "hard.csv");
    std::vector<std::string> names = {"hard.csv"};
#ifndef _WIN32  // symbolic links need a privilege on Windows
    fs::create_symlink(dir_ / "list.csv", dir_ / "link.csv");
    names.push_back("link.csv");
#endif
    // Writing through either link would overwrite the list itself, so its bytes are checked after
    // each run.
    for (const std::string& name : names) {
        options.output = (dir_ / name).string();
        const auto outcome = Run(options);
        ASSERT_FALSE(outcome.has_value()) << name;
        EXPECT_EQ(outcome.error().kind, Kind::OutputIsInput) << name;
        EXPECT_EQ(Read(dir_ / "list.csv"), kList);
    }
}

#ifndef _WIN32  // modes and symbolic links as POSIX has them
TEST_F(ClassListTest, AReplacedOutputKeepsItsModeAndALinkItsTarget) {
    Options options = For(kList);
    Write(dir_ / "old.csv", "old\n");
    ::chmod((dir_ / "old.csv").c_str(), 0640);
    // The output is named through the link. A run that simply renamed a new file onto that name
    // would replace the link and leave old.csv with its old text; the checks below tell the two
    // apart.
    fs::create_symlink(dir_ / "old.csv", dir_ / "via-link.csv");
    options.output = (dir_ / "via-link.csv").string();
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_TRUE(fs::is_symlink(dir_ / "via-link.csv"));
    EXPECT_EQ(Read(dir_ / "old.csv"),
              "Name,Mark,Out of" + std::string(kHeaderResults) + "Ann,80,100" + kEighty + "\n");
    // 0640 is reading and writing for the owner and reading for the group. A newly created file
    // would get its mode from the process's umask instead, so these bits must have been carried
    // over.
    EXPECT_EQ(fs::status(dir_ / "old.csv").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ClassListTest, ADeviceIsWrittenInPlace) {
    Options options = For(kList);
    options.output = "/dev/null";
    ASSERT_TRUE(Run(options).has_value());
    // A new file renamed onto the path would put an ordinary file in the device's place, which a
    // process with enough rights could do. The device therefore has to be opened and written, and
    // must still be one afterwards.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A notes file that cannot be written fails the run; the output stays as it was.
TEST_F(ClassListTest, ANotesFileOnAFullDiskFailsTheRun) {
    Options options = For("Name,Mark\nAnn,absent\n");
    Write(dir_ / "graded.csv", "what was there\n");
    // On Linux this device can be opened, but writing to it fails as if the disk were full. Ann's
    // missing mark makes a note, so there is something to write. An output put in place before the
    // notes were safely written would show below as changed.
    options.notesCsv = "/dev/full";
    const auto outcome = Run(options);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, Kind::CannotWrite);
    EXPECT_EQ(Graded(), "what was there\n");
}
#else
TEST_F(ClassListTest, ADeviceIsWrittenInPlace) {
    Options options = For(kList);
    // The null device of Windows; opening it for writing succeeds and what is written is
    // discarded.
    options.output = "NUL";
    ASSERT_TRUE(Run(options).has_value());
}
#endif

// ---------------------------------------------------------------------------
// Rows without a mark are not fails.

class LeavesRowsWithoutAMarkEmpty : public ClassListTest,
                                    public testing::WithParamInterface<std::string> {};

TEST_P(LeavesRowsWithoutAMarkEmpty, AndNamesThem) {
    const std::string list = "Name,Mark\nAnn,80\nBob," + GetParam() + "\nCid,80\n";
    Options options = For(list);
    auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(Graded(), std::string("Name,Mark") + kHeaderResults + "Ann,80" + kEighty + "\nBob," +
                            GetParam() + ",,,,,\nCid,80" + kEighty + "\n");
    // The row is named in a note, yet mayBeWrong stays false: a missing mark is told, not doubted.
    EXPECT_EQ(LinesOf(outcome->columns.at(0).noMark), std::vector<std::size_t>{3});
    EXPECT_FALSE(outcome->mayBeWrong());

    // The same list again, with missing marks as 0. Bob now gets 0 % and an F, and since he has
    // been graded he is no longer counted among the rows without a mark. His cell itself still
    // comes back as typed.
    options.missingAsZero = true;
    outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(Graded(), std::string("Name,Mark") + kHeaderResults + "Ann,80" + kEighty + "\nBob," +
                            GetParam() + ",0 %,F,0.00,Fail,No Class\nCid,80" + kEighty + "\n");
    EXPECT_EQ(outcome->columns.at(0).noMark.count, 0u);
}

// No function names these cases, because texts such as "n/a" hold characters that a test name may
// not have; GoogleTest numbers them instead. The cell of blanks differs from the empty one in that
// its blanks must be written back.
INSTANTIATE_TEST_SUITE_P(Cells, LeavesRowsWithoutAMarkEmpty,
                         testing::Values("", "   ", "absent", "ABS", "-", "n/a", "#DIV/0!"));

TEST_F(ClassListTest, NotesKeepTheFirstLinesAndTheCountOfEveryRow) {
    std::string list = "Name,Mark\n";
    for (int row = 0; row < 1000; ++row)
        list += row % 2 == 0 ? "A,absent\n" : row % 4 == 1 ? "B,150\n" : "C,-5\n";
    const auto outcome = Run(For(list));
    ASSERT_TRUE(outcome.has_value());
    const ColumnOutcome& column = outcome->columns.at(0);
    EXPECT_EQ(column.noMark.count, 500u);
    EXPECT_EQ(LinesOf(column.noMark),
              (std::vector<std::size_t>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
    EXPECT_EQ(column.outside.count, 500u);  // graded all the same, and said so
    EXPECT_EQ(LinesOf(column.outside),
              (std::vector<std::size_t>{3, 5, 7, 9, 11, 13, 15, 17, 19, 21}));
    EXPECT_FALSE(outcome->mayBeWrong());
}

// ---------------------------------------------------------------------------
// The notes file: every noted row, its mark cell's text as read.

TEST_F(ClassListTest, TheNotesFileNamesEachNoteOfEachRow) {
    Options options = For(
        "Name,Mark\nAnn,absent\nBob,28/40\n\"Cid, C\",12:30\nDan,150\nEve,\"34,8\"\nFay,86.996\n"
        "Gus,80,extra\nHal,\"x,\"\"y\"\"\"\nIvy,80\nJo,86.996\n");
    options.notesCsv = (dir_ / "notes.csv").string();
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    // Jo's mark is graded once, for Fay: the note is kept with its grade.
    EXPECT_EQ(Read(dir_ / "notes.csv"),
              "Line,Kind,Column,Text\n2,no mark,Mark,absent\n3,goes on,Mark,28/40\n"
              "4,date,Mark,12:30\n5,outside,Mark,150\n6,comma cut,Mark,\"34,8\"\n"
              "7,rounded up,Mark,86.996\n8,longer,,\n9,no mark,Mark,\"x,\"\"y\"\"\"\n"
              "11,rounded up,Mark,86.996\n");
    // 86.996 is shown as 87 % but lies below the 87 that A- needs, so Fay and Jo both get this
    // note.
    EXPECT_EQ(LinesOf(outcome->columns.at(0).roundedUp), (std::vector<std::size_t>{7, 11}));
}

TEST_F(ClassListTest, TheNotesFileOfADecimalCommaListWithTwoMarkColumns) {
    // 1.234,5 is 1234.5 with a grouping point; out of 1000 that is 123.45 %, so one cell gives two
    // notes, outside and grouped. The one full mark serves both columns. The notes file takes the
    // list's semicolons, so the comma in the text needs no quotes. Bob's empty cell is noted with
    // an empty text.
    Options options = For("Name;Test 1;Test 2\nAnn;1.234,5;absent\nBob;;20\n");
    options.marks = {"Test 1", "Test 2"};
    options.fullMarks = {"1000"};
    options.notesCsv = (dir_ / "notes.csv").string();
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Read(dir_ / "notes.csv"),
              "Line;Kind;Column;Text\n2;outside;Test 1;1.234,5\n2;grouped;Test 1;1.234,5\n"
              "2;no mark;Test 2;absent\n3;no mark;Test 1;\n");
}

// Every row, not only those the terminal's notes name.
TEST_F(ClassListTest, TheNotesFileHoldsEveryRowOfALongList) {
    std::string list = "Name,Mark\n";
    for (int row = 0; row < 50000; ++row) list += "S,absent\n";
    Options options = For(list);
    options.notesCsv = (dir_ / "notes.csv").string();
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->columns.at(0).noMark.count, 50000u);
    const std::string notes = Read(dir_ / "notes.csv");
    EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 50001);
    EXPECT_TRUE(notes.ends_with("\n50000,no mark,Mark,absent\n50001,no mark,Mark,absent\n"));
}

TEST_F(ClassListTest, AFailedRunLeavesTheOldNotesFile) {
    Options options = For("Name,Mark\nAnn,absent\n\"Bob,5\n");
    options.notesCsv = (dir_ / "notes.csv").string();
    Write(dir_ / "notes.csv", "old notes\n");
    const auto outcome = Run(options);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, Kind::UnterminatedQuote);
    EXPECT_EQ(Read(dir_ / "notes.csv"), "old notes\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"list.csv", "notes.csv"}));
}

// ---------------------------------------------------------------------------
// A percentage shown rounded up to a lowest mark that the grade does not reach.

struct RoundedCase {
    const char* name;
    std::string mark, fullMark;
    std::optional<std::string> thresholds;
    std::string shown;  // the percentage and grade written, worked out by hand
    bool noted;
};

void PrintTo(const RoundedCase& c, std::ostream* out) {
    *out << c.name;
}

class NotesAPercentageRoundedUp : public ClassListTest,
                                  public testing::WithParamInterface<RoundedCase> {};

TEST_P(NotesAPercentageRoundedUp, ToALowestMarkItDoesNotReach) {
    const RoundedCase& c = GetParam();
    Options options = For("Name,Mark\nAnn," + c.mark + "\n");
    options.fullMarks = {c.fullMark};
    options.thresholds = c.thresholds;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    // Takes what follows the header's line; the header here has no quoted line break, so the first
    // LF ends it.
    const std::string row = Graded().substr(Graded().find('\n') + 1);
    // The comma after the expected text matters: without it "97 %,A" would also match a row graded
    // A+.
    EXPECT_TRUE(row.starts_with("Ann," + c.mark + "," + c.shown + ",")) << row;
    EXPECT_EQ(outcome->columns.at(0).roundedUp.count, c.noted ? 1u : 0u);
    // The grade is the right one and only the rounded figure seems to contradict it, so the note
    // alone does not put the outcome in doubt.
    EXPECT_FALSE(outcome->mayBeWrong());
}

// 34.799 of 40 is 86.9975 %, shown as 87 but still B+, while 86.994 shows as 86.99 and contradicts
// nothing. 100.004 is shown as 100, where no higher grade begins, so it gets no note. With A-
// given at 87.5, 87.496 shows as 87.5 and misses it. In EqualNeighbours A+ and A both begin at 93,
// and 92.996 falls past both of them to A-.
INSTANTIATE_TEST_SUITE_P(
    Marks, NotesAPercentageRoundedUp,
    testing::Values(
        RoundedCase{"ShownAtTheLowestMarkOfAMinus", "86.996", "100", std::nullopt, "87 %,B+", true},
        RoundedCase{"ShownBelowIt", "86.994", "100", std::nullopt, "86.99 %,B+", false},
        RoundedCase{"ReachingIt", "87", "100", std::nullopt, "87 %,A-", false},
        RoundedCase{"OutOfForty", "34.799", "40", std::nullopt, "87 %,B+", true},
        RoundedCase{"ShownAtTheLowestMarkOfD", "59.996", "100", std::nullopt, "60 %,F", true},
        RoundedCase{"ShownAtTheLowestMarkOfAPlus", "96.996", "100", std::nullopt, "97 %,A", true},
        RoundedCase{"AboveTheTopGrade", "100.004", "100", std::nullopt, "100 %,A+", false},
        RoundedCase{"ALowestMarkOfTheScaleGiven", "87.496", "100",
                    "97,90,87.5,83,80,77,73,70,67,63,60", "87.5 %,B+", true},
        RoundedCase{"EqualNeighbours", "92.996", "100", "93,93,87,83,80,77,73,70,67,63,60",
                    "93 %,A-", true}),
    [](const testing::TestParamInfo<RoundedCase>& info) { return info.param.name; });

// Consecutive lines are kept as runs, as many rows as they hold; once a
// row falls outside the runs kept, none after it is kept.
TEST(NoteLines, KeepRunsOfConsecutiveLines) {
    struct Case {
        std::vector<std::size_t> lines;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        std::size_t kept;
    };
    // In the third case ten runs are in use when 21 comes, so 21 is dropped, and 22 with it
    // although it follows directly. In the fourth, 20 and 21 still extend the last run, 19 to 21,
    // which makes nine single rows and three more, twelve in ten runs; 23 is dropped.
    const Case cases[] = {
        {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{2, 11}}, 10},
        {{2, 4, 5, 6, 9}, {{2, 2}, {4, 6}, {9, 9}}, 5},
        {{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 22},
         {{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {11, 11}, {13, 13}, {15, 15}, {17, 17}, {19, 19}},
         10},
        {{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20, 21, 23},
         {{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {11, 11}, {13, 13}, {15, 15}, {17, 17}, {19, 21}},
         12},
    };
    for (const Case& c : cases) {
        NoteLines lines;
        for (const std::size_t line : c.lines) lines.add(line);
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        for (std::size_t i = 0; i < lines.runCount; ++i)
            runs.emplace_back(lines.runs[i].first, lines.runs[i].last);
        // The number of lines tells the cases apart in a failure, since it differs in each: 10, 5,
        // 12 and 13.
        EXPECT_EQ(runs, c.runs) << c.lines.size();
        // Rows that are no longer kept are counted all the same; keptRows holds just those within
        // the runs.
        EXPECT_EQ(lines.count, c.lines.size());
        EXPECT_EQ(lines.keptRows, c.kept) << c.lines.size();
    }
}

TEST_F(ClassListTest, ARowShorterThanItsMarkHasNoMark) {
    // Both rows lack the full-mark field, and Ann lacks the mark too. The missing mark decides
    // first: Ann is a row without a mark, and only Bob, who has one, is reported as too short.
    // Both rows are padded to three fields before their empty results.
    Options options = For("Name,Mark,Out of\nAnn\nBob,5\n");
    UseFullMarkColumn(options, "Out of");
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(LinesOf(outcome->columns.at(0).noMark), std::vector<std::size_t>{2});
    EXPECT_EQ(Events(outcome->columns[0]), (std::vector<Event>{{3, Ungraded::RowTooShort}}));
    EXPECT_EQ(Graded(),
              std::string("Name,Mark,Out of") + kHeaderResults + "Ann,,,,,,,\nBob,5,,,,,,\n");
}

// ---------------------------------------------------------------------------
// Decimal commas.

TEST_F(ClassListTest, SemicolonsMeanDecimalCommasBothWays) {
    // 34,8 of 40 is 87 %, 7,5 of 10 is 75 %, and 33,3 of 33,3 is 100 %. The list of lowest marks
    // has semicolons as well, so its 75,5 is one mark of the eleven and not two.
    Options options = For("Name;Mark;Out of\nAnn;34,8;40\nBob;7,5;10\nCid;33,3;33,3\n");
    UseFullMarkColumn(options, "Out of");
    options.thresholds = "97;90;87;83;80;77;75,5;70;67;63;60";
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    // No option asked for it: the semicolons in the list have decided.
    EXPECT_TRUE(outcome->decimalComma);
    EXPECT_EQ(Graded(),
              "Name;Mark;Out of;Percentage;Grade;CGPA;Comment;Class\n"
              "Ann;34,8;40;87 %;A-;3,70;Very Good;First Class\n"
              "Bob;7,5;10;75 %;C;2,00;Fair;Third Class\n"  // 75 is below C+ at 75.5
              "Cid;33,3;33,3;100 %;A+;4,00;Excellent;First Class\n");
    EXPECT_FALSE(outcome->mayBeWrong());

    // The options live on from the first run, so the full-mark column and the thresholds have to
    // be taken back. 7,25 of 8 is 90.625 %, halfway between two hundredths, and goes to the even
    // one, 90,62.
    Write(dir_ / "list.csv", "Name;Mark\nAnn;7,25\n");
    options.fullMarkColumns.clear();
    options.fullMarks = {"8"};
    options.thresholds.reset();
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(),
              "Name;Mark;Percentage;Grade;CGPA;Comment;Class\n"
              "Ann;7,25;90,62 %;A;4,00;Excellent;First Class\n");
}

TEST_F(ClassListTest, DecimalCommaWhereCommasSeparateTheFieldsToo) {
    // Tabs by themselves leave the decimal point in force, so the option is needed here. 7,5 of 10
    // is then 75 %, which reaches C+ at 73, and the CGPA is written with a comma as well: 2,30.
    Options options = For("Name\tMark\nAnn\t7,5\n");
    options.fullMarks = {"10"};
    options.decimalComma = true;
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(),
              "Name\tMark\tPercentage\tGrade\tCGPA\tComment\tClass\n"
              "Ann\t7,5\t75 %\tC+\t2,30\tFair\tThird Class\n");
}

TEST_F(ClassListTest, WithTheDecimalPointACommaThatCutsAMarkShortFailsTheRun) {
    Options options = For("Name;Mark\nAnn;85, late\nBob;7,0\nCid;7,5\nDan;8,5\nEve;9\n");
    options.decimalPoint = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->decimalComma);
    // "85, late" and "7,0" read the same either way.
    EXPECT_EQ(LinesOf(outcome->columns.at(0).commaCut), (std::vector<std::size_t>{4, 5}));
    EXPECT_TRUE(outcome->mayBeWrong());
    // The row is written with the shortened mark, and the note, not an empty result, is what warns
    // of it. The results use the decimal point too, 0.00, though the fields are still separated by
    // semicolons.
    EXPECT_NE(Graded().find("Cid;7,5;7 %;F;0.00"), std::string::npos);  // every row written
}

TEST_F(ClassListTest, ACommaThatCutsTheFullMarkOptionShortFailsTheRun) {
    Options options = For("Name,Mark\nAnn,5\n");
    // A comma list has decimal points, so this full mark is read as 7. It affects the whole
    // column, and the flag therefore belongs to the column and not to a row. With 7,0 further
    // below nothing is lost by stopping at the comma, and nothing is flagged.
    options.fullMarks = {"7,5"};
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->columns.at(0).fullMarkCommaCut);
    EXPECT_TRUE(outcome->mayBeWrong());
    options.fullMarks = {"7,0"};
    EXPECT_FALSE(Run(options)->mayBeWrong());
}

// ---------------------------------------------------------------------------
// What counts as a mark: a text that goes on after its number is graded as
// the window grades it and named; a date or a time is no mark at all.

// The notes that name a column's rows, by name.
std::vector<std::string> NotesOf(const ColumnOutcome& column) {
    // The order of this table is the order in which the cases must list their notes. Notes about
    // rounding, excused marks and formulas without results are not looked at, so a case can
    // neither expect them nor fail by them.
    std::vector<std::string> notes;
    const std::pair<const char*, const NoteLines*> kinds[] = {
        {"no mark", &column.noMark}, {"outside", &column.outside}, {"comma cut", &column.commaCut},
        {"goes on", &column.goesOn}, {"date", &column.dates},      {"grouped", &column.grouped}};
    for (const auto& [name, lines] : kinds)
        if (lines->count > 0) notes.emplace_back(name);
    if (column.notGraded() > 0) notes.emplace_back("not graded");
    return notes;
}

struct MarkTextCase {
    const char* name;
    std::string mark;
    std::string percentage;  // what the window shows for it out of 100; "" no results
    // Compared as a whole and in the order of NotesOf, so an empty list means that none of those
    // notes may appear.
    std::vector<std::string> notes;
    bool decimalComma = false;  // the list separated by ";"
    bool missingAsZero = false;
};

void PrintTo(const MarkTextCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadsWhatAMarkIs : public ClassListTest, public testing::WithParamInterface<MarkTextCase> {};

// Each mark twice: the row graded before tells its note again.
TEST_P(ReadsWhatAMarkIs, AndNamesTheRowsThatMayBeWrong) {
    const MarkTextCase& c = GetParam();
    const char delimiter = c.decimalComma ? ';' : ',';
    // The mark is quoted in each case, whether it needs it or not, so that a comma or a semicolon
    // inside it stays part of the mark.
    std::string quoted = "\"";
    for (const char ch : c.mark) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    quoted += "\"";
    const std::string row = std::string("S") + delimiter + quoted + "\n";
    // Past the first block, which tells text from binary data: a NUL byte there is a mark's.
    const std::string blankLines(4100, '\n');
    Options options = For(std::string("Name") + delimiter + "Mark\n" + blankLines + row + row);
    options.missingAsZero = c.missingAsZero;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    const ColumnOutcome& column = outcome->columns.at(0);
    EXPECT_EQ(NotesOf(column), c.notes);
    // Three of the notes mean that a result may be wrong. A missing mark, a percentage outside 0
    // to 100 and grouped digits are told without that doubt.
    EXPECT_EQ(outcome->mayBeWrong(),
              std::any_of(c.notes.begin(), c.notes.end(), [](const std::string& note) {
                  return note == "goes on" || note == "date" || note == "comma cut";
              }));
    for (const NoteLines* lines : {&column.goesOn, &column.dates})
        if (lines->count > 0) {
            EXPECT_EQ(LinesOf(*lines), (std::vector<std::size_t>{4102, 4103}));
        }
    // The last row's results: its last five fields, whose texts hold no delimiter.
    std::string graded = Graded();
    // Drops the final LF, which would otherwise be part of the last field.
    graded.pop_back();
    std::size_t results = graded.size();
    // Steps back one delimiter for each result field, from results - 1 so that the one just found
    // is not found again. After five steps results is at the delimiter in front of the percentage.
    for (int field = 0; field < 5; ++field) results = graded.rfind(delimiter, results - 1);
    const std::string cells = graded.substr(results);
    // cells starts with a delimiter, so the percentage begins at 1. For a row without results the
    // next delimiter is at 1 as well, and the percentage comes out empty.
    const std::string percentage = cells.substr(1, cells.find(delimiter, 1) - 1);
    EXPECT_EQ(percentage, c.percentage);
    // Five delimiters and nothing else mean that all five results are empty. That must be so
    // exactly where no percentage is expected, so a row with just some of its results missing
    // fails.
    EXPECT_EQ(cells == std::string(5, delimiter), c.percentage.empty()) << cells;
}

using Notes = std::vector<std::string>;

// 1,000 is a thousand with the decimal point, but 1 with decimal commas, where its zeros are
// decimals. "0,500" has no group before its comma that grouping allows, so the comma cuts it to 0.
// "4O" keeps its 4 even where missing marks are 0, "inf" becomes 0 there, and dates stay empty.
// NulByte gives its length, 3, since a C string would end at the NUL, and is split into two
// literals so that the zero after it is not read into the octal escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadsWhatAMarkIs,
    testing::Values(
        // A number and nothing more: blanks around it, a sign, an exponent, a "%".
        MarkTextCase{"Plain", "12.5", "12.5 %", {}}, MarkTextCase{"PointFirst", ".5", "0.5 %", {}},
        MarkTextCase{"BlanksAroundAndAfterTheSign", " + 7 ", "7 %", {}},
        MarkTextCase{"Exponents", "1e1", "10 %", {}},
        MarkTextCase{"FortranExponent", "1D1", "10 %", {}},
        MarkTextCase{"Percent", "87%", "87 %", {}},
        MarkTextCase{"PercentAfterBlanks", " 87 % ", "87 %", {}},
        MarkTextCase{"PercentAfterANoBreakSpace", "87\xC2\xA0%", "87 %", {}},
        MarkTextCase{"CommaThatReadsTheSame", "7,0", "7 %", {}},
        MarkTextCase{"DecimalComma", "12,5 %", "12,5 %", {}, true},
        MarkTextCase{"GroupingPoints", "1.500,0", "1500 %", {"outside", "grouped"}, true},
        // The text goes on: graded by the number it starts with, as the window does.
        MarkTextCase{"OutOf", "28/40", "28 %", {"goes on"}},
        MarkTextCase{"TwoNumbers", "3 5", "35 %", {"goes on"}},  // the window reads 35
        MarkTextCase{"BlanksInside", " 8 5 ", "85 %", {"goes on"}},
        MarkTextCase{"Hexadecimal", "0x1A", "0 %", {"goes on"}},
        MarkTextCase{"Remark", "35 (retake 38)", "35 %", {"goes on"}},
        MarkTextCase{"LetterO", "4O", "4 %", {"goes on"}},
        MarkTextCase{"NulByte",
                     std::string("2\0"
                                 "0",
                                 3),
                     "2 %",
                     {"goes on"}},
        MarkTextCase{"ExponentWithoutDigits", "5e", "5 %", {"goes on"}},
        MarkTextCase{"TwoPercents", "87 %%", "87 %", {"goes on"}},
        MarkTextCase{"SecondPoint", "1.2.3", "1.2 %", {"goes on"}},
        // Digits grouped in threes by commas, with the decimal point: read as grouped.
        MarkTextCase{"ThousandsComma", "1,000", "1000 %", {"outside", "grouped"}},
        MarkTextCase{"ThousandsCommaThenDecimals", "1,234.5", "1234.5 %", {"outside", "grouped"}},
        MarkTextCase{
            "ThousandsCommasTwice", "-12,345,678 %", "-12345678 %", {"outside", "grouped"}},
        MarkTextCase{"ThousandsCommaWithDecimalCommas", "1,000", "1 %", {}, true},
        // Not groups of three: the comma's reading is not certain.
        MarkTextCase{"FourDigitsAfterTheComma", "1,0000", "1 %", {"goes on"}},
        MarkTextCase{"TwoDigitGroups", "1,00,000", "1 %", {"goes on"}},
        MarkTextCase{"GroupAfterAZero", "0,500", "0 %", {"comma cut"}},
        MarkTextCase{"GroupsThenAComma", "1,234,5", "1 %", {"comma cut"}},
        MarkTextCase{"CommaThenWords", "85, late", "85 %", {"goes on"}},
        MarkTextCase{"SecondDecimalComma", "1,234,5", "1,23 %", {"goes on"}, true},
        MarkTextCase{"TextThatGoesOnWithMissingAsZero", "4O", "4 %", {"goes on"}, false, true},
        // A comma that cuts the number short has its note, and no other.
        MarkTextCase{"CommaCut", "7,5", "7 %", {"comma cut"}},
        MarkTextCase{"CommaCutThenMore", "7,5 points", "7 %", {"comma cut"}},
        // Not numbers at all.
        MarkTextCase{"Infinity", "inf", "", {"no mark"}},
        MarkTextCase{"NotANumber", "nan", "", {"no mark"}},
        MarkTextCase{"InfinityAsZero", "inf", "0 %", {}, false, true},
        // Dates and times: no mark, even where missing marks are 0.
        MarkTextCase{"DayMonthYear", "01/03/2024", "", {"date"}},
        MarkTextCase{"ShortDate", "1/3/24", "", {"date"}},
        MarkTextCase{"IsoDate", "2024-03-01", "", {"date"}, false, true},
        MarkTextCase{"DottedDate", "01.03.2024", "", {"date"}},
        MarkTextCase{"DottedDateWithDecimalCommas", "01.03.2024", "", {"date"}, true, true},
        MarkTextCase{"Time", "12:30", "", {"date"}, false, true},
        MarkTextCase{"TimeWithSeconds", "12:30:15", "", {"date"}},
        MarkTextCase{"TimeOfDay", "9:05 pm", "", {"date"}},
        MarkTextCase{"Duration", "125:00", "", {"date"}},
        MarkTextCase{"DateAndTime", "2024-03-01 12:30:00", "", {"date"}},
        MarkTextCase{"IsoDateAndTime", " 2024-03-01T12:30Z ", "", {"date"}},
        // Shaped like dates or times, but none: the window's reading stands.
        MarkTextCase{"NoThirteenthMonth", "13/13/2024", "13 %", {"goes on"}},
        MarkTextCase{"ThreeDigitYear", "1/3/202", "1 %", {"goes on"}},
        MarkTextCase{"SixtyMinutes", "12:60", "12 %", {"goes on"}},
        MarkTextCase{"TwoPoints", "1.234.567", "1.23 %", {"goes on"}}),
    [](const testing::TestParamInfo<MarkTextCase>& info) { return info.param.name; });

// The full-mark cell: a text that goes on is named, a date grades nothing.
TEST_F(ClassListTest, AFullMarkCellThatGoesOnOrIsADate) {
    // Ann's "40/50" is read as 40, so 20 is 50 %, with a note. "40 %" is a plain 40 and gets none.
    // Bob and Dan have a date and a time as full marks and cannot be graded. Eve's mark is itself
    // a date, so she is named for that alone; the text that goes on in her full-mark cell is not
    // noted.
    Options options =
        For("Name,Mark,Out of\nAnn,20,40/50\nBob,20,2024-01-01\nCid,20,40 %\nDan,20,12:30\n"
            "Eve,2024-01-01,40/50\n");
    UseFullMarkColumn(options, "Out of");
    // With missing marks as 0, a date taken for a missing mark would show up as 0 % and an F in
    // Eve's row.
    options.missingAsZero = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    const ColumnOutcome& column = outcome->columns.at(0);
    EXPECT_EQ(LinesOf(column.goesOn), std::vector<std::size_t>{2});
    EXPECT_EQ(Events(column),
              (std::vector<Event>{{3, Ungraded::FullMarkIsDate}, {5, Ungraded::FullMarkIsDate}}));
    EXPECT_EQ(LinesOf(column.dates), std::vector<std::size_t>{6});
    EXPECT_TRUE(outcome->mayBeWrong());
    EXPECT_EQ(Graded(), "Name,Mark,Out of" + std::string(kHeaderResults) +
                            "Ann,20,40/50,50 %,F,0.00,Fail,No Class\n"
                            "Bob,20,2024-01-01,,,,,\n"
                            "Cid,20,40 %,50 %,F,0.00,Fail,No Class\n"
                            "Dan,20,12:30,,,,,\n"
                            "Eve,2024-01-01,40/50,,,,,\n");
}

// A workbook's date, time or duration cell is no mark, whatever its text;
// a workbook's number never goes on.
TEST(ReadsWhatAMarkIs, AWorkbooksDateCellIsNoMarkEvenAsZero) {
    const MarkColumn column{.mark = "1", .fullMark = std::nullopt, .fullMarkColumn = "2"};
    MarkGrader grader(column, MarkPlaces{.mark = 0, .fullMark = 1}, UsualScale(), false, true);
    const Cell date{.text = "2024-03-01", .number = 0, .kind = CellKind::Date};
    // Its text reads as an ordinary number, so only the cell's kind says that it is a date. Going
    // by the text would grade it as 45352.
    const Cell serial{.text = "45352", .number = 0, .kind = CellKind::Date};
    const Cell forty{.text = "40", .number = 40, .kind = CellKind::Number};
    const Cell number{.text = "20", .number = 20, .kind = CellKind::Number};
    for (const Cell& mark : {date, serial}) {
        const Cell cells[] = {mark, forty};
        // The reference is used only until the next call of grade, here and below, so the test
        // does not rely on how long a grade lives.
        const MarkGrade& graded = grader.grade(Row{.cells = cells, .line = 2});
        EXPECT_TRUE(graded.date) << mark.text;
        EXPECT_EQ(graded.results.state, Results::State::NoMark) << mark.text;
        EXPECT_TRUE(grader.noted());
    }
    const Cell outOfADate[] = {number, serial};
    const MarkGrade& graded = grader.grade(Row{.cells = outOfADate, .line = 3});
    // The mark is a plain number this time and the full mark is the date. The reason names the
    // full mark, and date stays false because it speaks of the mark cell.
    EXPECT_EQ(graded.ungraded, Ungraded::FullMarkIsDate);
    EXPECT_FALSE(graded.date);
    const Cell numbers[] = {number, forty};
    const MarkGrade& plain = grader.grade(Row{.cells = numbers, .line = 4});
    EXPECT_EQ(plain.results.percentageText, "50 %");
    // 20 of 40 is 50 %. The grader has just noted the rows before, so this also shows that noted()
    // speaks of the latest row and not of those before it.
    EXPECT_FALSE(plain.goesOn || plain.date || grader.noted());
}

// Rows of workbook cells, one at a time, for a run without files.
class CellRows final : public RowReader {
  public:
    explicit CellRows(std::vector<std::vector<Cell>> rows) : rows_(std::move(rows)) {}
    std::expected<const Row*, Failure> next() override {
        if (next_ == rows_.size()) return nullptr;
        // The row only views its cells; they stay in rows_, which is not changed while the rows
        // are read.
        row_ = Row{.cells = rows_[next_], .line = next_ + 1};
        ++next_;
        return &row_;
    }

  private:
    std::vector<std::vector<Cell>> rows_;
    std::size_t next_ = 0;
    Row row_;
};

// Each data row's percentage text, "" where it has none.
class Percentages final : public RowWriter {
  public:
    void header(const Row&, std::span<const std::string>) override {}
    void row(const Row&, std::span<const Results> results) override {
        // A row can come without any results. It is recorded as "" too, so that shown has one
        // entry for each data row and can be compared by position.
        shown.emplace_back(results.empty() ? "" : results[0].percentageText.value_or(""));
    }
    std::expected<void, Failure> finish() override { return {}; }
    std::vector<std::string> shown;
};

// A formula never computed is neither a missing mark nor 0, in the mark
// cell or the full-mark cell; a percentage cell grades as the percentage
// it shows.
TEST(GradesWorkbookCells, FormulasWithoutResultsAndPercentages) {
    const Cell noResult{.text = "", .number = 0, .kind = CellKind::NoResult};
    const auto number = [](const char* text, double value) {
        return Cell{.text = text, .number = value, .kind = CellKind::Number};
    };
    // Such a cell holds the fraction, 0.87, while its text shows 87%. Graded by the bare number,
    // it would come out as 0.87 % of 100.
    const auto percent = [](const char* text, double value) {
        return Cell{.text = text, .number = value, .kind = CellKind::Percent};
    };
    const Cell name{"S"};
    CellRows rows({{{"Name"}, {"Mark"}, {"Out of"}},
                   {name, percent("87%", 0.87), number("100", 100)},
                   {name, noResult, number("100", 100)},
                   {name, noResult, number("100", 100)},
                   {name, number("20", 20), noResult},
                   {name, percent("45%", 0.45), percent("50%", 0.5)},
                   {name, {.text = "", .number = 0, .kind = CellKind::Empty}, number("40", 40)},
                   {name, noResult, number("100", 100)}});
    Options options;
    options.fullMarkColumns = {"Out of"};
    options.missingAsZero = true;
    options.summary = true;
    const auto request = MakeRequest(options);
    ASSERT_TRUE(request.has_value());
    Percentages written;
    const auto outcome = GradeRows(*request, false, rows, written);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(written.shown, (std::vector<std::string>{"87 %", "", "", "", "90 %", "0 %", ""}));
    const ColumnOutcome& column = outcome->columns.at(0);
    EXPECT_EQ(LinesOf(column.noResults), (std::vector<std::size_t>{3, 4, 8}));
    EXPECT_EQ(column.noResults.runCount, 2u);
    EXPECT_EQ(Events(column), (std::vector<Event>{{5, Ungraded::FullMarkNoResult}}));
    EXPECT_EQ(column.noMark.count, 0u);
    EXPECT_TRUE(outcome->mayBeWrong());
    ASSERT_TRUE(column.summary.has_value());
    EXPECT_EQ(column.summary->graded, 3u);
    EXPECT_EQ(column.summary->noMark, 3u);
    EXPECT_EQ(column.summary->notGraded, 1u);
}

TEST_F(ClassListTest, AFullMarkOptionThatACommaMayCutShort) {
    Options options = For("Name,Mark\nAnn,1\n");
    struct Case {
        const char* fullMark;
        bool cut, grouped;
        const char* percentage;  // of a mark of 1
    };
    // The percentage shows how the full mark was read: 0.1 % for 1000, 0.08 % for 1234.5, 100 %
    // where "1,0000" was cut to 1, 81.04 % where "1.234,5" was cut to 1.234, and 14.29 % for 7.
    // Only a cut that may have changed the number puts the outcome in doubt; a grouped number is
    // just told.
    for (const Case& c :
         {Case{"1,000", false, true, "0.1 %"}, Case{"1,234.5", false, true, "0.08 %"},
          Case{"1,0000", true, false, "100 %"}, Case{"1.234,5", true, false, "81.04 %"},
          Case{"7,0", false, false, "14.29 %"}, Case{"40 %", false, false, "2.5 %"},
          Case{"7,00 %", false, false, "14.29 %"}}) {
        options.fullMarks = {c.fullMark};
        const auto outcome = Run(options);
        ASSERT_TRUE(outcome.has_value()) << c.fullMark;
        EXPECT_EQ(outcome->columns.at(0).fullMarkCommaCut, c.cut) << c.fullMark;
        EXPECT_EQ(outcome->columns.at(0).fullMarkGrouped, c.grouped) << c.fullMark;
        EXPECT_EQ(outcome->mayBeWrong(), c.cut) << c.fullMark;
        const std::string graded = Graded();
        // 6 is the length of "Ann,1,", so this is where the percentage starts; it runs to the next
        // comma.
        const std::size_t at = graded.find("Ann,1,") + 6;
        EXPECT_EQ(graded.substr(at, graded.find(',', at) - at), c.percentage) << c.fullMark;
    }
}

// ---------------------------------------------------------------------------
// Several mark columns; no two columns of one name.

TEST_F(ClassListTest, EachMarkColumnGetsItsOwnResultsInTheOrderGiven) {
    // Results stand in the order of options.marks, not of the list, and full marks pair up in that
    // order too: 45 of 50 is 90 % for Test 2, 34.8 of 40 is 87 % for Test 1. The added names use
    // the header's spelling, "Test 1", though the option says "test 1". Bob has a mark in one
    // column only and gets results for just that one.
    Options options = For("Name,Test 1,Test 2\nAnn,34.8,45\nBob,,20\n");
    options.marks = {"Test 2", "test 1"};
    options.fullMarks = {"50", "40"};
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(Graded(),
              "Name,Test 1,Test 2,"
              "Percentage (Test 2),Grade (Test 2),CGPA (Test 2),Comment (Test 2),Class (Test 2),"
              "Percentage (Test 1),Grade (Test 1),CGPA (Test 1),Comment (Test 1),Class (Test 1)\n"
              "Ann,34.8,45,90 %,A,4.00,Excellent,First Class,87 %,A-,3.70,Very Good,First Class\n"
              "Bob,,20,40 %,F,0.00,Fail,No Class,,,,,\n");
    ASSERT_EQ(outcome->columns.size(), 2u);
    EXPECT_EQ(outcome->columns[0].name, "Test 2");
    EXPECT_EQ(outcome->columns[1].noMark.count, 1u);

    options.fullMarks = {"50"};  // once, for every mark column
    ASSERT_TRUE(Run(options).has_value());
    // 34.8 of 50 is 69.6 %, below C at 70 and so C-, where a full mark of 40 gave 87 %.
    EXPECT_NE(Graded().find("Ann,34.8,45,90 %,A,4.00,Excellent,First Class,69.6 %,C-"),
              std::string::npos);
}

struct NamesCase {
    const char* name;
    std::vector<std::string> header;
    // Counted from 0, unlike the column numbers that the options take.
    std::vector<std::size_t> markColumns;
    std::vector<std::string> added;
};

void PrintTo(const NamesCase& c, std::ostream* out) {
    *out << c.name;
}

class NamesTheAddedColumns : public testing::TestWithParam<NamesCase> {};

TEST_P(NamesTheAddedColumns, NeverAsAColumnThatStands) {
    std::vector<Cell> header;
    // AddedNames goes by the text of the header cells, so their other members are left at the
    // defaults.
    for (const std::string& name : GetParam().header) header.push_back(Cell{.text = name});
    EXPECT_EQ(AddedNames(header, GetParam().markColumns), GetParam().added);
}

// The names used as long as none of them stands in the list's header.
const std::vector<std::string> kPlain = {"Percentage", "Grade", "CGPA", "Comment", "Class"};
const std::vector<std::string> kOfMark = {"Percentage (Mark)", "Grade (Mark)", "CGPA (Mark)",
                                          "Comment (Mark)", "Class (Mark)"};

// One name taken is enough to give all five the mark column's name: " class " counts as Class
// despite its blanks and case. If those names are taken as well, a number is added, starting with
// 2. Grading one column twice needs the same step for its second set. A mark column without a
// header is called by its number, counted from 1, so index 1 becomes "column 2".
INSTANTIATE_TEST_SUITE_P(
    Headers, NamesTheAddedColumns,
    testing::Values(NamesCase{"Plain", {"Name", "Mark"}, {1}, kPlain},
                    NamesCase{"AClassGroupColumn", {"Name", " class ", "Mark"}, {2}, kOfMark},
                    NamesCase{"GradedBefore",
                              {"Name", "Mark", "Percentage", "Grade", "CGPA", "Comment", "Class"},
                              {1},
                              kOfMark},
                    NamesCase{"GradedTwiceBefore",
                              {"Name", "Mark", "Percentage", "Grade", "CGPA", "Comment", "Class",
                               "Percentage (Mark)", "Grade (Mark)", "CGPA (Mark)", "Comment (Mark)",
                               "Class (Mark)"},
                              {1},
                              {"Percentage (Mark, 2)", "Grade (Mark, 2)", "CGPA (Mark, 2)",
                               "Comment (Mark, 2)", "Class (Mark, 2)"}},
                    NamesCase{"OneColumnTwice",
                              {"Name", "Mark"},
                              {1, 1},
                              {"Percentage (Mark)", "Grade (Mark)", "CGPA (Mark)", "Comment (Mark)",
                               "Class (Mark)", "Percentage (Mark, 2)", "Grade (Mark, 2)",
                               "CGPA (Mark, 2)", "Comment (Mark, 2)", "Class (Mark, 2)"}},
                    NamesCase{"ABlankHeader",
                              {"Name", ""},
                              {1, 0},
                              {"Percentage (column 2)", "Grade (column 2)", "CGPA (column 2)",
                               "Comment (column 2)", "Class (column 2)", "Percentage (Name)",
                               "Grade (Name)", "CGPA (Name)", "Comment (Name)", "Class (Name)"}}),
    [](const testing::TestParamInfo<NamesCase>& info) { return info.param.name; });

TEST_F(ClassListTest, AnUnknownColumnListsTheHeadersColumns) {
    Options options = For("Name, Student ID ,Mark\nAnn,S1,5\n");
    options.marks = {"Score"};
    const auto outcome = Run(options);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, Kind::UnknownColumn);
    EXPECT_EQ(outcome.error().detail, "Score");
    // The header's fields are given as they were typed, blanks included, so that the user can be
    // shown what the list really has.
    EXPECT_EQ(outcome.error().texts, (std::vector<std::string>{"Name", " Student ID ", "Mark"}));
}

// ---------------------------------------------------------------------------
// The scale: checked before any row is read.

struct ScaleCase {
    const char* name;
    std::string list;
    std::optional<Kind> kind;  // none: accepted
    // The grade's place, from 0 for A+ to 10 for D. For a wrong number of lowest marks it is how
    // many were given, such as 12.
    std::size_t grade;         // of the failure
    std::string text;          // of the failure, as typed
    std::array<std::string, 11> read{};
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class ChecksTheScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(ChecksTheScale, TypedAsAList) {
    const ScaleCase& c = GetParam();
    // The flag is false, which lets the list's own separator decide: with semicolons a comma in a
    // mark is a decimal comma.
    const auto scale = ScaleFromList(c.list, false);
    ASSERT_EQ(scale.has_value(), !c.kind.has_value());
    if (scale) {
        // The lowest marks are compared as texts, so the spelling they are kept in counts and not
        // just their value.
        EXPECT_EQ(scale->lowestMarks, c.read);
        return;
    }
    EXPECT_EQ(scale.error().kind, *c.kind);
    EXPECT_EQ(scale.error().count, c.grade);
    EXPECT_EQ(scale.error().detail, c.text);
}

// Accepted marks keep their spelling apart from the blanks around them, 8.3e1 for one, except that
// a decimal comma becomes a point. In OneRises the fifth mark, 85, is above the 83 before it, so
// place 4 is named. A trailing comma makes an eleventh, empty mark, which is reported as no number
// and not as a count of ten. In TypedFromDUp the first rise is already at place 1.
INSTANTIATE_TEST_SUITE_P(
    Lists, ChecksTheScale,
    testing::Values(
        ScaleCase{"Usual",
                  "97,90,87,83,80,77,73,70,67,63,60",
                  std::nullopt,
                  0,
                  "",
                  {"97", "90", "87", "83", "80", "77", "73", "70", "67", "63", "60"}},
        ScaleCase{"EqualNeighboursAndForms",
                  " 90 ,90,+87.5,8.3e1,.8e2,77.,73,70,67,63,-1e1",
                  std::nullopt,
                  0,
                  "",
                  {"90", "90", "+87.5", "8.3e1", ".8e2", "77.", "73", "70", "67", "63", "-1e1"}},
        ScaleCase{"SemicolonsAndDecimalCommas",
                  "97;90;87,5;83;80;77;73;70;67;63;60",
                  std::nullopt,
                  0,
                  "",
                  {"97", "90", "87.5", "83", "80", "77", "73", "70", "67", "63", "60"}},
        ScaleCase{"TypedFromDUp", "60,63,67,70,73,77,80,83,87,90,97", Kind::LowestMarksRise, 1,
                  "63"},
        ScaleCase{"OneRises", "97,90,87,83,85,77,73,70,67,63,60", Kind::LowestMarksRise, 4, "85"},
        ScaleCase{"Sixty", "97,90,87,83,80,77,73,70,67,63,sixty", Kind::LowestMarkNotANumber, 10,
                  "sixty"},
        ScaleCase{"TrailingComma", "97,90,87,83,80,77,73,70,67,63,", Kind::LowestMarkNotANumber, 10,
                  ""},
        ScaleCase{"TrailingText", "97,90 %,87,83,80,77,73,70,67,63,60", Kind::LowestMarkNotANumber,
                  1, "90 %"},
        ScaleCase{"BlanksInside", "97,9 0,87,83,80,77,73,70,67,63,60", Kind::LowestMarkNotANumber,
                  1, "9 0"},
        ScaleCase{"CommaInACommaList", "97;90;87,5;83;80;77;73;70;67;63;60x",
                  Kind::LowestMarkNotANumber, 10, "60x"},
        ScaleCase{"BeyondRange", "1e400,90,87,83,80,77,73,70,67,63,60", Kind::LowestMarkOutOfRange,
                  0, "1e400"},
        // Texts that a mark cell would grade by their leading number, with a note.
        ScaleCase{"OutOf", "97,90,87,83,80,77,73,70,67,63,60/100", Kind::LowestMarkNotANumber, 10,
                  "60/100"},
        ScaleCase{"TwoNumbers", "97,90,8 7,83,80,77,73,70,67,63,60", Kind::LowestMarkNotANumber, 2,
                  "8 7"},
        ScaleCase{"Hexadecimal", "97,90,87,83,0x50,77,73,70,67,63,60", Kind::LowestMarkNotANumber,
                  4, "0x50"},
        ScaleCase{"LetterO", "97,9O,87,83,80,77,73,70,67,63,60", Kind::LowestMarkNotANumber, 1,
                  "9O"},
        ScaleCase{"Date", "97,90,87,83,80,77,73,70,67,63,2024-03-01", Kind::LowestMarkNotANumber,
                  10, "2024-03-01"},
        ScaleCase{"Time", "97,90,87,83,80,77,73,70,67,63,12:30", Kind::LowestMarkNotANumber, 10,
                  "12:30"},
        ScaleCase{"DottedDateWithDecimalCommas", "97;90;87;83;80;77;73;70;67;63;01.03.2024",
                  Kind::LowestMarkNotANumber, 10, "01.03.2024"},
        ScaleCase{"Twelve", "97,90,87,83,80,77,73,70,67,63,60,50", Kind::ThresholdCount, 12, ""}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST(ChecksTheScale, ADecimalPointListRefusesDecimalCommas) {
    // The text is still split at its semicolons, but with the flag set a comma is no decimal
    // comma, and "87,5" is refused rather than read as 87.
    const auto scale = ScaleFromList("97;90;87,5;83;80;77;73;70;67;63;60", true);
    ASSERT_FALSE(scale.has_value());
    EXPECT_EQ(scale.error().kind, Kind::LowestMarkNotANumber);
    EXPECT_EQ(scale.error().detail, "87,5");
}

struct ScaleFileCase {
    const char* name;
    std::string file;
    std::optional<Kind> kind;
    // 0 where the failure is told by its grade instead, as for a grade without a row or a scale
    // that rises.
    std::size_t line = 0;
    std::size_t grade = 0;
};

void PrintTo(const ScaleFileCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadsAScaleFile : public ClassListTest, public testing::WithParamInterface<ScaleFileCase> {};

TEST_P(ReadsAScaleFile, OrSaysWhereItIsWrong) {
    const ScaleFileCase& c = GetParam();
    Write(dir_ / "scale.csv", c.file);
    const auto scale = ScaleFromFile((dir_ / "scale.csv").string(), false);
    ASSERT_EQ(scale.has_value(), !c.kind.has_value());
    if (scale) {
        // Every accepted file has to give this one scale, whatever the order of its rows, its
        // delimiter or its line endings. The texts are the normal form, so 87,5 in a file is
        // expected as 87.5.
        EXPECT_EQ(scale->lowestMarks,
                  (std::array<std::string, 11>{"95", "90", "87.5", "83", "80", "77", "73", "70",
                                               "67", "63", "50"}));
        return;
    }
    EXPECT_EQ(scale.error().kind, *c.kind);
    EXPECT_EQ(scale.error().line, c.line);
    EXPECT_EQ(scale.error().count, c.grade);
}

// Nine rows, A to D+. A+ and D are missing so that a case can add them in an unusual place, give
// them other marks or leave one out.
const std::string kScaleRows = "A,90\nA-,87.5\nB+,83\nB,80\nB-,77\nC+,73\nC,70\nC-,67\nD+,63\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ReadsAScaleFile,
    testing::Values(
        ScaleFileCase{"AnyOrder", "Grade,Lowest mark\nD,50\n" + kScaleRows + "A+,95\n",
                      std::nullopt},
        ScaleFileCase{"SemicolonsAndCommasCrLfBlankRows",
                      "\xEF\xBB\xBF"
                      "grade;lowest mark\r\nA+;95\r\n;\r\nA;90\r\nA-;87,5\r\nB+;83\r\nB;80\r\n"
                      "B-;77\r\nC+;73\r\nC;70\r\nC-;67\r\nD+;63\r\nD;50\r\n",
                      std::nullopt},
        ScaleFileCase{"NoHeader", "A+,95\nD,50\n" + kScaleRows, Kind::ScaleFileHeader, 1},
        ScaleFileCase{"Empty", "", Kind::ScaleFileHeader, 1},
        ScaleFileCase{"NotAGrade", "Grade,Lowest mark\nE,40\n", Kind::ScaleFileGrade, 2},
        ScaleFileCase{"Twice", "Grade,Lowest mark\nA+,95\nA+,96\n", Kind::ScaleFileGradeTwice, 3,
                      0},
        ScaleFileCase{"Missing", "Grade,Lowest mark\nA+,95\n" + kScaleRows,
                      Kind::ScaleFileGradeMissing, 0, 10},
        ScaleFileCase{"NoMark", "Grade,Lowest mark\nA+\n", Kind::ScaleFileRow, 2},
        ScaleFileCase{"Rises", "Grade,Lowest mark\nD,95\nA+,50\n" + kScaleRows,
                      Kind::LowestMarksRise, 0, 1},  // A (90) above A+ (50)
        ScaleFileCase{"UnterminatedQuote", "Grade,Lowest mark\n\"A+,95\n", Kind::UnterminatedQuote,
                      2},
        // Past the first block, which tells text from binary data.
        ScaleFileCase{"NulByte",
                      "Grade,Lowest mark\n" + std::string(5000, '\n') + "A+,95\n" + kScaleRows +
                          std::string("D,5\0"
                                      "0\n",
                                      6),
                      Kind::LowestMarkNotANumber, 0, 10},
        ScaleFileCase{"Date", "Grade,Lowest mark\nA+,95\n" + kScaleRows + "D,1/3/24\n",
                      Kind::LowestMarkNotANumber, 0, 10},
        // F is what lies below D: a row of it at 0, or empty, says no more.
        ScaleFileCase{"EndsWithFAtZero", "Grade,Lowest mark\nA+,95\n" + kScaleRows + "D,50\nF,0\n",
                      std::nullopt},
        ScaleFileCase{"FWithoutALowestMark",
                      "Grade,Lowest mark\nf\nA+,95\n" + kScaleRows + "D,50\n", std::nullopt},
        ScaleFileCase{"FEmptyAndBlank", "Grade,Lowest mark\nA+,95\n" + kScaleRows + "D,50\nF, \n",
                      std::nullopt},
        ScaleFileCase{"FAtZeroWithADecimalComma",
                      "Grade;Lowest mark\nA+;95\nA;90\nA-;87,5\nB+;83\nB;80\nB-;77\nC+;73\n"
                      "C;70\nC-;67\nD+;63\nD;50\nF;0,00\n",
                      std::nullopt},
        ScaleFileCase{"FAtFifty", "Grade,Lowest mark\nA+,95\n" + kScaleRows + "D,50\nF,50\n",
                      Kind::ScaleFileFailingRow, 13},
        ScaleFileCase{"FAtAText", "Grade,Lowest mark\nF,none\n", Kind::ScaleFileFailingRow, 2},
        ScaleFileCase{"FTwice", "Grade,Lowest mark\nF,0\nF,\n", Kind::ScaleFileGradeTwice, 3, 11}),
    [](const testing::TestParamInfo<ScaleFileCase>& info) { return info.param.name; });

TEST_F(ClassListTest, APrintedScaleReadsBackAsTheSameScale) {
    // One scale with decimal points and one with decimal commas. ScaleText has to choose a
    // delimiter that does not clash with the marks, and the scale read back must hold the very
    // same texts.
    for (const char* list :
         {"97,90,87,83,80,77,73,70,67,63,60", "95;90;87,5;83;80;77;73;70;67;63;50,25"}) {
        const auto scale = ScaleFromList(list, false);
        ASSERT_TRUE(scale.has_value()) << list;
        Write(dir_ / "scale.csv", ScaleText(*scale));
        const auto read = ScaleFromFile((dir_ / "scale.csv").string(), false);
        ASSERT_TRUE(read.has_value()) << list;
        EXPECT_EQ(read->lowestMarks, scale->lowestMarks);
    }
    EXPECT_EQ(ScaleText(UsualScale()),
              "Grade,Lowest mark\nA+,97\nA,90\nA-,87\nB+,83\nB,80\nB-,77\nC+,73\nC,70\nC-,67\n"
              "D+,63\nD,60\n");
    // One decimal comma in the list is enough for the printed form to use semicolons and commas,
    // while the usual scale above is printed with commas and points.
    EXPECT_EQ(ScaleText(*ScaleFromList("97;90;87,5;83;80;77;73;70;67;63;60", false)),
              "Grade;Lowest mark\nA+;97\nA;90\nA-;87,5\nB+;83\nB;80\nB-;77\nC+;73\nC;70\nC-;67\n"
              "D+;63\nD;60\n");
}

TEST_F(ClassListTest, GradesWithAScaleFile) {
    // D begins at 50 here and A+ at 95. On the usual scale 55 would be an F and 95 an A, so each
    // row by itself shows that the file's scale was used.
    Write(dir_ / "scale.csv", "Grade,Lowest mark\nD,50\n" + kScaleRows + "A+,95\n");
    Options options = For("Name,Mark\nAnn,55\nBob,95\n");
    options.scaleFile = (dir_ / "scale.csv").string();
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(), std::string("Name,Mark") + kHeaderResults +
                            "Ann,55,55 %,D,1.00,Passing,No Class\n"
                            "Bob,95,95 %,A+,4.00,Excellent,First Class\n");
}

// ---------------------------------------------------------------------------
// The summary of a small class, worked out by hand.

TEST_F(ClassListTest, SummaryOfASmallClass) {
    // Eight rows: five are graded, F has no mark, G's is out of range, and the last has nothing
    // but empty fields. It counts in rows and again in blankRows, but in none of the summary's own
    // counts. 97 gives A+, 80 B, 77 B-, 70 C and 59.999 F.
    Options options = For("Name,Mark\nA,97\nB,80\nC,77\nD,70\nE,59.999\nF,\nG,1e400\n,\n");
    options.summary = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->rows, 8u);
    EXPECT_EQ(outcome->blankRows, 1u);
    ASSERT_TRUE(outcome->columns.at(0).summary.has_value());
    const Summary& s = *outcome->columns[0].summary;
    //                           A+ A  A- B+ B  B- C+ C  C- D+ D  F
    EXPECT_EQ(s.grades, (std::vector<std::size_t>{1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(s.classes, (std::vector<std::size_t>{2, 1, 1, 1}));  // First, Second, Third, No
    EXPECT_EQ(s.graded, 5u);
    EXPECT_EQ(s.noMark, 1u);
    EXPECT_EQ(s.notGraded, 1u);
    EXPECT_EQ(s.lowest, 60);  // 59.999 shown to two places
    EXPECT_EQ(s.highest, 97);
    EXPECT_EQ(s.mean, 76.8);  // 383.999 / 5 = 76.7998
    // The middle one of the five, in the order 59.999, 70, 77, 80, 97.
    EXPECT_EQ(s.median, 77);
}

TEST_F(ClassListTest, SummaryMedianOfAnOddCountAndHalvesToEven) {
    // Out of 800 the marks 1, 2 and 3 are 0.125, 0.25 and 0.375 %. The outer two lie halfway
    // between two hundredths and go to the even one, one down and the other up. The list is not in
    // order, so the median has to come from sorting or counting.
    Options options = For("Name,Mark\nA,1\nB,3\nC,2\n");
    options.fullMarks = {"800"};
    options.summary = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    const Summary& s = *outcome->columns.at(0).summary;
    EXPECT_EQ(s.lowest, 0.12);   // 0.125, half to even
    EXPECT_EQ(s.highest, 0.38);  // 0.375
    EXPECT_EQ(s.median, 0.25);
    EXPECT_EQ(s.mean, 0.25);
}

TEST_F(ClassListTest, NoSummaryWithoutGradedRows) {
    Options options = For("Name,Mark\nA,absent\n");
    options.summary = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    // The summary exists and holds its counts even here. The four figures that need a graded row
    // have no value, which a 0 would hide.
    const Summary& s = *outcome->columns.at(0).summary;
    EXPECT_EQ(s.noMark, 1u);
    EXPECT_FALSE(s.lowest || s.highest || s.mean || s.median);
}

// The median from counts per shown percentage, against the sorted list.
struct MedianCase {
    const char* name;
    std::vector<std::string> marks;  // of 100
    double median;
};

void PrintTo(const MedianCase& c, std::ostream* out) {
    *out << c.name;
}

class CountsTheMedian : public testing::TestWithParam<MedianCase> {};

TEST_P(CountsTheMedian, AsTheSortedListGivesIt) {
    // Fed with the engine's outcomes directly, so that many small sets of percentages can be tried
    // without a list for each.
    SummaryCounter counter;
    for (const std::string& mark : GetParam().marks) {
        grading::GradingInput input{mark, "100", UsualThresholds()};
        counter.graded(grading::EvaluateGrading(input));
    }
    EXPECT_EQ(counter.finish().median, GetParam().median);
}

// Both Neighbouring cases show 50 and 50.01, yet their medians differ: the mean is taken of the
// percentages themselves, 50.005 and 50.006, not of the shown ones. In OneCountHoldsBoth the
// middle two both show as 50. BeyondAHundredAndBelowZero sorts to -7, -5, 250, 300 and 100000, so
// 250 is in the middle. Unsorted has the even count of six, and 50 and 70 give 60.
INSTANTIATE_TEST_SUITE_P(
    Percentages, CountsTheMedian,
    testing::Values(
        MedianCase{"One", {"42"}, 42},
        // 50.004 and 50.006 show as 50 and 50.01; their mean is 50.005, 50 half to even.
        MedianCase{"NeighbouringCounts", {"50.004", "50.006"}, 50},
        MedianCase{"NeighbouringCountsUp", {"50.004", "50.008"}, 50.01},
        MedianCase{"OneCountHoldsBoth", {"10", "50.001", "50.004", "90"}, 50},
        MedianCase{"BeyondAHundredAndBelowZero", {"-5", "250", "-7", "1e5", "300"}, 250},
        MedianCase{"AcrossTheTableEdge", {"-0.5", "0.5"}, 0},
        MedianCase{"Unsorted", {"70", "10", "90", "30", "50", "80"}, 60}),
    [](const testing::TestParamInfo<MedianCase>& info) { return info.param.name; });

// Grouping points are a teacher's typing; a workbook's number has none.
TEST(ReadsGroupingPoints, InTypedTextsOnly) {
    // With decimal commas "2.000" is two thousand, and the typed "1.000" is a thousand, so the row
    // gets 50 %. Read as decimals, 1 of 2 would give the same 50 %; the grouped flags are what
    // show the reading.
    const MarkColumn column{.mark = "1", .fullMark = "2.000", .fullMarkColumn = std::nullopt};
    MarkGrader grader(column, MarkPlaces{.mark = 0, .fullMark = std::nullopt}, UsualScale(), true,
                      false);
    EXPECT_TRUE(grader.fullMarkGrouped());
    const Cell typed[] = {{.text = "1.000", .number = 0, .kind = CellKind::Text}};
    MarkGrade graded = grader.grade(Row{.cells = typed, .line = 2});
    EXPECT_EQ(graded.results.percentageText, "50 %");
    EXPECT_EQ(graded.groupedTexts, 1u);
    // The same shape of text in a number cell: here the value, 1.234, is what counts. Out of 2000
    // that is 0.0617 %, shown as 0.06 %, and nothing is noted as grouped.
    const Cell number[] = {{.text = "1.234", .number = 1.234, .kind = CellKind::Number}};
    graded = grader.grade(Row{.cells = number, .line = 3});
    EXPECT_EQ(graded.results.percentageText, "0.06 %");
    EXPECT_EQ(graded.groupedTexts, 0u);
}

TEST(CountsTheMedian, LeavesItOutPastTheKindsItKeeps) {
    SummaryCounter counter;
    // Because of the <= this gives one more distinct percentage above 100 than the counter keeps:
    // 200, 201 and so on.
    for (std::size_t i = 0; i <= SummaryCounter::kOutsideKinds; ++i) {
        grading::GradingInput input{std::to_string(200 + i), "100", UsualThresholds()};
        counter.graded(grading::EvaluateGrading(input));
    }
    const Summary summary = counter.finish();
    EXPECT_FALSE(summary.median.has_value());
    // With the last kind the median can no longer be told exactly, so it is left out and marked as
    // such, not estimated. The lowest percentage and the number of graded rows do not depend on
    // the kinds kept and stay exact.
    EXPECT_TRUE(summary.medianLeftOut);
    EXPECT_EQ(summary.lowest, 200);
    EXPECT_EQ(summary.graded, SummaryCounter::kOutsideKinds + 1);
}

TEST_F(ClassListTest, SummaryCsvHoldsEveryFigure) {
    // T1 has 97 and 80,5 graded and one empty cell; with two percentages the mean and the median
    // are both 88,75. T2 has an empty cell, one out of range and one graded 50. The file takes the
    // list's semicolons and decimal commas, and it is written for summaryCsv alone, without
    // options.summary.
    Options options = For("Name;T1;T2\nA;97;\nB;80,5;1e400\nC;;50\n");
    options.marks = {"T1", "T2"};
    options.summaryCsv = (dir_ / "summary.csv").string();
    Write(dir_ / "summary.csv", "old\n");
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(Read(dir_ / "summary.csv"),
              "Mark column;Kind;Name;Value\n"
              "T1;grade;A+;1\nT1;grade;A;0\nT1;grade;A-;0\nT1;grade;B+;0\nT1;grade;B;1\n"
              "T1;grade;B-;0\nT1;grade;C+;0\nT1;grade;C;0\nT1;grade;C-;0\nT1;grade;D+;0\n"
              "T1;grade;D;0\nT1;grade;F;0\n"
              "T1;class;First Class;2\nT1;class;Second Class;0\nT1;class;Third Class;0\n"
              "T1;class;No Class;0\n"
              "T1;rows;graded;2\nT1;rows;no mark;1\nT1;rows;excused;0\nT1;rows;not graded;0\n"
              "T1;percentage;lowest;80,5\nT1;percentage;highest;97\nT1;percentage;mean;88,75\n"
              "T1;percentage;median;88,75\n"
              "T2;grade;A+;0\nT2;grade;A;0\nT2;grade;A-;0\nT2;grade;B+;0\nT2;grade;B;0\n"
              "T2;grade;B-;0\nT2;grade;C+;0\nT2;grade;C;0\nT2;grade;C-;0\nT2;grade;D+;0\n"
              "T2;grade;D;0\nT2;grade;F;1\n"
              "T2;class;First Class;0\nT2;class;Second Class;0\nT2;class;Third Class;0\n"
              "T2;class;No Class;1\n"
              "T2;rows;graded;1\nT2;rows;no mark;1\nT2;rows;excused;0\nT2;rows;not graded;1\n"
              "T2;percentage;lowest;50\nT2;percentage;highest;50\nT2;percentage;mean;50\n"
              "T2;percentage;median;50\n");
    // The old summary has been replaced under its own name, and nothing used on the way is left
    // beside it.
    EXPECT_EQ(Files(), (std::vector<std::string>{"graded.csv", "list.csv", "summary.csv"}));
}

TEST_F(ClassListTest, AFailedRunLeavesTheOldSummaryCsv) {
    // The quote opened in front of Ann never closes, so the run fails on its first data row. The
    // old summary must stay, and no graded.csv may appear.
    Options options = For("Name,Mark\n\"Ann,5\n");
    options.summaryCsv = (dir_ / "summary.csv").string();
    Write(dir_ / "summary.csv", "old\n");
    ASSERT_FALSE(Run(options).has_value());
    EXPECT_EQ(Read(dir_ / "summary.csv"), "old\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"list.csv", "summary.csv"}));
}

// ---------------------------------------------------------------------------
// The header below titles, a row of full marks under it, excused marks.

// A list's graded bytes, or the failure that stopped it.
struct RowsCase {
    const char* name;
    std::string csv;
    void (*change)(Options&);
    std::string graded;  // empty: the run fails
    // This and headerLine are checked only where the run succeeds; kind and line only where it
    // fails.
    std::size_t rowsAbove = 0;
    std::size_t headerLine = 1;
    Kind kind = Kind::Usage;  // of a failure
    std::size_t line = 0;     // of a failure
};

void PrintTo(const RowsCase& c, std::ostream* out) {
    *out << c.name;
}

class FindsTheHeader : public ClassListTest, public testing::WithParamInterface<RowsCase> {};

TEST_P(FindsTheHeader, BelowTheRowsAboveIt) {
    const RowsCase& c = GetParam();
    Options options = For(c.csv);
    c.change(options);
    const auto outcome = Run(options);
    // An empty expected text marks a case that must fail. The return keeps the checks further down
    // from reading an outcome that holds no value.
    if (c.graded.empty()) {
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().kind, c.kind);
        EXPECT_EQ(outcome.error().line, c.line);
        return;
    }
    ASSERT_TRUE(outcome.has_value()) << int(outcome.error().kind);
    EXPECT_EQ(Graded(), c.graded);
    EXPECT_EQ(outcome->rowsAbove, c.rowsAbove);
    EXPECT_EQ(outcome->headerLine, c.headerLine);
    EXPECT_EQ(outcome->rows, 1u);  // Ann's alone: rows above are not the list's
}

// 34 of 40 is 85 %, a B+. The results come from the engine, so the tables need not spell them out.
const std::string kAnn = "Ann,34" + std::string(",") + WindowTexts("34", "40", UsualThresholds());
// kHeaderResults without its leading comma, for headers that already end with one.
const std::string kResults = std::string(kHeaderResults).substr(1);

// Each title is a row with a single field. Titles(49) puts the header in row 50, the last that is
// searched for it, and Titles(50) one row too far down.
std::string Titles(int count) {
    std::string rows;
    for (int i = 0; i < count; ++i) rows += "Title " + std::to_string(i) + "\n";
    return rows;
}

void FullMarkForty(Options& o) {
    o.fullMarks = {"40"};
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FindsTheHeader,
    testing::Values(RowsCase{"InTheFirstRow", "Name,Mark\nAnn,34\n", FullMarkForty,
                             "Name,Mark," + kResults + kAnn + "\n", 0, 1},
                    // A blank line holds no row; a row of empty fields is a row.
                    RowsCase{"BelowTitlesABlankLineAndEmptyFields",
                             "Greenfield High - Gradebook export\n\n,,\nName,ID,Mark\nAnn,S1,34\n",
                             FullMarkForty,
                             "Greenfield High - Gradebook export\n,,\nName,ID,Mark," + kResults +
                                 "Ann,S1,34," + WindowTexts("34", "40", UsualThresholds()) + "\n",
                             2, 4},
                    RowsCase{"OnTheFiftiethRow", Titles(49) + "Name,Mark\nAnn,34\n", FullMarkForty,
                             Titles(49) + "Name,Mark," + kResults + kAnn + "\n", 49, 50},
                    RowsCase{"NotPastTheFiftiethRow", Titles(50) + "Name,Mark\nAnn,34\n",
                             FullMarkForty, "", 0, 0, Kind::UnknownColumn, 1},
                    // "Mark" is a name too: a student's row is no header.
                    RowsCase{"NotAStudentNamedMark",
                             "First,Last,Score\nAnn,Byrne,3\nMark,Smith,4\n", FullMarkForty, "", 0,
                             0, Kind::HeaderRowUnsure, 3},
                    RowsCase{"NotAStudentWithoutAMark", "Name,Surname,Score\nMark,Smith,absent\n",
                             FullMarkForty, "", 0, 0, Kind::HeaderRowUnsure, 2},
                    RowsCase{"NotARowWithANumber", "Term 2\nName,Mark,2024\nAnn,34,1\n",
                             FullMarkForty, "", 0, 0, Kind::HeaderRowUnsure, 2},
                    RowsCase{"GivenBelowARowThatHoldsTheName", "Mark,Smith\nName,Mark\nAnn,34\n",
                             [](Options& o) {
                                 FullMarkForty(o);
                                 // Row 1 holds "Mark" as well, and the given number settles which
                                 // of the two rows is the header. The first row is then written
                                 // back unchanged as a title.
                                 o.headerRow = 2;
                             },
                             "Mark,Smith\nName,Mark," + kResults + kAnn + "\n", 1, 2},
                    RowsCase{"GivenAtABlankLine", "Title\n\nName,Mark\nAnn,34\n",
                             [](Options& o) {
                                 FullMarkForty(o);
                                 o.headerRow = 2;
                             },
                             "", 0, 0, Kind::HeaderRowMissing, 2},
                    RowsCase{"GivenPastTheEnd", "Name,Mark\nAnn,34\n",
                             [](Options& o) {
                                 FullMarkForty(o);
                                 o.headerRow = 9;
                             },
                             "", 0, 0, Kind::HeaderRowMissing, 9},
                    // Columns by number: the first row is the header, whatever it holds.
                    RowsCase{"ByNumberTheFirstRow", "Marks of 7B,\nAnn,34\n",
                             [](Options& o) {
                                 FullMarkForty(o);
                                 // With the column given by number there is no name to search for,
                                 // so the first row is taken as the header even though its second
                                 // field is empty.
                                 o.marks = {"2"};
                             },
                             "Marks of 7B,," + kResults + kAnn + "\n", 0, 1},
                    RowsCase{"TwoColumnsOfTheName", "Name,Mark,Notes, mark \nAnn,34,,1\n",
                             FullMarkForty, "", 0, 0, Kind::MarkColumnTwice, 1},
                    RowsCase{"OneOfThemByNumber", "Name,Mark,Notes,Mark\nAnn,34,,1\n",
                             [](Options& o) {
                                 FullMarkForty(o);
                                 // Both columns are called Mark, which would stop the run if it
                                 // went by name; the number picks one of them.
                                 o.marks = {"2"};
                             },
                             "Name,Mark,Notes,Mark," + kResults + "Ann,34,,1," +
                                 WindowTexts("34", "40", UsualThresholds()) + "\n",
                             0, 1},
                    RowsCase{"TwoFullMarkColumns", "Name,Mark,Out of,out of\nAnn,34,40,50\n",
                             [](Options& o) { UseFullMarkColumn(o, "Out of"); }, "", 0, 0,
                             Kind::FullMarkColumnTwice, 1}),
    [](const testing::TestParamInfo<RowsCase>& info) { return info.param.name; });

TEST_F(ClassListTest, TwoColumnsOfTheNameAreNamedByNumberAndHeader) {
    const auto outcome = Run(For("Name,Mark,Notes, mark \nAnn,34,,1\n"));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().detail, "Mark");
    // The columns are counted from 1 and given with their texts as typed, so the user can tell
    // apart two names that match without case and blanks.
    EXPECT_EQ(outcome.error().numbers, (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(outcome.error().texts, (std::vector<std::string>{"Mark", " mark "}));
}

// An unknown column lists the row most like a header, not a title above it.
TEST_F(ClassListTest, AnUnknownColumnBelowTitlesListsTheRowOfMostNames) {
    Options options = For("Gradebook\nName,Vorname,Punkte\nAnn,A,34\nBob,B,30\n");
    const auto outcome = Run(options);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, Kind::UnknownColumn);
    EXPECT_EQ(outcome.error().line, 2u);
    EXPECT_EQ(outcome.error().texts, (std::vector<std::string>{"Name", "Vorname", "Punkte"}));
}

struct FullMarkRowCase {
    const char* name;
    std::string csv;  // its last row is the one graded: Ann's
    // Empty where the row under the header has to give the full mark by itself.
    std::vector<std::string> fullMarks;
    FullMarkRow::Use use;
    std::string annGraded;  // Ann's results, as the window gives them
    bool mayBeWrong = false;
    std::size_t rows = 1;  // counted in the figures
};

void PrintTo(const FullMarkRowCase& c, std::ostream* out) {
    *out << c.name;
}

// Gives the text between the first and the second LF. If the second is missing, the count reaches
// past the end and substr gives the rest.
std::string SecondLine(const std::string& text) {
    const std::size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
}

class TakesARowOfFullMarks : public ClassListTest,
                             public testing::WithParamInterface<FullMarkRowCase> {};

TEST_P(TakesARowOfFullMarks, UnderTheHeader) {
    const FullMarkRowCase& c = GetParam();
    Options options = For(c.csv);
    options.fullMarks = c.fullMarks;
    options.summary = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value()) << int(outcome.error().kind);
    EXPECT_EQ(outcome->fullMarkRow.use, c.use);
    const std::string graded = Graded();
    // The file ends with an LF. Searching from size() - 2 passes over it and finds the one that
    // ends the row before, so this is the whole last row with its own LF.
    const std::string last = graded.substr(graded.rfind('\n', graded.size() - 2) + 1);
    EXPECT_EQ(last, c.annGraded + "\n");
    EXPECT_EQ(outcome->mayBeWrong(), c.mayBeWrong);
    EXPECT_EQ(outcome->rows, c.rows);
    const Summary& summary = *outcome->columns.at(0).summary;
    // Each counted row falls under one of these three, as none of the cases has an excused mark. A
    // row of full marks that is not graded must be missing from both sides.
    EXPECT_EQ(summary.graded + summary.noMark + summary.notGraded, c.rows);
    // No row was taken for one of full marks, so there is no line to check.
    if (c.use == FullMarkRow::Use::None) return;
    EXPECT_EQ(outcome->fullMarkRow.line, 2u);
    // Not graded, the row of full marks keeps empty results under their headers.
    if (outcome->fullMarkRow.taken()) {
        // A semicolon anywhere in the list tells the delimiter, since the comma lists here contain
        // none.
        const char delimiter = c.csv.find(';') != std::string::npos ? ';' : ',';
        EXPECT_EQ(SecondLine(graded), SecondLine(c.csv) + std::string(5, delimiter));
    }
}

// Gives Ann's row as it should be written: her own cells as in the list, then the engine's results
// for that mark and full mark on the usual scale.
std::string Ann(const std::string& cells, const std::string& mark, const std::string& fullMark) {
    return cells + "," + WindowTexts(mark, fullMark, UsualThresholds());
}

// The label is found without case and blanks, and empty cells may stand between it and the number,
// but a surname beside "Max" makes the row a student's. "40.0" and 40 are compared as numbers, so
// the row adds nothing to the option and is left ungraded. Where the two differ the row is graded,
// and the outcome may be wrong. 34 of 40,5 is 83.95 %. In MarksAboveIt Ann's 34 of 30 is over 100
// %, which casts doubt on the row.
INSTANTIATE_TEST_SUITE_P(
    Lists, TakesARowOfFullMarks,
    testing::Values(FullMarkRowCase{"OutOf",
                                    "Name,Mark\nOut of,50\nAnn,34\n",
                                    {},
                                    FullMarkRow::Use::FullMarks,
                                    Ann("Ann,34", "34", "50")},
                    FullMarkRowCase{"PointsPossibleAfterBlanksAndEmptyColumns",
                                    "Student,ID,Mark\n    Points Possible,,25.00\nAnn,S1,20\n",
                                    {},
                                    FullMarkRow::Use::FullMarks,
                                    Ann("Ann,S1,20", "20", "25.00")},
                    FullMarkRowCase{"WithoutCase",
                                    "Name,Mark\n FULL MARK\t,40\nAnn,34\n",
                                    {},
                                    FullMarkRow::Use::FullMarks,
                                    Ann("Ann,34", "34", "40")},
                    FullMarkRowCase{"MaximumWithADecimalComma",
                                    "Name;Mark\nMaximum;40,5\nAnn;34\n",
                                    {},
                                    FullMarkRow::Use::FullMarks,
                                    "Ann;34;83,95 %;B+;3,30;Good;First Class"},
                    FullMarkRowCase{"TheSameAsTheOption",
                                    "Name,Mark\nMax,40\nAnn,34\n",
                                    {"40.0"},
                                    FullMarkRow::Use::Ungraded,
                                    Ann("Ann,34", "34", "40")},
                    FullMarkRowCase{"NoNumberBesideTheOption",
                                    "Name,Mark\nOut of,\nAnn,34\n",
                                    {"40"},
                                    FullMarkRow::Use::Ungraded,
                                    Ann("Ann,34", "34", "40")},
                    // "Max" may be a student: where the option says otherwise, the row is graded.
                    FullMarkRowCase{"AnotherNumberThanTheOption",
                                    "Name,Mark\nMax,34\nAnn,34\n",
                                    {"40"},
                                    FullMarkRow::Use::Graded,
                                    Ann("Ann,34", "34", "40"),
                                    true,
                                    2},
                    FullMarkRowCase{"AStudentWithASurname",
                                    "First,Last,Mark\nMax,Smith,34\nAnn,Byrne,34\n",
                                    {"40"},
                                    FullMarkRow::Use::None,
                                    Ann("Ann,Byrne,34", "34", "40"),
                                    false,
                                    2},
                    FullMarkRowCase{"NotDirectlyUnderTheHeader",
                                    "Name,Mark\nBob,30\nOut of,40\nAnn,34\n",
                                    {"40"},
                                    FullMarkRow::Use::None,
                                    Ann("Ann,34", "34", "40"),
                                    false,
                                    3},
                    // Marks above the full mark of the row: the row may be a student's.
                    FullMarkRowCase{"MarksAboveIt",
                                    "Name,Mark\nMax,30\nAnn,34\n",
                                    {},
                                    FullMarkRow::Use::FullMarks,
                                    Ann("Ann,34", "34", "30"),
                                    true}),
    [](const testing::TestParamInfo<FullMarkRowCase>& info) { return info.param.name; });

TEST_F(ClassListTest, EachMarkColumnTakesItsOwnFullMarkFromTheRow) {
    Options options = For("Name,T1,T2\nOut of,10,20\nAnn,5,5\n");
    options.fullMarks.clear();
    // The reverse of the list's order, so a full mark taken by position instead of by column would
    // be swapped: T2 must get 20 and T1 10.
    options.marks = {"T2", "T1"};
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->columns.at(0).fullMark, "20");
    EXPECT_EQ(outcome->columns.at(1).fullMark, "10");
    EXPECT_TRUE(outcome->columns[0].fullMarkFromRow);
    EXPECT_EQ(Graded().substr(Graded().rfind("Ann")),
              "Ann,5,5," + WindowTexts("5", "20", UsualThresholds()) + "," +
                  WindowTexts("5", "10", UsualThresholds()) + "\n");
}

TEST_F(ClassListTest, ARowOfFullMarksWithoutOneIsNoFullMark) {
    // T1 has its 10, so the row is known as one of full marks, but T2's cell holds no number and
    // no option fills in. The failure names the column, the row's line and the cell's own text.
    Options options = For("Name,T1,T2\nOut of,10,n/a\nAnn,5,5\n");
    options.fullMarks.clear();
    options.marks = {"T1", "T2"};
    const auto outcome = Run(options);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, Kind::NoFullMark);
    EXPECT_EQ(outcome.error().detail, "T2");
    EXPECT_EQ(outcome.error().line, 2u);
    EXPECT_EQ(outcome.error().texts, std::vector<std::string>{"n/a"});
}

// A row's own full mark in the full-mark column makes it a row to grade.
TEST_F(ClassListTest, ARowOfFullMarksBesideAFullMarkColumn) {
    // In the first list the row's cell under Total is empty, so it cannot be graded and is left
    // out: only Ann counts.
    Options options = For("Name,Mark,Total\nOut of,40,\nAnn,34,40\n");
    UseFullMarkColumn(options, "Total");
    auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->fullMarkRow.use, FullMarkRow::Use::Ungraded);
    EXPECT_EQ(outcome->rows, 1u);
    // The new list goes under the old name, so the same options serve. Max now has 40 under Total,
    // a full mark of his own, and is graded as a student would be. Since the label may still mean
    // a row of full marks, the outcome is put in doubt.
    Write(dir_ / "list.csv", "Name,Mark,Total\nMax,40,40\nAnn,34,40\n");
    outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->fullMarkRow.use, FullMarkRow::Use::Graded);
    EXPECT_TRUE(outcome->fullMarkRow.ownFullMark);
    EXPECT_EQ(outcome->rows, 2u);
    EXPECT_TRUE(outcome->mayBeWrong());
}

struct ExcusedCase {
    const char* cell;
    bool excused;
};

// The quotation marks make blanks and tabs at the ends of the cell visible in a failure.
void PrintTo(const ExcusedCase& c, std::ostream* out) {
    *out << '"' << c.cell << '"';
}

class TellsExcusedFromMissing : public ClassListTest,
                                public testing::WithParamInterface<ExcusedCase> {};

// Graded twice, with the grades of repeated rows kept and afresh.
TEST_P(TellsExcusedFromMissing, EvenAsZero) {
    const std::string cell = GetParam().cell;
    // Bob and Cid have the same cell, so with reuse Cid's result can come from the grade kept for
    // Bob. His line must still be noted and counted like Bob's.
    const std::string list = "Name,Mark\nAnn,80\nBob," + cell + "\nCid," + cell + "\n";
    for (const bool reuse : {true, false}) {
        Options options = For(list);
        options.missingAsZero = true;
        options.summary = true;
        auto request = MakeRequest(options);
        ASSERT_TRUE(request.has_value());
        // Set on the request, after the options have been turned into it. Both settings have to
        // give the same output, notes and counts.
        request->reuseGrades = reuse;
        const auto outcome = GradeClassList(*request);
        ASSERT_TRUE(outcome.has_value());
        const ColumnOutcome& column = outcome->columns.at(0);
        const Summary& summary = *column.summary;
        // An excused mark stays empty although missing marks are 0, and Ann is the one row graded.
        // A cell that merely looks similar counts as missing, so it becomes 0 and all three rows
        // are graded.
        if (GetParam().excused) {
            EXPECT_EQ(Graded(), std::string("Name,Mark") + kHeaderResults + "Ann,80" + kEighty +
                                    "\nBob," + cell + ",,,,,\nCid," + cell + ",,,,,\n");
            EXPECT_EQ(LinesOf(column.excused), (std::vector<std::size_t>{3, 4}));
            EXPECT_EQ(summary.excused, 2u);
            EXPECT_EQ(summary.graded, 1u);
        } else {
            EXPECT_EQ(column.excused.count, 0u);
            EXPECT_EQ(summary.excused, 0u);
            EXPECT_EQ(summary.graded, 3u);  // as 0
        }
        EXPECT_EQ(summary.noMark, 0u);
        EXPECT_FALSE(outcome->mayBeWrong());
    }
}

// The whole cell has to be one of the words, apart from case and the blanks around it. "EXAM"
// starts like "EX" but goes on, and the full stop and the question mark are enough to make the
// other two ordinary texts.
INSTANTIATE_TEST_SUITE_P(Cells, TellsExcusedFromMissing,
                         testing::Values(ExcusedCase{"EX", true}, ExcusedCase{"exc", true},
                                         ExcusedCase{" Excused\t", true},
                                         ExcusedCase{"EXAM", false}, ExcusedCase{"ex.", false},
                                         ExcusedCase{"excused?", false}));

TEST_F(ClassListTest, ExcusedIsNoMarkOnItsOwnLine) {
    // Without missingAsZero both rows get empty results, so the output alone would not tell them
    // apart. The notes and the summary have to keep them in separate counts.
    Options options = For("Name,Mark\nAnn,EX\nBob,\n");
    options.summary = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    const ColumnOutcome& column = outcome->columns.at(0);
    EXPECT_EQ(LinesOf(column.excused), std::vector<std::size_t>{2});
    EXPECT_EQ(LinesOf(column.noMark), std::vector<std::size_t>{3});
    EXPECT_EQ(column.summary->excused, 1u);
    EXPECT_EQ(column.summary->noMark, 1u);
}

}  // namespace
}  // namespace classlist
