#include "classlist/class_list.h"
#include "grading/grading.h"
#include "tests/usual_scale.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Event {
    std::size_t line;
    Ungraded why;
    bool operator==(const Event&) const = default;
};

class Recorder final : public Reporter {
  public:
    void notGraded(std::size_t line, Ungraded why) override { events.push_back({line, why}); }
    void commaStoppedANumber(const CommaPlace& where) override { commas.push_back(where); }
    std::vector<Event> events;
    std::vector<CommaPlace> commas;
};

// Each test in a directory of its own: the class list in, the graded list out.
class ClassListTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestavo-class-list-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    Options For(const std::string& csv) {
        Write(dir_ / "list.csv", csv);
        Options options;
        options.input = (dir_ / "list.csv").string();
        options.output = (dir_ / "graded.csv").string();
        options.fullMark = "100";
        return options;
    }
    std::expected<Outcome, Failure> Run(const Options& options) {
        return GradeClassList(options, recorder_);
    }
    std::string Graded() { return Read(dir_ / "graded.csv"); }
    // The directory's files, to show that nothing was left behind.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    Recorder recorder_;
};

// The five texts the window shows for a mark, as CSV cells.
std::string WindowTexts(const std::string& mark, const std::string& fullMark,
                        const std::array<std::string, 11>& thresholds) {
    grading::GradingInput input{mark, fullMark, thresholds};
    const grading::GradingOutcome outcome = grading::EvaluateGrading(input);
    std::string cells = outcome.percentageDisplay.value_or("");
    if (outcome.grade)
        for (const std::string* text : {&outcome.grade->gradeLetter, &outcome.grade->cgpaText,
                                        &outcome.grade->comment, &outcome.grade->classText})
            cells += "," + *text;
    else
        cells += ",,,,";
    return cells;
}

std::array<std::string, 11> UsualThresholds() {
    std::array<std::string, 11> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kestavo::testing::kDefaultMarks[i];
    return texts;
}

// Each row's full mark from a column instead of --full-mark.
void UseFullMarkColumn(Options& options, const char* column) {
    options.fullMark.reset();
    options.fullMarkColumn = column;
}

constexpr char kHeaderResults[] = ",Percentage,Grade,CGPA,Comment,Class\n";

// ---------------------------------------------------------------------------
// Every row gives the texts the window would show for it.

struct EngineCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> marks;  // mark, full mark
    bool fullMarkColumn;                                     // else --full-mark with the first's
    std::optional<std::string> thresholds;
};

void PrintTo(const EngineCase& c, std::ostream* out) {
    *out << c.name;
}

class GradesLikeTheWindow : public ClassListTest, public testing::WithParamInterface<EngineCase> {};

TEST_P(GradesLikeTheWindow, RowByRow) {
    const EngineCase& c = GetParam();
    std::string csv = c.fullMarkColumn ? "Name,Mark,Out of\n" : "Name,Mark\n";
    std::string expected = c.fullMarkColumn ? "Name,Mark,Out of" : "Name,Mark";
    expected += kHeaderResults;
    std::array<std::string, 11> thresholds = UsualThresholds();
    if (c.thresholds) {
        std::size_t k = 0;
        std::string_view rest = *c.thresholds;
        for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; ++k) {
            thresholds[k] = rest.substr(0, comma);
            rest.remove_prefix(comma + 1);
        }
        thresholds[k] = rest;
    }
    int student = 0;
    for (const auto& [mark, fullMark] : c.marks) {
        const std::string row = "S" + std::to_string(++student) + "," + mark +
                                (c.fullMarkColumn ? "," + fullMark : std::string());
        csv += row + "\n";
        const std::string used = c.fullMarkColumn ? fullMark : c.marks.front().second;
        expected += row + "," + WindowTexts(mark, used, thresholds) + "\n";
    }
    Options options = For(csv);
    if (c.fullMarkColumn) {
        UseFullMarkColumn(options, "out of");
    } else {
        options.fullMark = c.marks.front().second;
    }
    options.thresholds = c.thresholds;
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(), expected);
}

const std::vector<std::pair<std::string, std::string>> kMarksOf100 = {
    {"97", "100"},    {"96.99", "100"}, {"96.996", "100"}, {"59.999", "100"}, {"34.8", "100"},
    {"150", "100"},   {"-5", "100"},    {"", "100"},       {"abc", "100"},    {"57", "100"},
    {"1e400", "100"}, {" 8 5 ", "100"}, {"80", "100"},     {"77", "100"},     {"70", "100"}};

INSTANTIATE_TEST_SUITE_P(
    ClassLists, GradesLikeTheWindow,
    testing::Values(
        EngineCase{"UsualThresholds", kMarksOf100, false, std::nullopt},
        EngineCase{"EditedThresholds", kMarksOf100, false, "50,,87,83,x,77,73,1e400,67,63,57"},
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
                   std::nullopt}),
    [](const testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// CSV as spreadsheets write it: every byte of every row comes back.

struct DialectCase {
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
    ASSERT_TRUE(outcome.has_value()) << int(outcome.error().kind);
    EXPECT_EQ(Graded(), GetParam().out);
}

const std::string kFifty = ",50 %,F,0.00,Fail,No Class";
const std::string kEighty = ",80 %,B,3.00,Good,First Class";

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
                    "Name;Mark;Percentage;Grade;CGPA;Comment;Class\n\"A;B\";80;80 %;B;3.00;Good;"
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
        DialectCase{"EmptyFieldsAndBlanksStay", "Name,Mark,Notes\n  Ann ,,\n",
                    std::string("Name,Mark,Notes") + kHeaderResults +
                        "  Ann ,,,0 %,F,0.00,Fail,No Class\n"},
        DialectCase{
            "BytesThatAreNotUtf8", "Name,Mark\nA\xFF\xFE\x80,80\n",
            std::string("Name,Mark") + kHeaderResults + "A\xFF\xFE\x80,80" + kEighty + "\n"},
        DialectCase{"OneColumn", "Mark\n\n80\r\n",
                    std::string("Mark") + kHeaderResults + "80" + kEighty + "\n"},
        DialectCase{"LoneCarriageReturnsStay", "Name,Mark\rAnn,80\r",
                    "Name,Mark,Percentage,Grade,CGPA,Comment,Class\rAnn,80" + kEighty + "\r"}),
    [](const testing::TestParamInfo<DialectCase>& info) { return info.param.name; });

TEST_F(ClassListTest, AFieldOfAMegabyteComesBackWhole) {
    const std::string note(1 << 20, 'x');
    const std::string quoted = "\"" + std::string(1 << 19, ',') + "\"\"" + note + "\"";
    ASSERT_TRUE(Run(For("Name,Mark,Note\nAnn,80," + quoted + "\n")).has_value());
    EXPECT_EQ(Graded(),
              std::string("Name,Mark,Note") + kHeaderResults + "Ann,80," + quoted + kEighty + "\n");
}

TEST_F(ClassListTest, NoHeaderTakesColumnsByNumber) {
    Options options = For("Ann,80,3\nBob,2,3\n");
    options.header = false;
    options.markColumn = "2";
    UseFullMarkColumn(options, "3");
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(),
              "Ann,80,3,2666.67 %,A+,4.00,Excellent,First Class\n"
              "Bob,2,3,66.67 %,D+,1.30,Passing,No Class\n");
}

TEST_F(ClassListTest, ColumnsByNameIgnoreCaseAndBlanksThenByNumber) {
    Options options = For(" name , MARK \nAnn,80\n");
    options.markColumn = "mark";
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(), std::string(" name , MARK ") + kHeaderResults + "Ann,80" + kEighty + "\n");
    options.markColumn = "2";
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
    EXPECT_EQ(outcome->notGraded, 5u);
    EXPECT_EQ(recorder_.events, (std::vector<Event>{{2, Ungraded::FullMarkReadsZero},
                                                    {5, Ungraded::MarkOutOfRange},
                                                    {6, Ungraded::RowTooShort},
                                                    {7, Ungraded::PercentageOutOfRange},
                                                    {9, Ungraded::FullMarkOutOfRange}}));
    EXPECT_EQ(Graded(),
              "Name,Mark,Out of,Percentage,Grade,CGPA,Comment,Class\r\n"
              "\"Two\r\nlines\",5,0,,,,,\r\n"
              "Big,1e400,100,,,,,\r\n"
              "Short,5,,,,,,\r\n"
              "Huge,1e300,1e-300,,,,,\r\n"
              "Ok,80,100,80 %,B,3.00,Good,First Class\r\n"
              "Wide,5,1e400,,,,,\r\n");
}

TEST_F(ClassListTest, AThresholdBeyondRangeLeavesThePercentage) {
    Options options = For("Name,Mark\nAnn,50\nBob,98\n");
    options.thresholds = "1e400,90,87,83,80,77,73,70,67,63,60";
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(recorder_.events, (std::vector<Event>{{2, Ungraded::ThresholdOutOfRange},
                                                    {3, Ungraded::ThresholdOutOfRange}}));
    EXPECT_EQ(Graded(),
              std::string("Name,Mark") + kHeaderResults + "Ann,50,50 %,,,,\nBob,98,98 %,,,,\n");
}

// ---------------------------------------------------------------------------
// Failures: nothing is written, and what stood there stays.

struct FailureCase {
    const char* name;
    std::string csv;
    void (*change)(Options&);
    Kind kind;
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

INSTANTIATE_TEST_SUITE_P(
    Failures, StopsWithNothingWritten,
    testing::Values(
        FailureCase{"UnknownMarkColumn", kList, [](Options& o) { o.markColumn = "Score"; },
                    Kind::UnknownColumn, 1},
        FailureCase{"ColumnNumberBeyondTheHeader", kList, [](Options& o) { o.markColumn = "4"; },
                    Kind::UnknownColumn, 1},
        FailureCase{"UnknownFullMarkColumn", kList,
                    [](Options& o) { UseFullMarkColumn(o, "Total"); }, Kind::UnknownColumn, 1},
        FailureCase{"BothFullMarks", kList, [](Options& o) { o.fullMarkColumn = "Out of"; },
                    Kind::Usage, 0},
        FailureCase{"NoFullMark", kList, [](Options& o) { o.fullMark.reset(); }, Kind::Usage, 0},
        FailureCase{"TenThresholds", kList,
                    [](Options& o) { o.thresholds = "97,90,87,83,80,77,73,70,67,63"; },
                    Kind::ThresholdCount, 0},
        FailureCase{"LongDelimiter", kList, [](Options& o) { o.delimiter = ";;"; }, Kind::Delimiter,
                    0},
        FailureCase{"NamedColumnWithoutHeader", kList, [](Options& o) { o.header = false; },
                    Kind::NoHeaderColumnName, 0},
        FailureCase{"UnknownColumnAfterBlankLines", "\n\r\n" + kList,
                    [](Options& o) { o.markColumn = "Score"; }, Kind::UnknownColumn, 3},
        FailureCase{"EmptyInput", "", [](Options&) {}, Kind::EmptyList, 0},
        FailureCase{"OnlyBlankLines", "\n\r\n\r\n", [](Options&) {}, Kind::EmptyList, 0},
        FailureCase{"UnterminatedQuote", kList + "\"Bob,5\nCid,6\n", [](Options&) {},
                    Kind::UnterminatedQuote, 3},
        FailureCase{"QuoteInsideAField", kList + "Bob,5\nCid \"C\",6\n", [](Options&) {},
                    Kind::MisplacedQuote, 4},
        FailureCase{"UnreadableInput", kList, [](Options& o) { o.input += ".missing"; },
                    Kind::CannotRead, 0},
        FailureCase{"OutputIsTheInput", kList, [](Options& o) { o.output = o.input; },
                    Kind::OutputIsInput, 0},
        FailureCase{"OutputIsTheInputByAnotherPath", kList,
                    [](Options& o) {
                        const fs::path input(o.input);
                        o.output = (input.parent_path() / "." / input.filename()).string();
                    },
                    Kind::OutputIsInput, 0},
        FailureCase{"OutputInADirectoryThatIsAFile", kList,
                    [](Options& o) { o.output = o.input + "/graded.csv"; }, Kind::CannotWrite, 0}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(ClassListTest, OutputIsTheInputThroughALink) {
    Options options = For(kList);
    fs::create_symlink(dir_ / "list.csv", dir_ / "link.csv");
    fs::create_hard_link(dir_ / "list.csv", dir_ / "hard.csv");
    for (const char* name : {"link.csv", "hard.csv"}) {
        options.output = (dir_ / name).string();
        const auto outcome = Run(options);
        ASSERT_FALSE(outcome.has_value()) << name;
        EXPECT_EQ(outcome.error().kind, Kind::OutputIsInput) << name;
        EXPECT_EQ(Read(dir_ / "list.csv"), kList);
    }
}

TEST_F(ClassListTest, AReplacedOutputKeepsItsModeAndALinkItsTarget) {
    Options options = For(kList);
    Write(dir_ / "old.csv", "old\n");
    ::chmod((dir_ / "old.csv").c_str(), 0640);
    fs::create_symlink(dir_ / "old.csv", dir_ / "via-link.csv");
    options.output = (dir_ / "via-link.csv").string();
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_TRUE(fs::is_symlink(dir_ / "via-link.csv"));
    EXPECT_EQ(Read(dir_ / "old.csv"),
              "Name,Mark,Out of" + std::string(kHeaderResults) + "Ann,80,100" + kEighty + "\n");
    EXPECT_EQ(fs::status(dir_ / "old.csv").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ClassListTest, ADeviceIsWrittenInPlace) {
    Options options = For(kList);
    options.output = "/dev/null";
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// ---------------------------------------------------------------------------
// Decimal commas.

TEST_F(ClassListTest, DecimalCommaReadsCommasAsThePoint) {
    Options options = For("Name;Mark;Out of\nAnn;7,5;10\nBob;33,3;33,3\n");
    UseFullMarkColumn(options, "Out of");
    options.decimalComma = true;
    options.thresholds = "97;90;87;83;80;77;75,5;70;67;63;60";
    ASSERT_TRUE(Run(options).has_value());
    EXPECT_EQ(Graded(),
              "Name;Mark;Out of;Percentage;Grade;CGPA;Comment;Class\n"
              "Ann;7,5;10;75 %;C;2.00;Fair;Third Class\n"  // 75 is below C+ at 75.5

              "Bob;33,3;33,3;100 %;A+;4.00;Excellent;First Class\n");
    EXPECT_TRUE(recorder_.commas.empty());
}

TEST_F(ClassListTest, WithoutDecimalCommaACommaStopsTheNumberAndIsReportedOnce) {
    Options options = For("Name;Mark\nAnn;85, late\nBob;7,0\nCid;7,5\nDan;8,5\n");
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(recorder_.commas.size(), 1u);
    EXPECT_EQ(recorder_.commas[0].in, CommaPlace::In::Row);
    EXPECT_EQ(recorder_.commas[0].line, 4u);  // the first row whose reading would change
    EXPECT_NE(Graded().find("Cid;7,5;7 %;F"), std::string::npos);
}

TEST_F(ClassListTest, ACommaInTheFullMarkOptionIsReported) {
    Options options = For("Name,Mark\nAnn,5\n");
    options.fullMark = "7,5";
    ASSERT_TRUE(Run(options).has_value());
    ASSERT_EQ(recorder_.commas.size(), 1u);
    EXPECT_EQ(recorder_.commas[0].in, CommaPlace::In::FullMarkOption);
}

// ---------------------------------------------------------------------------
// The summary of a small class, worked out by hand.

TEST_F(ClassListTest, SummaryOfASmallClass) {
    Options options = For("Name,Mark\nA,97\nB,80\nC,77\nD,70\nE,59.999\nF,\nG,1e400\n");
    options.summary = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->summary.has_value());
    const Summary& s = *outcome->summary;
    //                           A+ A  A- B+ B  B- C+ C  C- D+ D  F
    EXPECT_EQ(s.grades, (std::array<std::size_t, 12>{1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 2}));
    EXPECT_EQ(s.notGraded, 1u);
    EXPECT_EQ(s.classes, (std::array<std::size_t, 4>{2, 1, 1, 2}));  // First, Second, Third, No
    EXPECT_EQ(s.percentages, 6u);
    EXPECT_EQ(s.lowest, 0);
    EXPECT_EQ(s.highest, 97);
    EXPECT_EQ(s.mean, 64);      // 383.999 / 6 = 63.99983..., to two places
    EXPECT_EQ(s.median, 73.5);  // between 70 and 77
}

TEST_F(ClassListTest, SummaryMedianOfAnOddCountAndHalvesToEven) {
    Options options = For("Name,Mark\nA,1\nB,3\nC,2\n");
    options.fullMark = "800";
    options.summary = true;
    const auto outcome = Run(options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->summary->lowest, 0.12);   // 0.125, half to even
    EXPECT_EQ(outcome->summary->highest, 0.38);  // 0.375
    EXPECT_EQ(outcome->summary->median, 0.25);
    EXPECT_EQ(outcome->summary->mean, 0.25);
}

}  // namespace
}  // namespace classlist
