// The class-list view's core beside kestavo-grade itself: the list read in
// steps, the choices it would take unasked, the graded table, the notes, the
// summary, the failures and the saved files, each compared with what the
// program writes and says for the same choices.

#include "listview/class_list_session.h"
#include "classlist/csv/csv_reader.h"
#include "classlist/input_file.h"
#include "classlist/messages.h"
#include "listview/list_texts.h"
#include "tests/classlist/temporary_directory.h"
#include "tests/listview/kestavo_grade_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using listview::ClassListSession;
using listview::FullMarkChoice;
using listview::ListChoices;
using listview::Thresholds;
using listview::testing::Messages;
using listview::testing::ReadFile;
using listview::testing::RunKestavoGrade;
using listview::testing::WorkbookParts;
using listview::testing::WriteFile;

// The fixtures are shared by the tests and read in place; whatever a test writes goes into its own
// temporary directory, and a test that has to change a fixture copies it there first.
const std::filesystem::path kFixtures = KESTAVO_LISTVIEW_FIXTURES;

// The list read to its end, a step at a time; false where it never ends.
bool ReadWhole(ClassListSession& session,
               std::chrono::nanoseconds budget = std::chrono::milliseconds(5)) {
    // The bound turns a reading that never finishes into a false result, which the callers assert
    // on, instead of a test run that hangs.
    for (int steps = 0; steps < 1'000'000; ++steps)
        if (session.step(budget)) return true;
    return false;
}

// A list's rows as a CSV reader gives them: every cell's text.
std::vector<std::vector<std::string>> CsvRows(const std::filesystem::path& path) {
    // The loop ends in two ways: a result that holds no row at all, or one that holds a null row.
    // Both return the rows gathered so far, so a table cut short shows up as a mismatch in the
    // caller's comparison. The texts are copied into strings of their own and outlive the reader.
    std::vector<std::vector<std::string>> rows;
    const int fd = classlist::OpenForReading(path.string());
    classlist::CsvRowReader reader(fd);
    for (;;) {
        const auto row = reader.next();
        if (!row || *row == nullptr) break;
        std::vector<std::string> cells;
        for (const classlist::Cell& cell : (*row)->cells) cells.emplace_back(cell.text);
        rows.push_back(std::move(cells));
    }
    ::close(fd);
    return rows;
}

// The session's table as rows of texts, its header's names first.
std::vector<std::vector<std::string>> ShownRows(const ClassListSession& session) {
    // The table starts with one empty row, which the column names fill, so row r of the session
    // stands at index r + 1 here.
    std::vector<std::vector<std::string>> rows(1);
    for (std::size_t c = 0; c < session.columnCount(); ++c)
        rows[0].push_back(session.columnName(c));
    for (std::size_t r = 0; r < session.rowCount(); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < session.columnCount(); ++c) row.push_back(session.text(r, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The place of the session's column of that name.
std::size_t ColumnNamed(const ClassListSession& session, const std::string& name) {
    // The first match wins. With no match the failure is recorded without stopping the test,
    // because gtest's fatal assertions need a function returning void; the caller then goes on
    // with column 0.
    for (std::size_t c = 0; c < session.columnCount(); ++c)
        if (session.columnName(c) == name) return c;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// gtest builds a fresh fixture for each test, so the session and the directory are never shared.
// The session is driven in a fixed order: open, step until it says it is done, then choose or set
// thresholds, and only then look at the table or save.
class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = classlist::MakeTemporaryDirectory("kestavo-listview"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The session with the list opened and read.
    void Open(const std::filesystem::path& path) {
        session_.open(path.string());
        // A fatal assertion in a helper ends the helper, not the test that called it, so a test
        // still runs on after a failure here. Many tests therefore assert graded() next.
        ASSERT_TRUE(ReadWhole(session_));
    }

    // What kestavo-grade writes into `output` (in the test's directory) and says.
    listview::testing::GradeRun Grade(std::vector<std::string> arguments,
                                      const std::string& output) {
        // The arguments are taken by value, so the caller's list, often a test parameter's, stays
        // as it was when the output option is added.
        arguments.push_back("-o");
        arguments.push_back((dir_ / output).string());
        return RunKestavoGrade(arguments, dir_);
    }

    std::filesystem::path dir_;
    ClassListSession session_;
};

// ---------------------------------------------------------------------------
// As kestavo-grade takes the list unasked

class GuessTest : public SessionTest, public ::testing::WithParamInterface<const char*> {};

// The program is run without --mark, so it stops with status 2 and suggests a column. The session,
// given no choice either, must have settled on that same column and gone on to grade with it.
TEST_P(GuessTest, TakesTheColumnKestavoGradeSuggestsUnderTheHeaderItFinds) {
    Open(kFixtures / GetParam());
    // kestavo-grade finds no "Mark" and names "Test 1", in the header of line 3.
    const auto told = RunKestavoGrade({(kFixtures / GetParam()).string()}, dir_);
    ASSERT_EQ(told.status, 2);
    ASSERT_NE(told.said.find("--mark \"Test 1\""), std::string::npos) << told.said;
    EXPECT_EQ(session_.choices().marks, std::vector<std::size_t>{2});
    EXPECT_EQ(session_.choices().fullMark.source, FullMarkChoice::Source::Row);
    EXPECT_EQ(session_.headerLine(), 3u);
    EXPECT_EQ(session_.fullMarkRowLine(), 4u);
    EXPECT_EQ(session_.headerNames(),
              (std::vector<std::string>{"Name", "Student ID", "Test 1", "Test 2", "Comment"}));
    EXPECT_TRUE(session_.graded()) << session_.message().value_or("");
}

// The same expectations, line numbers included, hold for the three formats, so the fixtures must
// be kept alike when one of them is edited.
INSTANTIATE_TEST_SUITE_P(Fixtures, GuessTest,
                         ::testing::Values("class.csv", "class.xlsx", "class.ods"));

TEST_F(SessionTest, AWorkbookListsItsSheetsAndReadsTheFirstVisibleOne) {
    for (const char* name : {"class.xlsx", "class.ods"}) {
        Open(kFixtures / name);
        const auto& sheets = session_.sheets();
        ASSERT_EQ(sheets.size(), 3u) << name;
        EXPECT_EQ(sheets[0].name, "Old marks");
        EXPECT_TRUE(sheets[0].hidden) << name;
        EXPECT_EQ(sheets[1].name, "Term 1");
        EXPECT_FALSE(sheets[1].hidden);
        EXPECT_EQ(sheets[2].name, "Term 2");
        // The choice of sheet stays empty while the session picks one by itself; it holds a name
        // once one has been chosen, as the check after the second reading shows.
        EXPECT_EQ(session_.choices().sheet, std::nullopt);

        // Another sheet is read afresh, and guessed afresh: "Mark", with no full mark.
        ListChoices term2 = session_.choices();
        term2.sheet = "Term 2";
        // Choosing another sheet starts a new reading, so the session must be stepped to its end
        // again before its header or choices are looked at. The change of full mark further down
        // needs no reading and takes effect within choose().
        session_.choose(term2);
        ASSERT_TRUE(ReadWhole(session_));
        EXPECT_EQ(session_.headerNames(), (std::vector<std::string>{"Name", "Mark"}));
        EXPECT_EQ(session_.choices().marks, std::vector<std::size_t>{1});
        EXPECT_EQ(session_.choices().sheet, "Term 2");
        EXPECT_FALSE(session_.graded());
        const auto told = RunKestavoGrade({"--sheet", "Term 2", (kFixtures / name).string()}, dir_);
        // The program says two things here, and the session's message has to equal the first of
        // them.
        ASSERT_EQ(Messages(told.said).size(), 2u) << told.said;
        EXPECT_EQ(session_.message(), Messages(told.said)[0]);

        // Starting from a copy of the present choices keeps the sheet and the guessed mark column,
        // so the full mark is the one thing that changes.
        ListChoices outOf100 = session_.choices();
        outOf100.fullMark = {
            .source = FullMarkChoice::Source::Number, .number = "100", .column = 0};
        session_.choose(outOf100);
        ASSERT_TRUE(session_.graded()) << session_.message().value_or("");
        EXPECT_EQ(session_.text(1, ColumnNamed(session_, "Percentage")), "64.5 %");
    }
}

// ---------------------------------------------------------------------------
// The graded table, notes and summary beside kestavo-grade's

struct Graded {
    const char* fixture;
    // Places counted from 0, which must name the same columns as the --mark options in
    // `arguments`: 2 is "Test 1" and 3 is "Test 2". Nothing derives one from the other, so a new
    // case has to state its choices twice, once for the session and once for the program.
    std::vector<std::size_t> marks;
    FullMarkChoice fullMark;
    Thresholds thresholds;
    std::vector<std::string> arguments;  // kestavo-grade's, for the same
};

// Lifts the third threshold from 87 to 88, so the two scales part between those values. The cases
// that use it must pass the program the same list, 97,90,88,83 and so on; a change here has to be
// made there too.
Thresholds Raised() {
    Thresholds raised = listview::UsualThresholds();
    raised[2] = "88";  // A-: 87 % is a B+
    return raised;
}

class GradedTest : public SessionTest, public ::testing::WithParamInterface<Graded> {};

TEST_P(GradedTest, TheTableHoldsWhatKestavoGradeWritesAndSays) {
    const Graded& wanted = GetParam();
    Open(kFixtures / wanted.fixture);
    // The thresholds are set before the choices, so this also checks that they stay in force when
    // choose() grades the list again.
    session_.setThresholds(wanted.thresholds);
    ListChoices choices = session_.choices();
    choices.marks = wanted.marks;
    choices.fullMark = wanted.fullMark;
    session_.choose(choices);
    ASSERT_TRUE(session_.graded()) << session_.message().value_or("");

    std::vector<std::string> arguments = wanted.arguments;
    arguments.push_back("--summary");
    arguments.push_back((kFixtures / wanted.fixture).string());
    const auto run = Grade(arguments, "graded.csv");
    // Status 1 is accepted beside 0 because the output is still there to compare; the tests of
    // failures expect 2.
    ASSERT_LE(run.status, 1) << run.said;
    const auto written = CsvRows(dir_ / "graded.csv");
    const auto shown = ShownRows(session_);

    // Row by row from the header: the list's cells, then the results (the
    // state columns aside), as the program wrote them.
    std::vector<std::vector<std::string>> cells;
    for (const auto& row : shown) {
        cells.emplace_back();
        for (std::size_t c = 0; c < row.size(); ++c)
            if (session_.columnRole(c) != listview::CellRole::State) cells.back().push_back(row[c]);
    }
    // The program's file keeps the lines above the header, which the session's table leaves out,
    // so the comparison starts at the header row. The search wants a row equal in full, result
    // columns included, and does so before any row is trimmed; a header that differs in one name
    // is not found and ends the test.
    const auto header = std::find(written.begin(), written.end(), cells[0]);
    ASSERT_NE(header, written.end());
    std::vector<std::vector<std::string>> below(header, written.end());
    // Rows of a CSV file may differ in length while the session's table is rectangular. Resizing
    // pads a short row with empty texts and cuts cells beyond the table's width. It adds or drops
    // no row, so a differing number of rows still fails the comparison.
    for (std::size_t r = 0; r < below.size() && r < cells.size(); ++r)
        below[r].resize(cells[r].size());
    EXPECT_EQ(cells, below);

    // The notes, then the summary table of each mark column, in its words.
    std::vector<std::string> said;
    for (const auto& note : session_.notes()) said.push_back(note.text);
    const auto messages = Messages(run.said);
    // Besides comparing the counts, this keeps the range below within `messages`. The notes must
    // be the program's first messages, in the same order; what the program says after them is left
    // to the summary check.
    ASSERT_GE(messages.size(), said.size()) << run.said;
    EXPECT_EQ(said, std::vector<std::string>(messages.begin(),
                                             messages.begin() + std::ptrdiff_t(said.size())));
    // The tables are joined in the order of the mark columns and looked for as one piece, so the
    // program must print them in that order with nothing in between.
    std::string summaries;
    for (const auto& summary : session_.summaries())
        summaries += classlist::SummaryText(summary.markColumn, summary.figures);
    EXPECT_NE(run.said.find(summaries), std::string::npos) << summaries << run.said;
}

// A choice left at its defaults; the cases that use it give the program no --full-mark.
FullMarkChoice FromRow() {
    return FullMarkChoice();
}

// The number is kept as text, the way it would be typed, so a value that is no plain number can
// reach the session too.
FullMarkChoice OutOf(const char* number) {
    FullMarkChoice choice;
    choice.source = FullMarkChoice::Source::Number;
    choice.number = number;
    return choice;
}

// The case with 45 uses a list that has a full-mark row of its own, so it checks that a number
// given by hand takes precedence over the row.
INSTANTIATE_TEST_SUITE_P(
    Choices, GradedTest,
    ::testing::Values(
        Graded{"class.csv", {2}, FromRow(), listview::UsualThresholds(), {"--mark", "Test 1"}},
        Graded{"class.csv",
               {2, 3},
               FromRow(),
               Raised(),
               {"--mark", "Test 1", "--mark", "Test 2", "--thresholds",
                "97,90,88,83,80,77,73,70,67,63,60"}},
        Graded{"class.csv",
               {3},
               OutOf("45"),
               listview::UsualThresholds(),
               {"--mark", "Test 2", "--full-mark", "45"}},
        Graded{"class.xlsx",
               {2, 3},
               FromRow(),
               listview::UsualThresholds(),
               {"--mark", "Test 1", "--mark", "Test 2"}},
        Graded{"class.ods",
               {3},
               FromRow(),
               Raised(),
               {"--mark", "Test 2", "--thresholds", "97,90,88,83,80,77,73,70,67,63,60"}}));

TEST_F(SessionTest, EachRowSaysWhyItHasNoResults) {
    Open(kFixtures / "class.csv");
    ASSERT_TRUE(session_.graded());
    // The search stops at the first state column and relies on a graded table having one; graded()
    // is asserted before it for that reason.
    std::size_t state = 0;
    while (session_.columnRole(state) != listview::CellRole::State) ++state;
    std::vector<std::string> states;
    for (std::size_t r = 0; r < session_.rowCount(); ++r) states.push_back(session_.text(r, state));
    EXPECT_EQ(states, (std::vector<std::string>{"full marks", "graded", "graded", "no mark",
                                                "excused", "graded", "date", "graded"}));
    EXPECT_EQ(session_.line(0), 4u);
    EXPECT_EQ(session_.standing(3, state), listview::RowStanding::NoMark);
    EXPECT_EQ(session_.standing(4, state), listview::RowStanding::Excused);
    EXPECT_EQ(session_.standing(6, state), listview::RowStanding::NotGraded);
    EXPECT_EQ(session_.standing(1, state), listview::RowStanding::Graded);
}

// Percentages the packing of the results must give back as the window
// writes them: below 0, far beyond 100, tiny, and those of texts that go on.
TEST_F(SessionTest, OddMarksShowTheTextsKestavoGradeWrites) {
    // Out of 100 a percentage equals its mark, so the texts can be checked by eye. 7e-320 lies
    // below the smallest normal double, 86.996 becomes 87.00 at two decimals and so touches a
    // threshold, and 99.995 lies halfway to 100.00. Row G has a third field that the header has no
    // name for.
    WriteFile(dir_ / "odd.csv",
              "Name,Mark\nA,-5\nB,400000\nC,0.0001\nD,3 5\nE,1e300\nF,12.345678\nG,1,5\n"
              "H,99.995\nI,7e-320\nJ,86.996\n");
    Open(dir_ / "odd.csv");
    ListChoices choices = session_.choices();
    choices.fullMark = {.source = FullMarkChoice::Source::Number, .number = "100", .column = 0};
    session_.choose(choices);
    ASSERT_TRUE(session_.graded()) << session_.message().value_or("");
    const auto run = Grade({"--full-mark", "100", (dir_ / "odd.csv").string()}, "odd-graded.csv");
    const auto written = CsvRows(dir_ / "odd-graded.csv");
    auto shown = ShownRows(session_);
    const auto state = std::ptrdiff_t(ColumnNamed(session_, "State"));
    // The program writes no state column, and its rows end after the results unless the list had a
    // further field. Trimming stops at seven cells, so a row without results keeps its empty
    // result cells, and row G keeps the "5" in its eighth.
    for (auto& row : shown) {
        row.erase(row.begin() + state);
        while (row.size() > 7 && row.back().empty()) row.pop_back();
    }
    EXPECT_EQ(shown[0].back(), "column 3");  // the extra field's, after the results
    // The session names the extra column and the program's header does not, so the name is checked
    // first and then taken off before the tables are compared.
    shown[0].pop_back();
    EXPECT_EQ(shown, written);
}

// ---------------------------------------------------------------------------
// Saving: kestavo-grade's own bytes

struct Saved {
    const char* fixture;
    // Neither save() nor the program is told a format: the same class.csv goes out in three, so
    // the ending of this name decides.
    const char* output;
    std::vector<std::string> arguments;
};

class SaveTest : public SessionTest, public ::testing::WithParamInterface<Saved> {};

// The session's choices are fixed in this body, both tests with the raised thresholds, so each
// case has to pass the matching kBothTests; the parameters vary the formats read and written.
TEST_P(SaveTest, WritesTheBytesKestavoGradeWritesForTheSameChoices) {
    const Saved& wanted = GetParam();
    Open(kFixtures / wanted.fixture);
    session_.setThresholds(Raised());
    ListChoices choices = session_.choices();
    choices.marks = {2, 3};
    session_.choose(choices);
    ASSERT_TRUE(session_.graded()) << session_.message().value_or("");
    // Both files go into the same directory, and the prefix keeps the program's output from
    // overwriting the session's.
    const std::string mine = (dir_ / ("view-" + std::string(wanted.output))).string();
    const auto saved = session_.save(mine);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_NE(saved->find("Saved view-"), std::string::npos) << *saved;

    std::vector<std::string> arguments = wanted.arguments;
    arguments.push_back((kFixtures / wanted.fixture).string());
    const auto run = Grade(arguments, wanted.output);
    ASSERT_LE(run.status, 1) << run.said;
    const std::string theirs = ReadFile(dir_ / wanted.output), ours = ReadFile(mine);
    // Workbooks of this one format are compared through WorkbookParts; .csv and .ods files must
    // match byte for byte.
    if (std::string(wanted.output).ends_with(".xlsx"))
        EXPECT_EQ(WorkbookParts(ours), WorkbookParts(theirs));
    else
        EXPECT_EQ(ours, theirs);
    // Two empty files would compare equal, so the size is checked as well.
    EXPECT_GT(ours.size(), 100u);
}

const std::vector<std::string> kBothTests = {
    "--mark", "Test 1", "--mark", "Test 2", "--thresholds", "97,90,88,83,80,77,73,70,67,63,60"};

INSTANTIATE_TEST_SUITE_P(Formats, SaveTest,
                         ::testing::Values(Saved{"class.csv", "out.csv", kBothTests},
                                           Saved{"class.csv", "out.xlsx", kBothTests},
                                           Saved{"class.csv", "out.ods", kBothTests},
                                           Saved{"class.xlsx", "out.xlsx", kBothTests},
                                           Saved{"class.xlsx", "out.csv", kBothTests},
                                           Saved{"class.ods", "out.ods", kBothTests}));

// The list is replaced under the same path after it was read and graded. Saving must then fail
// with an error naming the list, not the output, and leave no output behind.
TEST_F(SessionTest, AFileChangedSinceItWasOpenedIsNotSaved) {
    // A copy is used because the test rewrites the file.
    std::filesystem::copy_file(kFixtures / "class.csv", dir_ / "class.csv");
    Open(dir_ / "class.csv");
    ASSERT_TRUE(session_.graded());
    WriteFile(dir_ / "class.csv", ReadFile(kFixtures / "class.csv") + "Late,S0008,30,40,\r\n");
    const auto saved = session_.save((dir_ / "out.csv").string());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), listview::ChangedSinceOpened((dir_ / "class.csv").string()));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.csv"));
}

// ---------------------------------------------------------------------------
// Failures: kestavo-grade's message, and nothing written

struct Broken {
    const char* name;
    std::string bytes;                 // of the list, class.csv beside it where empty
    std::vector<std::string> options;  // kestavo-grade's for the choices below
    // Must say the same as --full-mark in the options; without a value the session is left with
    // what it guessed.
    std::optional<std::string> fullMark;
};

class FailureTest : public SessionTest, public ::testing::WithParamInterface<Broken> {};

// The program and the session are both pointed at never.csv, so the last check covers both:
// neither may leave a file there.
TEST_P(FailureTest, TheViewSaysWhatKestavoGradeSays) {
    const Broken& broken = GetParam();
    const std::filesystem::path list = dir_ / broken.name;
    WriteFile(list, broken.bytes);
    std::vector<std::string> arguments = broken.options;
    arguments.push_back(list.string());
    const auto run = Grade(arguments, "never.csv");
    ASSERT_EQ(run.status, 2) << run.said;
    const auto messages = Messages(run.said);
    ASSERT_FALSE(messages.empty());

    session_.open(list.string());
    ASSERT_TRUE(ReadWhole(session_));
    // A list fails at one of two points. Where reading gives no list there is nothing to choose
    // from and the message comes from the reading; otherwise the full mark is set and the message
    // may come from that choice.
    if (broken.fullMark && session_.hasList()) {
        ListChoices choices = session_.choices();
        choices.fullMark = {
            .source = FullMarkChoice::Source::Number, .number = *broken.fullMark, .column = 0};
        session_.choose(choices);
    }
    ASSERT_TRUE(session_.message()) << "no message for " << run.said;
    EXPECT_EQ(*session_.message(), messages[0]);
    EXPECT_FALSE(session_.save((dir_ / "never.csv").string()));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "never.csv"));
}

// A list in order except that it has no full mark, so the outcome of a case depends on the one it
// gives: 40 would make these marks 75 % and 50 %, while none, "28/40" and "0" must fail.
const std::string kList = "Name,Mark\nA,30\nB,20\n";

// The damaged workbook's bytes contain zeros, so their length, 8, is given explicitly; built from
// the literal alone, the string would end after five bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, FailureTest,
    ::testing::Values(
        Broken{"empty.csv", "", {"--full-mark", "40"}, "40"},
        Broken{"report.csv", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", {"--full-mark", "40"}, "40"},
        Broken{"quote.csv", "Name,Mark\n\"A,30\nB,20\n", {"--full-mark", "40"}, "40"},
        Broken{"damaged.xlsx",
               std::string("PK\x03\x04\x14\0\0\0", 8) + "not a zip at all",
               {"--full-mark", "40"},
               "40"},
        Broken{"twice.csv", "Name,Mark,Mark\nA,30,20\n", {"--full-mark", "40"}, "40"},
        Broken{"nofull.csv", kList, {}, std::nullopt},
        Broken{"slash.csv", kList, {"--full-mark", "28/40"}, "28/40"},
        Broken{"zero.csv", kList, {"--full-mark", "0"}, "0"}));

struct BrokenScale {
    Thresholds thresholds;
    std::vector<std::string> options;
};

class ScaleFailureTest : public SessionTest, public ::testing::WithParamInterface<BrokenScale> {};

// The row counts from 0, from the highest threshold down to the eleventh at 10. The text is stored
// as it is, which lets a case hold something that is no number.
Thresholds With(std::size_t row, const char* text) {
    Thresholds thresholds = listview::UsualThresholds();
    thresholds[row] = text;
    return thresholds;
}

// The list is graded with the usual thresholds first, so the failure can come from nothing but the
// new ones. setThresholds() takes effect at once: the message is there and the results are gone
// without another choose() or step().
TEST_P(ScaleFailureTest, TheBoxesAsTheyStandAreKestavoGradesThresholds) {
    WriteFile(dir_ / "list.csv", kList);
    std::vector<std::string> arguments = GetParam().options;
    arguments.insert(arguments.end(), {"--full-mark", "40", (dir_ / "list.csv").string()});
    const auto run = Grade(arguments, "never.csv");
    ASSERT_EQ(run.status, 2) << run.said;
    Open(dir_ / "list.csv");
    ListChoices choices = session_.choices();
    choices.fullMark = {.source = FullMarkChoice::Source::Number, .number = "40", .column = 0};
    session_.choose(choices);
    ASSERT_TRUE(session_.graded());
    session_.setThresholds(GetParam().thresholds);
    ASSERT_TRUE(session_.message());
    EXPECT_EQ(*session_.message(), Messages(run.said).at(0));
    EXPECT_FALSE(session_.graded());
}

// The first case breaks the descending order, with 88 below 87; the second has a letter O in place
// of a zero; the third leaves the last threshold empty.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ScaleFailureTest,
    ::testing::Values(
        BrokenScale{With(3, "88"), {"--thresholds", "97,90,87,88,80,77,73,70,67,63,60"}},
        BrokenScale{With(0, "9O"), {"--thresholds", "9O,90,87,83,80,77,73,70,67,63,60"}},
        BrokenScale{With(10, ""), {"--thresholds", "97,90,87,83,80,77,73,70,67,63,"}},
        // The window reads "87,5" as 87; kestavo-grade's list cannot hold it
        // as it stands, and says it is not a number, as it says where the
        // comma is not read as a decimal comma.
        BrokenScale{With(2, "87,5"),
                    {"--decimal-point", "--thresholds", "97;90;87,5;83;80;77;73;70;67;63;60"}}));

// A file that cannot be opened fails within open() itself, so no step is needed before the message
// is checked. The path still names the earlier list, and a directory is turned down with the
// system's own words.
TEST_F(SessionTest, AFileThatCannotBeReadIsToldAndTheListShownStays) {
    Open(kFixtures / "class.csv");
    session_.open((dir_ / "missing.csv").string());
    EXPECT_FALSE(session_.reading());
    const auto run = RunKestavoGrade({"--full-mark", "40", (dir_ / "missing.csv").string()}, dir_);
    EXPECT_EQ(session_.message(), Messages(run.said).at(0));
    EXPECT_EQ(session_.path(), (kFixtures / "class.csv").string());
    session_.open(dir_.string());
    EXPECT_NE(session_.message()->find("Is a directory"), std::string::npos);
}

// ---------------------------------------------------------------------------
// A long list, read in steps

TEST_F(SessionTest, ALongListIsReadInStepsThatShowHowFarTheyHaveCome) {
    std::string list = "Name,Mark\n";
    // The remainder by 41 keeps the marks between 0 and 40.
    for (int i = 0; i < 50'000; ++i)
        list += "Student " + std::to_string(i) + "," + std::to_string(i % 41) + "\n";
    WriteFile(dir_ / "long.csv", list);
    session_.open((dir_ / "long.csv").string());
    std::vector<double> seen;
    int steps = 0;
    // With a budget of zero each step does the least it can, which gives many steps to observe.
    // The loop ends only if such a step still moves the reading forward.
    while (!session_.step(std::chrono::nanoseconds(0))) {
        ++steps;
        ASSERT_TRUE(session_.progress());
        seen.push_back(*session_.progress());
        EXPECT_NE(session_.status().find("Reading long.csv: "), std::string::npos);
    }
    EXPECT_GT(steps, 10);
    // The progress is a fraction that may stand still from one step to the next but never fall
    // back, and it has to come close to 1 before the reading ends.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), 0.9);
    EXPECT_EQ(session_.rowCount(), 50'000u);
    EXPECT_EQ(session_.text(49'999, 0), "Student 49999");

    // Another list, stopped half-way: the one shown stays.
    session_.open((kFixtures / "class.csv").string());
    // The new reading is cancelled before its first step. The rows checked afterwards are still
    // the long list's, so opening a list must not clear the one shown.
    EXPECT_TRUE(session_.reading());
    session_.cancel();
    EXPECT_FALSE(session_.reading());
    EXPECT_EQ(session_.status(), "The reading of class.csv was stopped.");
    EXPECT_EQ(session_.rowCount(), 50'000u);
}

TEST_F(SessionTest, TheAnnouncementSpeaksTheGradesSigns) {
    Open(kFixtures / "class.csv");
    // The counts add up to 7, the eight rows less the full-mark row, so the row whose state is
    // "date" is counted under "no mark" here. The median of four is the mean of the middle two,
    // which thus add up to 157; with 65 and 98.75 that makes 320.75, and a quarter of it is
    // 80.1875, shown as 80.19.
    EXPECT_EQ(session_.announcement(),
              "Graded Test 1: 4 graded, 2 no mark, 1 excused, 0 not graded. Grades: A-plus: 1, "
              "A-minus: 1, C: 1, D-plus: 1. Classes: First Class: 2, Third Class: 1, No Class: 1. "
              "Percentage: lowest 65 %, highest 98.75 %, mean 80.19 %, median 78.5 %.");
}

}  // namespace
