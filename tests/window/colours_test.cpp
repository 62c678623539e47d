// The colours of the tables under light and dark themes, on plain RGB.
#include "window/colours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>

namespace {

using kestavo::ControlColours;
using kestavo::FromHex;
using kestavo::RgbColour;
using kestavo::Theme;
using kestavo::ThemeRole;

// The expected values are the WCAG 2 definitions worked out apart from the
// code (relative luminance: each channel c / 255 linearised as c / 12.92 up
// to 0.03928, else ((c + 0.055) / 1.055) ^ 2.4, weighted 0.2126, 0.7152 and
// 0.0722; contrast: (L1 + 0.05) / (L2 + 0.05), the lighter above), to ten
// places: close enough to tell the two sides of the threshold apart at
// channel value 10, where they differ by 7.5e-7.
constexpr double kPlaces = 1e-10;

struct LuminanceCase {
    const char* name;
    std::uint32_t colour;
    double luminance;
};

void PrintTo(const LuminanceCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class RelativeLuminance : public ::testing::TestWithParam<LuminanceCase> {};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Wcag, RelativeLuminance, ::testing::Values(
    LuminanceCase{"Black",            0x000000, 0.0},
    LuminanceCase{"White",            0xFFFFFF, 1.0},
    // Each channel alone at full: its weight.
    LuminanceCase{"Red",              0xFF0000, 0.2126},
    LuminanceCase{"Green",            0x00FF00, 0.7152},
    LuminanceCase{"Blue",             0x0000FF, 0.0722},
    // 10 / 255 is on the linear side of the threshold, 11 / 255 past it.
    LuminanceCase{"GreyTenLinear",    0x0A0A0A, 0.0030352698},
    LuminanceCase{"GreyElevenCurved", 0x0B0B0B, 0.0033465358},
    LuminanceCase{"RedTen",           0x0A0000, 0.0006452984},
    LuminanceCase{"GreenEleven",      0x000B00, 0.0023934424},
    LuminanceCase{"Grey77",           0x777777, 0.1844749945},
    LuminanceCase{"Grey80",           0x808080, 0.2158605001},
    LuminanceCase{"PanelBlue",        0x8080FF, 0.2724753720},
    LuminanceCase{"LightHighlight",   0x308CC6, 0.2346176240}));
// clang-format on

TEST_P(RelativeLuminance, FollowsTheWcagDefinition) {
    EXPECT_NEAR(kestavo::RelativeLuminance(FromHex(GetParam().colour)), GetParam().luminance,
                kPlaces);
}

struct ContrastCase {
    const char* name;
    std::uint32_t first;
    std::uint32_t second;
    double ratio;
};

void PrintTo(const ContrastCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class ContrastRatio : public ::testing::TestWithParam<ContrastCase> {};

// Beside each, the ratio as the WCAG's examples and common checkers give it.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Wcag, ContrastRatio, ::testing::Values(
    ContrastCase{"BlackOnWhite",        0x000000, 0xFFFFFF, 21.0},           // 21:1
    ContrastCase{"WhiteOn777777",       0xFFFFFF, 0x777777, 4.4780894536},   // 4.48:1
    ContrastCase{"767676OnWhite",       0x767676, 0xFFFFFF, 4.5422249596},   // 4.54:1
    ContrastCase{"RedOnWhite",          0xFF0000, 0xFFFFFF, 3.9984767708},   // 4:1
    ContrastCase{"BlueOnWhite",         0x0000FF, 0xFFFFFF, 8.5924713584},   // 8.59:1
    ContrastCase{"GreenOnBlack",        0x00FF00, 0x000000, 15.304},         // 15.3:1
    ContrastCase{"NavyOnWhite",         0x000080, 0xFFFFFF, 16.0097270568},  // 16:1
    ContrastCase{"EqualColours",        0x8080FF, 0x8080FF, 1.0},
    ContrastCase{"EqualBlacks",         0x000000, 0x000000, 1.0},
    // Either side of the threshold, on black.
    ContrastCase{"TenOnBlack",          0x0A0A0A, 0x000000, 1.0607053967},
    ContrastCase{"ElevenOnBlack",       0x0B0B0B, 0x000000, 1.0669307153},
    // A result's red on its lavender strip.
    ContrastCase{"ResultRedOnLavender", 0xC00000, 0xC0C0FF, 3.7716881294}));
// clang-format on

TEST_P(ContrastRatio, FollowsTheWcagDefinitionEitherWayRound) {
    const ContrastCase& c = GetParam();
    EXPECT_NEAR(kestavo::ContrastRatio(FromHex(c.first), FromHex(c.second)), c.ratio, kPlaces);
    EXPECT_NEAR(kestavo::ContrastRatio(FromHex(c.second), FromHex(c.first)), c.ratio, kPlaces);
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
