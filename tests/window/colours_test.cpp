// The colours of the tables under light and dark themes, on plain RGB.
#include "window/colours.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

using kestavo::ControlColours;
using kestavo::FromHex;
using kestavo::RgbColour;
using kestavo::Theme;
using kestavo::ThemeRole;

TEST(ContrastRatio, FollowsTheWcagFormula) {
    EXPECT_DOUBLE_EQ(kestavo::ContrastRatio(FromHex(0x000000), FromHex(0xFFFFFF)), 21.0);
    EXPECT_DOUBLE_EQ(kestavo::ContrastRatio(FromHex(0xFFFFFF), FromHex(0x000000)), 21.0);
    EXPECT_DOUBLE_EQ(kestavo::ContrastRatio(FromHex(0x8080FF), FromHex(0x8080FF)), 1.0);
    // The grey that just passes on white, by the WCAG's own examples.
    EXPECT_NEAR(kestavo::ContrastRatio(FromHex(0x767676), FromHex(0xFFFFFF)), 4.54, 0.01);
    EXPECT_NEAR(kestavo::ContrastRatio(FromHex(0x777777), FromHex(0xFFFFFF)), 4.48, 0.01);
}

// Qt's light default palette (Fusion's standard one), which the tables were
// drawn for.
Theme LightTheme() {
    Theme theme;
    theme.set(ThemeRole::Window, FromHex(0xEFEFEF));
    theme.set(ThemeRole::WindowText, FromHex(0x000000));
    theme.set(ThemeRole::Base, FromHex(0xFFFFFF));
    theme.set(ThemeRole::Text, FromHex(0x000000));
    theme.set(ThemeRole::Button, FromHex(0xEFEFEF));
    theme.set(ThemeRole::ButtonText, FromHex(0x000000));
    theme.set(ThemeRole::Highlight, FromHex(0x308CC6));
    theme.set(ThemeRole::HighlightedText, FromHex(0xFFFFFF));
    theme.set(ThemeRole::TitleBarText, FromHex(0xFFFFFF));
    return theme;
}

// A dark theme whose highlight is pale and whose selected text is black.
Theme DarkTheme() {
    Theme theme;
    theme.set(ThemeRole::Window, FromHex(0x353535));
    theme.set(ThemeRole::WindowText, FromHex(0xFFFFFF));
    theme.set(ThemeRole::Base, FromHex(0x202020));
    theme.set(ThemeRole::Text, FromHex(0xFFFFFF));
    theme.set(ThemeRole::Button, FromHex(0x353535));
    theme.set(ThemeRole::ButtonText, FromHex(0xFFFFFF));
    theme.set(ThemeRole::Highlight, FromHex(0xD0D0D0));
    theme.set(ThemeRole::HighlightedText, FromHex(0x000000));
    theme.set(ThemeRole::TitleBarText, FromHex(0x101010));
    return theme;
}

struct ColourCase {
    const char* name;
    const char* control;
    bool dark;
    std::optional<std::uint32_t> text;        // set as 0xRRGGBB; absent: the theme's left alone
    std::optional<std::uint32_t> background;  // the same
};

// Shown by its name where a case fails.
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class ResolveColours : public ::testing::TestWithParam<ColourCase> {};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Controls, ResolveColours, ::testing::Values(
    // Both colours fixed: as the tables give them, under any theme.
    ColourCase{"ResultLight",          "lblYourGrdRes", false, 0xC00000, 0xC0C0FF},
    ColourCase{"ResultDark",           "lblYourGrdRes", true,  0xC00000, 0xC0C0FF},
    // A label that paints no background: its panel shows through.
    ColourCase{"TransparentLabel",     "lblNum1",       true,  0xFFFFFF, std::nullopt},
    // The theme's text on a fixed strip: kept where readable, else the light default's.
    ColourCase{"ThemeTextLight",       "lblCGPA",       false, std::nullopt, 0xC0C0FF},
    ColourCase{"ThemeTextDark",        "lblCGPA",       true,  0x000000, 0xC0C0FF},
    // A fixed text on the theme's box: a dark box gives way to white.
    ColourCase{"FixedTextLight",       "txtNum1",       false, 0x000080, std::nullopt},
    ColourCase{"FixedTextDark",        "txtNum1",       true,  0x000080, 0xFFFFFF},
    // The theme's highlight behind a fixed pale grey: a pale highlight gives way.
    ColourCase{"HighlightLight",       "Label3",        false, 0xE0E0E0, 0x308CC6},
    ColourCase{"HighlightDark",        "Label3",        true,  0xE0E0E0, 0x308CC6},
    // The theme's selected text on the fixed panel colour.
    ColourCase{"HighlightedTextLight", "Label1",        false, 0xFFFFFF, 0x8080FF},
    ColourCase{"HighlightedTextDark",  "Label1",        true,  0x000000, 0x8080FF},
    // The graphical button's face is its own colour, its caption readable on it.
    ColourCase{"GraphicalDark",        "cmdGrade",      true,  0x000000, 0xC0C0C0},
    // A picture button's face is the theme's title-bar text, and it shows no text.
    ColourCase{"PictureButtonDark",    "cmdTalvane",    true,  std::nullopt, 0x101010},
    // A control of the theme's colours alone is left to the theme.
    ColourCase{"ThemedBox",            "txtAplus",      true,  std::nullopt, std::nullopt},
    ColourCase{"ThemedButton",         "cmdReset",      true,  std::nullopt, std::nullopt},
    ColourCase{"Panel",                "picInput",      true,  std::nullopt, 0x8080FF}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

std::optional<RgbColour> Hex(std::optional<std::uint32_t> rrggbb) {
    if (!rrggbb) return std::nullopt;
    return FromHex(*rrggbb);
}

// What the control's container shows: its panel's colour, or the window's.
RgbColour Behind(std::string_view control) {
    for (const kestavo::PanelContents& panel : kestavo::PanelTables())
        for (const kestavo::ControlRow& row : panel.controls)
            if (row.name == control) return kestavo::ContainerBackground(panel.panel);
    return kestavo::ContainerBackground(kestavo::kWindowName);
}

TEST_P(ResolveColours, FixedColoursStayAndPairsStayReadable) {
    const ColourCase& c = GetParam();
    const kestavo::ControlRow* row = kestavo::FindRow(c.control);
    ASSERT_NE(row, nullptr);
    const RgbColour behind = Behind(c.control);
    const ControlColours colours =
        kestavo::ResolveColours(*row, c.dark ? DarkTheme() : LightTheme(), behind);
    EXPECT_EQ(colours.text, Hex(c.text));
    EXPECT_EQ(colours.background, Hex(c.background));
}

}  // namespace
