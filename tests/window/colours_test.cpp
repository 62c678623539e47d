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
    bool moreContrast = false;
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

// Asked for more contrast, the pairs below 4.5:1 are raised to it, the
// text moved toward black or white: white captions on the panels, the
// results' red on their strips, the thresholds' heading on the highlight.
// Each expected colour is the first 8-bit step that reaches 4.5:1, worked
// out apart from the code by the WCAG formula.
INSTANTIATE_TEST_SUITE_P(MoreContrast, ResolveColours, ::testing::Values(
    ColourCase{"MoreWhiteCaption",     "lblNum1",       false, 0x282828, std::nullopt, true},  // 3.26:1 before
    ColourCase{"MoreResult",           "lblYourGrdRes", false, 0xAA0000, 0xC0C0FF,     true},  // 3.77:1
    ColourCase{"MoreHeading",          "Label3",        false, 0x1E1E1E, 0x308CC6,     true},  // 2.79:1
    ColourCase{"MoreLetters",          "Label1",        false, 0x282828, 0x8080FF,     true},
    // Pairs already readable stay as they are.
    ColourCase{"MoreReadableCaption",  "lblYourGrd",    false, 0x000000, 0xC0C0FF,     true},
    ColourCase{"MoreWebStrip",         "lblWeb",        false, 0xC0C0FF, 0x000080,     true},
    ColourCase{"MoreThemedBox",        "txtAplus",      false, std::nullopt, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_P(ResolveColours, FixedColoursStayAndPairsStayReadable) {
    const ColourCase& c = GetParam();
    const kestavo::ControlRow* row = kestavo::FindRow(c.control);
    ASSERT_NE(row, nullptr);
    const RgbColour behind = Behind(c.control);
    const ControlColours colours = kestavo::ResolveColours(
        *row, c.dark ? DarkTheme() : LightTheme(), behind,
        c.moreContrast ? kestavo::Contrast::More : kestavo::Contrast::Usual);
    EXPECT_EQ(colours.text, Hex(c.text));
    EXPECT_EQ(colours.background, Hex(c.background));
}

// Under every theme and either contrast, and asked for more of it, every
// text of the window stands at 4.5:1 or more on its background.
TEST(MoreContrast, EveryTextPairIsReadable) {
    for (const Theme& theme : {LightTheme(), DarkTheme()}) {
        const auto check = [&theme](const kestavo::ControlRow& row, RgbColour behind) {
            if (row.kind == kestavo::ControlKind::Panel ||
                row.kind == kestavo::ControlKind::PictureButton)
                return;
            const ControlColours colours =
                kestavo::ResolveColours(row, theme, behind, kestavo::Contrast::More);
            const kestavo::KindRoles roles = kestavo::RolesOf(row.kind);
            const RgbColour text = colours.text.value_or(theme[roles.text]);
            const RgbColour background = colours.background.value_or(
                row.kind == kestavo::ControlKind::Label ? behind : theme[roles.background]);
            EXPECT_GE(kestavo::ContrastRatio(text, background), kestavo::kReadableContrast)
                << row.name;
        };
        for (const kestavo::ControlRow& row : kestavo::WindowControls())
            check(row, kestavo::kWindowBackground);
        for (const kestavo::PanelContents& panel : kestavo::PanelTables())
            for (const kestavo::ControlRow& row : panel.controls)
                check(row, kestavo::ContainerBackground(panel.panel));
    }
}

struct RaiseCase {
    const char* name;
    std::uint32_t text, background, raised;
};

void PrintTo(const RaiseCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class RaisedToReadable : public ::testing::TestWithParam<RaiseCase> {};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pairs, RaisedToReadable, ::testing::Values(
    RaiseCase{"AlreadyReadable",   0x000000, 0xC0C0FF, 0x000000},
    RaiseCase{"RedDarkens",        0xC00000, 0xC0C0FF, 0xAA0000},  // 4.51:1; 0xAB0000 is 4.48:1
    RaiseCase{"WhiteOnPanel",      0xFFFFFF, 0x8080FF, 0x282828},  // white can go no lighter
    RaiseCase{"GreyOnNavyLightens",0x808080, 0x000080, 0x888888},  // toward white, the nearer way
    RaiseCase{"EqualColours",      0x777777, 0x777777, 0x060606}));
// clang-format on

TEST_P(RaisedToReadable, MovesTheTextJustFarEnough) {
    const RaiseCase& c = GetParam();
    EXPECT_EQ(kestavo::RaisedToReadable(FromHex(c.text), FromHex(c.background)), FromHex(c.raised));
}

// Whether a theme asks for more contrast: the high-contrast schemes' black,
// white or yellow pairs do; the usual light and dark themes do not.
TEST(HighContrastTheme, TellsHighContrastSchemesFromUsualThemes) {
    EXPECT_FALSE(kestavo::IsHighContrastTheme(LightTheme()));
    EXPECT_FALSE(kestavo::IsHighContrastTheme(DarkTheme()));
    // Adwaita dark: every pair at 7:1, its window's grey short of 19:1.
    Theme adwaitaDark;
    for (const auto& [role, colour] : {std::pair{ThemeRole::Window, 0x242424u},
                                       {ThemeRole::WindowText, 0xFFFFFFu},
                                       {ThemeRole::Base, 0x3D3D3Du},
                                       {ThemeRole::Text, 0xFFFFFFu},
                                       {ThemeRole::Button, 0x454545u},
                                       {ThemeRole::ButtonText, 0xFFFFFFu},
                                       {ThemeRole::Highlight, 0x15539Eu},
                                       {ThemeRole::HighlightedText, 0xFFFFFFu}})
        adwaitaDark.set(role, FromHex(colour));
    EXPECT_FALSE(kestavo::IsHighContrastTheme(adwaitaDark));
    Theme black;  // white on black, the selection cyan with black text
    for (const auto& [role, colour] : {std::pair{ThemeRole::Window, 0x000000u},
                                       {ThemeRole::WindowText, 0xFFFFFFu},
                                       {ThemeRole::Base, 0x000000u},
                                       {ThemeRole::Text, 0xFFFFFFu},
                                       {ThemeRole::Button, 0x000000u},
                                       {ThemeRole::ButtonText, 0xFFFFFFu},
                                       {ThemeRole::Highlight, 0x1AEBFFu},
                                       {ThemeRole::HighlightedText, 0x000000u}})
        black.set(role, FromHex(colour));
    EXPECT_TRUE(kestavo::IsHighContrastTheme(black));
    Theme yellow = black;  // yellow text on black
    yellow.set(ThemeRole::WindowText, FromHex(0xFFFF00));
    EXPECT_TRUE(kestavo::IsHighContrastTheme(yellow));
    Theme white = black;  // black on white, a light selection short of 7:1
    white.set(ThemeRole::Window, FromHex(0xFFFFFF));
    white.set(ThemeRole::WindowText, FromHex(0x000000));
    white.set(ThemeRole::Highlight, FromHex(0x37006E));
    white.set(ThemeRole::HighlightedText, FromHex(0xFFFFFF));
    EXPECT_TRUE(kestavo::IsHighContrastTheme(white));
    white.set(ThemeRole::Highlight, FromHex(0x308CC6));
    EXPECT_FALSE(kestavo::IsHighContrastTheme(white));
}

struct RingCase {
    const char* name;
    std::uint32_t outside, face;
    std::uint32_t outer;
    std::optional<std::uint32_t> inner;
};

void PrintTo(const RingCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class FocusRing : public ::testing::TestWithParam<RingCase> {};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Controls, FocusRing, ::testing::Values(
    RingCase{"ButtonOnTheWindow",    0xC0C0FF, 0xEFEFEF, 0x000000, std::nullopt},
    RingCase{"BoxOnAPanel",          0x8080FF, 0xFFFFFF, 0x000000, std::nullopt},
    RingCase{"DarkButtonOnTheWindow",0xC0C0FF, 0x353535, 0x000000, 0xFFFFFF},
    RingCase{"LightBoxOnBlack",      0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000},
    RingCase{"DarkOnDark",           0x202020, 0x353535, 0xFFFFFF, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The ring stands at 3:1 or more on what lies outside the control and on
// its face, with one band where one colour serves both.
TEST_P(FocusRing, StandsOutOnBothSides) {
    const RingCase& c = GetParam();
    const kestavo::FocusRing ring = kestavo::FocusRingFor(FromHex(c.outside), FromHex(c.face));
    EXPECT_EQ(ring.outer, FromHex(c.outer));
    EXPECT_EQ(ring.inner, Hex(c.inner));
    EXPECT_GE(kestavo::ContrastRatio(ring.outer, FromHex(c.outside)), 3);
    EXPECT_GE(kestavo::ContrastRatio(ring.inner.value_or(ring.outer), FromHex(c.face)), 3);
}

}  // namespace
