// The layout's tables as every view builds from them, and what the window
// says, without any toolkit.
#include "window/layout.h"
#include "grading/grade_scale.h"
#include "window/control_names.h"
#include "window/window_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using kestavo::ControlKind;
using kestavo::ControlRow;

// Flattens the layout into one list: the window's own controls first, then each panel's contents.
// The pointers lead to the tables' own rows, not to copies, so a test can compare them by address
// with what FindRow returns; the tables must outlive the list.
std::vector<const ControlRow*> AllRows() {
    std::vector<const ControlRow*> rows;
    for (const ControlRow& row : kestavo::WindowControls()) rows.push_back(&row);
    for (const kestavo::PanelContents& panel : kestavo::PanelTables())
        for (const ControlRow& row : panel.controls) rows.push_back(&row);
    return rows;
}

// Labels and panels are the two kinds excluded, so a kind added to ControlKind counts as a focus
// stop until it is named here.
bool TakesFocus(ControlKind kind) {
    return kind != ControlKind::Label && kind != ControlKind::Panel;
}

// The design's 39 controls and the status label below the results.
TEST(Layout, FortyControlsEachNamedOnceWithTheTabIndicesZeroTo39) {
    const auto rows = AllRows();
    ASSERT_EQ(rows.size(), 40u);
    std::set<std::string> names;
    std::vector<int> indices;
    for (const ControlRow* row : rows) {
        EXPECT_TRUE(names.insert(row->name).second) << row->name;
        EXPECT_EQ(kestavo::FindRow(row->name), row) << row->name;
        indices.push_back(row->tabIndex);
    }
    std::sort(indices.begin(), indices.end());
    for (int i = 0; i < 40; ++i) EXPECT_EQ(indices[std::size_t(i)], i);
    EXPECT_EQ(kestavo::FindRow("txtAplsu"), nullptr);
    EXPECT_EQ(kestavo::FindRow(""), nullptr);
}

TEST(Layout, FocusWalksTheNineteenStopsInTabOrder) {
    auto rows = AllRows();
    // Labels and panels hold tab indices too, so they go before the comparison. The indices left
    // have gaps, but only their order counts.
    std::erase_if(rows, [](const ControlRow* row) { return !TakesFocus(row->kind); });
    std::sort(rows.begin(), rows.end(),
              [](const ControlRow* a, const ControlRow* b) { return a->tabIndex < b->tabIndex; });
    std::vector<std::string> order;
    for (const ControlRow* row : rows) order.emplace_back(row->name);
    EXPECT_EQ(order, (std::vector<std::string>{
                         "cmdTalvane", "cmdMorvessa", "txtNum1", "txtNum2", "cmdGrade", "cmdClear",
                         "cmdOut", "txtAplus", "txtA", "txtAminus", "txtBplus", "txtB", "txtBminus",
                         "txtCplus", "txtC", "txtCminus", "txtDplus", "txtD", "cmdReset"}));
    EXPECT_EQ(std::string(kestavo::kFirstFocus), order.front());
}

// Every control lies inside its container: the window's client area, or
// its panel.
TEST(Layout, ControlsStayInsideTheirContainers) {
    // A right edge is left plus width and may touch the container's edge exactly, hence
    // less-or-equal.
    for (const ControlRow& row : kestavo::WindowControls()) {
        EXPECT_LE(row.left + row.width, kestavo::kClientWidthTwips) << row.name;
        EXPECT_LE(row.top + row.height, kestavo::kClientHeightTwips) << row.name;
    }
    for (const kestavo::PanelContents& panel : kestavo::PanelTables()) {
        const ControlRow* container = kestavo::FindRow(panel.panel);
        // The container is dereferenced next, so a panel without a row of its own must end the
        // test here.
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->kind, ControlKind::Panel);
        // Positions inside a panel count from the panel's own corner, so they are held against its
        // width and height alone.
        for (const ControlRow& row : panel.controls) {
            EXPECT_LE(row.left + row.width, container->width) << row.name;
            EXPECT_LE(row.top + row.height, container->height) << row.name;
        }
    }
}

// A pixel is 15 twips, so 7 falls just below half and 8 just above. Negative values round by
// distance as well: -8 gives -1, where adding half and truncating would give 0.
TEST(Layout, TwipsGoToTheNearestPixel) {
    EXPECT_EQ(kestavo::PixelsFromTwips(4935), 329);
    EXPECT_EQ(kestavo::PixelsFromTwips(7875), 525);
    EXPECT_EQ(kestavo::PixelsFromTwips(2544), 170);  // 169.6
    EXPECT_EQ(kestavo::PixelsFromTwips(1413), 94);   // 94.2
    EXPECT_EQ(kestavo::PixelsFromTwips(7), 0);
    EXPECT_EQ(kestavo::PixelsFromTwips(8), 1);
    EXPECT_EQ(kestavo::PixelsFromTwips(-8), -1);
}

TEST(Layout, ContainersShowTheirBackgrounds) {
    EXPECT_EQ(kestavo::ContainerBackground("picResult"), kestavo::FromHex(0x8080FF));
    EXPECT_EQ(kestavo::ContainerBackground("Kestavo"), kestavo::FromHex(0xC0C0FF));
}

// The engine's threshold boxes, checked as this is compiled, in cascade order.
TEST(Layout, ThresholdBoxesAreTheScalesInCascadeOrder) {
    static_assert(kestavo::kThresholdBoxes.front().view() == "txtAplus");
    static_assert(kestavo::kThresholdBoxes.back().view() == "txtD");
    for (const kestavo::BoxName& box : kestavo::kThresholdBoxes)
        EXPECT_EQ(box.row().kind, ControlKind::TextBox) << box.view();
}

// A caption is aligned by its label, not by spaces in its text: each one
// that ends in a colon stands right-aligned, so that the colons of a column
// line up, with one space between its words and before the colon.
TEST(Layout, CaptionsLineUpTheirColonsByAlignmentNotBySpaces) {
    const std::vector<std::string> columns[] = {
        {"lblNum1", "lblNum2"},
        {"lblYourGrd", "lblCGPA", "lblMrkPercent", "lblClass", "lblGrdCom"}};
    int captions = 0;
    for (const ControlRow* row : AllRows()) {
        const std::string text = row->text;
        if (row->kind != ControlKind::Label || !text.ends_with(" :")) continue;
        ++captions;
        EXPECT_EQ(row->alignment, kestavo::Alignment::Right) << row->name;
        EXPECT_EQ(text.find("  "), std::string::npos) << row->name;
        EXPECT_NE(text.front(), ' ') << row->name;
    }
    EXPECT_EQ(captions, 7);
    for (const auto& column : columns) {
        const ControlRow* first = kestavo::FindRow(column.front());
        for (const std::string& name : column) {
            const ControlRow* row = kestavo::FindRow(name);
            ASSERT_NE(row, nullptr) << name;
            EXPECT_EQ(row->left + row->width, first->left + first->width) << name;
        }
    }
}

// The status stands in the results panel below the last result, clear of it.
TEST(Layout, TheStatusStandsBelowTheResults) {
    const ControlRow* status = kestavo::FindRow("lblStatus");
    const ControlRow* panel = kestavo::FindRow("picResult");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->kind, ControlKind::Label);
    EXPECT_EQ(std::string(status->text), "");
    for (const kestavo::PanelContents& contents : kestavo::PanelTables())
        for (const ControlRow& row : contents.controls)
            if (std::string_view(contents.panel) == "picResult" && &row != status) {
                EXPECT_LE(row.top + row.height, status->top) << row.name;
            }
    EXPECT_LE(status->top + status->height, panel->height);
}

// The threshold boxes' names say each grade as SpokenText hands it on.
TEST(Layout, ThresholdBoxesAreNamedByTheirSpokenGrades) {
    for (std::size_t row = 0; row < kestavo::kThresholdBoxes.size(); ++row) {
        const auto& grade = grading::kGradeScale.passingRows[row];
        const auto found =
            std::find_if(kestavo::AccessibleTexts().begin(), kestavo::AccessibleTexts().end(),
                         [&](const kestavo::AccessibleText& text) {
                             return kestavo::kThresholdBoxes[row].view() == text.control;
                         });
        ASSERT_NE(found, kestavo::AccessibleTexts().end()) << grade.letter;
        EXPECT_EQ(std::string(found->name),
                  "Grade " + kestavo::SpokenText(grade.letter) + ", lowest mark");
    }
}

struct CaptionCase {
    const char* caption;
    const char* said;
};

// Shown by its name where a case fails.
void PrintTo(const CaptionCase& c, std::ostream* os) {
    *os << '"' << c.caption << '"';
}

class SpokenCaption : public ::testing::TestWithParam<CaptionCase> {};

// A closing colon goes together with the spaces before it, and a tab counts as a space. In "a: b"
// the colon stays because text follows it, and a caption of nothing but a colon and spaces becomes
// empty.
INSTANTIATE_TEST_SUITE_P(Captions, SpokenCaption,
                         ::testing::Values(CaptionCase{"Your Grade             :", "Your Grade"},
                                           CaptionCase{"CGPA                        :", "CGPA"},
                                           CaptionCase{"Grading Comment :", "Grading Comment"},
                                           CaptionCase{"  a \t b  ", "a b"}, CaptionCase{" : ", ""},
                                           CaptionCase{"", ""}, CaptionCase{"a: b", "a: b"}));

TEST_P(SpokenCaption, RunsOfSpacesAsOneWithoutTheColon) {
    EXPECT_EQ(kestavo::SpokenCaption(GetParam().caption), GetParam().said);
}

// The phrases as espeak-ng reads them right: "A-" alone is heard as "A",
// and a lone "A" before a word as the article.
class SpokenText : public ::testing::TestWithParam<CaptionCase> {};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, SpokenText, ::testing::Values(
    CaptionCase{"A-",                       "A-minus"},
    CaptionCase{"B+",                       "B-plus"},
    CaptionCase{"C-",                       "C-minus"},
    CaptionCase{"D+",                       "D-plus"},
    CaptionCase{"A",                        "A"},
    CaptionCase{"F",                        "F"},
    CaptionCase{"Your Grade: A-. CGPA: 3.70.", "Your Grade: A-minus. CGPA: 3.70."},
    CaptionCase{"  A+    A     A-",         "  A-plus    A     A-minus"},
    CaptionCase{"(B-)",                     "(B-minus)"},
    // Not a grade of its own: part of a word or a number, or no passing grade.
    CaptionCase{"AB-",                      "AB-"},
    CaptionCase{"A--",                      "A--"},
    CaptionCase{"A+1",                      "A+1"},
    CaptionCase{"F-",                       "F-"},
    CaptionCase{"a-",                       "a-"},
    CaptionCase{"-5 %",                     "-5 %"},
    CaptionCase{"\u00e9A-",                 "\u00e9A-"},
    CaptionCase{"",                         ""}));
// clang-format on

TEST_P(SpokenText, SpeaksAGradesSignAsAWord) {
    EXPECT_EQ(kestavo::SpokenText(GetParam().caption), GetParam().said);
}

// What a copy puts on the clipboard: the results with their captions'
// words, one a line, in reading order; empty ones left out.
TEST(ResultLines, OneLineAResultInReadingOrder) {
    EXPECT_EQ(kestavo::ResultLines({"A-", "3.70", "87 %", "First Class", "Very Good"}, "\n"),
              "Your Grade: A-\nCGPA: 3.70\nMark In Percent: 87 %\nClass: First Class\n"
              "Grading Comment: Very Good");
    EXPECT_EQ(kestavo::ResultLines({"", "", "50 %", "", ""}, "\r\n"), "Mark In Percent: 50 %");
    EXPECT_EQ(kestavo::ResultLines({"D+", "1.30", "", "", "Passing"}, "\r\n"),
              "Your Grade: D+\r\nCGPA: 1.30\r\nGrading Comment: Passing");
    EXPECT_EQ(kestavo::ResultLines({"", "", "", "", ""}, "\n"), "");
}

}  // namespace
