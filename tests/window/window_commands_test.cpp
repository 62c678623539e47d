// The six commands on a window that is no more than its texts: what each
// reads and writes, in which order, and what it says.
#include "window/window_commands.h"
#include "tests/usual_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kestavo::BoxName;
using kestavo::ControlName;
using kestavo::WindowCommands;

// The result labels in the window's reading order, top to bottom.
const std::vector<std::string> kResultLabels = {"lblYourGrdRes", "lblCGPARes", "lblMrkPercentRes",
                                                "lblClassRes", "lblGrdComRes"};

// A window of texts that notes every call the commands make.
class TextWindow : public kestavo::WindowView {
  public:
    // A box nobody has written reads as empty, as an untouched text box would. Reads are not noted
    // in calls, so the expected call lists hold only what a command writes, says or shows.
    std::string boxText(BoxName box) const override {
        const auto found = texts.find(box.view());
        return found != texts.end() ? found->second : std::string();
    }
    // The text is stored before the call is noted, so a later boxText() or text() sees what the
    // command wrote. The note has the form "set lblCGPARes=1.30", which the tests build by hand
    // for their expected lists.
    void setText(ControlName control, std::string_view text) override {
        texts[std::string(control.view())] = text;
        calls.push_back("set " + std::string(control.view()) + "=" + std::string(text));
    }
    void beep() override { calls.push_back("beep"); }
    // Only the word "announce" goes into calls, and the sentence itself into announced. A test can
    // then check the order of calls without repeating the sentence.
    void announce(std::string_view text) override {
        announced.emplace_back(text);
        calls.push_back("announce");
    }
    void showInformation(std::string_view title, std::string_view text) override {
        calls.push_back("box " + std::string(title) + " | " + std::string(text));
    }
    void end() override { calls.push_back("end"); }

    std::string text(const std::string& name) const {
        const auto found = texts.find(name);
        return found != texts.end() ? found->second : std::string();
    }
    // Labels never written come out as empty strings, so the vector has one entry per label and
    // can be compared directly with a literal list.
    std::vector<std::string> results() const {
        std::vector<std::string> shown;
        for (const std::string& label : kResultLabels) shown.push_back(text(label));
        return shown;
    }

    // The transparent std::less<> lets boxText() search with a string view without building a
    // string for it.
    std::map<std::string, std::string, std::less<>> texts;
    std::vector<std::string> calls;
    // Grows over the whole life of the window: clearing calls leaves it alone, so tests with
    // several presses look at back().
    std::vector<std::string> announced;
};

class WindowCommandsTest : public ::testing::Test {
  protected:
    // The thresholds are written through setText(), which notes each write. Those notes are
    // dropped so that a test starts with the usual marks but an empty call list.
    WindowCommandsTest() {
        kestavo::WriteDefaultThresholds(window_);
        window_.calls.clear();
    }

    // Marks typed, "Your Grade" pressed; the calls of that press alone.
    std::vector<std::string> grade(const std::string& mark, const std::string& fullMark) {
        // The marks go straight into the map instead of through setText(), as typing is not a call
        // of the commands. Clearing calls afterwards drops what earlier presses left.
        window_.texts["txtNum1"] = mark;
        window_.texts["txtNum2"] = fullMark;
        window_.calls.clear();
        commands_.grade();
        return window_.calls;
    }

    // Must stay above commands_: members are constructed in order of declaration, and commands_ is
    // built on this window.
    TextWindow window_;
    WindowCommands commands_{window_};
};

TEST_F(WindowCommandsTest, StartsWithTheUsualLowestMarks) {
    for (std::size_t row = 0; row < kestavo::testing::kThresholdCount; ++row)
        EXPECT_EQ(window_.text(kestavo::testing::kThresholdBoxes[row]),
                  kestavo::testing::kDefaultMarks[row]);
}

// One request and the five texts it must leave. In "TwoOfThree" 2 of 3 gives 66.67 %, and in
// "ThirtyFourPointEightOfForty" 34.8 of 40 gives 87 %. "EditedD" puts the mark exactly on the
// threshold, 57 against 57, and still earns a D. In "BlankA" 50 % misses A+ but meets the emptied
// A, so the cascade stops there.
struct GradingCase {
    const char* name;
    const char* mark;
    const char* fullMark;
    const char* editedBox;  // a threshold box, or null
    // Read only when editedBox is not null.
    const char* editedText;
    std::vector<std::string> results;  // reading order
};

// Shown by its name where a case fails.
void PrintTo(const GradingCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class Grading : public WindowCommandsTest, public ::testing::WithParamInterface<GradingCase> {};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Requests, Grading, ::testing::Values(
    GradingCase{"TwoOfThree",   "2",    "3",   nullptr, nullptr, {"D+", "1.30", "66.67 %", "No Class", "Passing"}},
    GradingCase{"ThirtyFourPointEightOfForty", "34.8", "40", nullptr, nullptr, {"A-", "3.70", "87 %", "First Class", "Very Good"}},
    GradingCase{"BlankMark",    "",     "100", nullptr, nullptr, {"F", "0.00", "0 %", "No Class", "Fail"}},
    GradingCase{"EditedD",      "57",   "100", "txtD",  "57",    {"D", "1.00", "57 %", "No Class", "Passing"}},
    GradingCase{"BlankA",       "50",   "100", "txtA",  "",      {"A", "4.00", "50 %", "First Class", "Excellent"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The five labels are written once each, in reading order, and nothing else
// but the announcement happens.
TEST_P(Grading, WritesTheFiveResultsInReadingOrder) {
    const GradingCase& c = GetParam();
    if (c.editedBox != nullptr) window_.texts[c.editedBox] = c.editedText;
    const auto texts = window_.texts;
    const std::vector<std::string> calls = grade(c.mark, c.fullMark);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kResultLabels.size(); ++i)
        expected.push_back("set " + kResultLabels[i] + "=" + c.results[i]);
    expected.push_back("set lblStatus=");
    expected.push_back("announce");
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(window_.results(), c.results);
    for (const auto& [name, text] : texts)
        if (name.starts_with("txt")) {
            EXPECT_EQ(window_.text(name), text) << name;
        }
}

TEST_F(WindowCommandsTest, AnnouncesTheResultsInReadingOrderWithTheirCaptions) {
    grade("2", "3");
    ASSERT_EQ(window_.announced.size(), 1u);
    EXPECT_EQ(window_.announced[0],
              "Your Grade: D-plus. CGPA: 1.30. Mark In Percent: 66.67 %. Class: No Class. "
              "Grading Comment: Passing.");
    grade("34.8", "40");
    EXPECT_EQ(window_.announced.back(),
              "Your Grade: A-minus. CGPA: 3.70. Mark In Percent: 87 %. Class: First Class. "
              "Grading Comment: Very Good.");
}

// After a request that gives no grade, no result of an earlier request
// stands beside it: every result it does not give is emptied, the
// percentage too, and the status says that the marks could not be graded.
struct NoGradeCase {
    // Each case follows a graded request of 30 out of 40. A percentage of "75 %" is therefore the
    // one left by that first request, while 10 out of 40 replaces it with "25 %". In
    // "QuotientBeyondRange" both marks are readable, but 1e300 / 1e-300 would be 1e600, more than
    // a double can hold.
    const char* name;
    const char* mark;
    const char* fullMark;
    const char* aPlus;
    const char* percentage;  // shown afterwards
    const char* announced;
};

// Shown by its name where a case fails.
void PrintTo(const NoGradeCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class NoGrade : public WindowCommandsTest, public ::testing::WithParamInterface<NoGradeCase> {};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Requests, NoGrade, ::testing::Values(
    // The percentage is made before the cascade meets the threshold.
    NoGradeCase{"ThresholdBeyondRange", "10",    "40",     "1e400", "25 %", "Mark In Percent: 25 %. The marks could not be graded."},
    NoGradeCase{"ZeroFullMark",         "10",    "0",      "97",    "",     "The marks could not be graded."},
    NoGradeCase{"BlankFullMark",        "",      "",       "97",    "",     "The marks could not be graded."},
    NoGradeCase{"MarkBeyondRange",      "1e400", "40",     "97",    "",     "The marks could not be graded."},
    NoGradeCase{"QuotientBeyondRange",  "1e300", "1e-300", "97",    "",     "The marks could not be graded."}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_P(NoGrade, EmptiesTheGradeBeepsAndSaysSo) {
    const NoGradeCase& c = GetParam();
    grade("30", "40");
    ASSERT_EQ(window_.results(),
              (std::vector<std::string>{"C+", "2.30", "75 %", "Third Class", "Fair"}));
    window_.texts["txtAplus"] = c.aPlus;
    const std::vector<std::string> calls = grade(c.mark, c.fullMark);
    EXPECT_EQ(window_.results(), (std::vector<std::string>{"", "", c.percentage, "", ""}));
    EXPECT_EQ(window_.text("lblStatus"), "The marks could not be graded.");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "beep"), 1);
    EXPECT_EQ(window_.announced.back(), c.announced);
    EXPECT_EQ(window_.text("txtAplus"), c.aPlus);
    // The next request that is graded, or "Clear", takes the status away.
    window_.texts["txtAplus"] = "97";
    grade("30", "40");
    EXPECT_EQ(window_.text("lblStatus"), "");
    grade("", "");
    commands_.clear();
    EXPECT_EQ(window_.text("lblStatus"), "");
}

TEST_F(WindowCommandsTest, AGradedRequestDoesNotBeep) {
    const std::vector<std::string> calls = grade("2", "3");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "beep"), 0);
}

TEST_F(WindowCommandsTest, ClearEmptiesTheMarksAndTheResultsOnly) {
    window_.texts["txtAplus"] = "99";
    grade("2", "3");
    window_.calls.clear();
    commands_.clear();
    std::vector<std::string> expected = {"set txtNum1=", "set txtNum2="};
    for (const std::string& label : kResultLabels) expected.push_back("set " + label + "=");
    expected.push_back("set lblStatus=");
    expected.push_back("announce");
    EXPECT_EQ(window_.calls, expected);
    EXPECT_EQ(window_.text("txtAplus"), "99");
    EXPECT_EQ(window_.announced.back(), "The marks and the results are cleared.");
}

TEST_F(WindowCommandsTest, ResetWritesTheUsualLowestMarksInCascadeOrder) {
    grade("55", "100");
    // One box gets another number and one is emptied, so reset has to overwrite both kinds of
    // edit.
    window_.texts["txtAplus"] = "50";
    window_.texts["txtB"] = "";
    // Kept to show that reset neither empties nor rewrites the results. The exact call list below
    // rules out writes to the labels too.
    const auto results = window_.results();
    window_.calls.clear();
    commands_.reset();
    std::vector<std::string> expected;
    for (std::size_t row = 0; row < kestavo::testing::kThresholdCount; ++row)
        expected.push_back(std::string("set ") + kestavo::testing::kThresholdBoxes[row] + "=" +
                           kestavo::testing::kDefaultMarks[row]);
    expected.push_back("announce");
    EXPECT_EQ(window_.calls, expected);
    EXPECT_EQ(window_.results(), results);
    EXPECT_EQ(window_.text("txtNum1"), "55");
    EXPECT_EQ(window_.announced.back(), "The usual lowest marks of the grades are back.");
}

// Each button runs its own command through the binding table.
TEST_F(WindowCommandsTest, EachButtonRunsItsCommand) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"cmdOut", {"end"}},
        {"cmdTalvane",
         {"box Studio iNFO. : Talvane - www.talvane.example | Software Studio : Talvane. For "
          "More Details See Here : https://www.talvane.example"}},
        {"cmdMorvessa",
         {"box Programmer iNFO. : Morvessa - www.morvessa.example | Software Programmer & "
          "Designer : Jalvesk. For More Details See Here : https://www.morvessa.example"}},
        {"cmdReset", std::vector<std::string>(12)},  // 11 boxes and the announcement
        {"cmdClear",
         std::vector<std::string>(9)},  // 2 boxes, 5 labels, the status, the announcement
        {"cmdGrade",
         std::vector<std::string>(8)},  // 5 labels emptied, the status, a beep, the announcement
    };
    std::map<std::string, std::vector<std::string>> seen;
    for (const kestavo::CommandBinding& binding : kestavo::kCommandBindings) {
        window_.calls.clear();
        (commands_.*binding.command)();
        seen[std::string(binding.button.view())] = window_.calls;
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [button, calls] : expected) {
        ASSERT_TRUE(seen.contains(button)) << button;
        if (calls.front().empty())
            EXPECT_EQ(seen[button].size(), calls.size()) << button;
        else
            EXPECT_EQ(seen[button], calls) << button;
    }
}

}  // namespace
