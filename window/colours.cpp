#include "window/colours.h"

#include <algorithm>
#include <cmath>

namespace kestavo {
namespace {

// One side of a control's colours, its text or its background: a colour of
// the tables (fixed), or the theme's colour of a role.
struct ColourSide {
    RgbColour colour;
    bool fixed = false;
    ThemeRole role = ThemeRole::Window;  // where a theme's colour comes from
    bool named = false;                  // the table names it, fixed or by its role
    bool replaced = false;               // the light default's, for a readable pair
};

// The theme role a table cell names; `usual` for the style's default.
ThemeRole RoleOf(const Colour& colour, ThemeRole usual) {
    switch (colour.source) {
        case Colour::Source::Highlight:
            return ThemeRole::Highlight;
        case Colour::Source::HighlightedText:
            return ThemeRole::HighlightedText;
        case Colour::Source::TitleBarText:
            return ThemeRole::TitleBarText;
        case Colour::Source::StyleDefault:
        case Colour::Source::Rgb:
        case Colour::Source::Transparent:
            break;
    }
    return usual;
}

// A cell's colour, fixed or the theme's; a cell that names none shows what
// stands behind the control.
ColourSide SideOf(const Colour& colour, ThemeRole usual, const Theme& theme, RgbColour behind) {
    const Colour::Source source = colour.source;
    if (source == Colour::Source::Rgb) return {colour.rgb, true, usual, true};
    if (source == Colour::Source::Transparent) return {behind, true};
    const ThemeRole role = RoleOf(colour, usual);
    return {theme[role], false, role, source != Colour::Source::StyleDefault};
}

// A label that paints no background shows its container's fixed colour.
bool PaintsNoBackground(const ControlRow& row) {
    return row.kind == ControlKind::Label &&
           (row.background.source == Colour::Source::Transparent ||
            row.background.source == Colour::Source::StyleDefault);
}

// Where one side is fixed and the other the theme's, the theme's colour
// gives way to the light default's if it makes the pair unreadable.
void MakeReadable(ColourSide& text, ColourSide& background) {
    if (text.fixed == background.fixed) return;
    ColourSide& themed = text.fixed ? background : text;
    const RgbColour fixed = text.fixed ? text.colour : background.colour;
    const RgbColour readable = ReadableThemeColour(fixed, themed.colour, themed.role);
    themed.replaced = readable != themed.colour;
    themed.colour = readable;
}

// Asked for more contrast: a text short of kReadableContrast on its
// background is raised to it.
void RaiseText(ColourSide& text, const ColourSide& background) {
    if (ContrastRatio(text.colour, background.colour) >= kReadableContrast) return;
    text.colour = RaisedToReadable(text.colour, background.colour);
    text.replaced = true;
}

bool ShowsText(ControlKind kind) {
    return kind != ControlKind::Panel && kind != ControlKind::PictureButton;
}

std::optional<RgbColour> BackgroundToSet(const ControlRow& row, const ColourSide& background) {
    switch (row.kind) {
        case ControlKind::GraphicalButton:
        case ControlKind::PictureButton:
            return background.colour;
        case ControlKind::Label:
        case ControlKind::Panel:
            if (row.background.source == Colour::Source::Transparent ||
                row.background.source == Colour::Source::StyleDefault)
                return std::nullopt;
            return background.colour;
        case ControlKind::TextBox:
        case ControlKind::Button:
            break;
    }
    if (background.named || background.replaced) return background.colour;
    return std::nullopt;
}

}  // namespace

// WCAG 2 writes the threshold 0.03928, sRGB 0.04045: no 8-bit channel
// value lies between them (10 / 255 is below both, 11 / 255 above).
double RelativeLuminance(RgbColour colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
           0.0722 * linear(colour.blue);
}

double ContrastRatio(RgbColour a, RgbColour b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RgbColour LightDefaultColour(ThemeRole role) {
    switch (role) {
        case ThemeRole::Base:
        case ThemeRole::HighlightedText:
        case ThemeRole::TitleBarText:
            return FromHex(0xFFFFFF);
        case ThemeRole::Window:
        case ThemeRole::Button:
            return FromHex(0xEFEFEF);
        case ThemeRole::Highlight:
            return FromHex(0x308CC6);
        case ThemeRole::WindowText:
        case ThemeRole::Text:
        case ThemeRole::ButtonText:
            break;
    }
    return FromHex(0x000000);
}

RgbColour ReadableThemeColour(RgbColour fixed, RgbColour theme, ThemeRole role) {
    const RgbColour light = LightDefaultColour(role);
    const double seen = ContrastRatio(fixed, theme);
    if (seen < kReadableContrast && seen < ContrastRatio(fixed, light)) return light;
    return theme;
}

namespace {

constexpr RgbColour kBlack = FromHex(0x000000), kWhite = FromHex(0xFFFFFF);

RgbColour Mixed(RgbColour from, RgbColour to, int step) {
    const auto channel = [step](int a, int b) {
        return std::uint8_t(a + ((b - a) * step + (b > a ? 127 : -127)) / 255);
    };
    return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

// The fewest steps of 255 toward `target` that make the text readable on
// the background; none where even the target is not.
std::optional<int> StepsToReadable(RgbColour text, RgbColour target, RgbColour background) {
    for (int step = 0; step <= 255; ++step)
        if (ContrastRatio(Mixed(text, target, step), background) >= kReadableContrast) return step;
    return std::nullopt;
}

}  // namespace

RgbColour RaisedToReadable(RgbColour text, RgbColour background) {
    const std::optional<int> darker = StepsToReadable(text, kBlack, background);
    const std::optional<int> lighter = StepsToReadable(text, kWhite, background);
    // Black or white stands at 4.58:1 or more on any colour, so one of them does.
    if (darker && (!lighter || *darker <= *lighter)) return Mixed(text, kBlack, *darker);
    return Mixed(text, kWhite, lighter.value_or(255));
}

bool IsHighContrastTheme(const Theme& theme) {
    constexpr double kPairs = 7, kWindow = 19;
    const auto pair = [&theme](ThemeRole text, ThemeRole background) {
        return ContrastRatio(theme[text], theme[background]);
    };
    return pair(ThemeRole::WindowText, ThemeRole::Window) >= kWindow &&
           pair(ThemeRole::Text, ThemeRole::Base) >= kPairs &&
           pair(ThemeRole::ButtonText, ThemeRole::Button) >= kPairs &&
           pair(ThemeRole::HighlightedText, ThemeRole::Highlight) >= kPairs;
}

FocusRing FocusRingFor(RgbColour outside, RgbColour face) {
    const auto serves = [](RgbColour ring, RgbColour against) {
        return ContrastRatio(ring, against) >= kFocusContrast;
    };
    for (const RgbColour ring : {kBlack, kWhite})
        if (serves(ring, outside) && serves(ring, face)) return {ring, std::nullopt};
    const RgbColour outer =
        ContrastRatio(kBlack, outside) >= ContrastRatio(kWhite, outside) ? kBlack : kWhite;
    return {outer, outer == kBlack ? kWhite : kBlack};
}

KindRoles RolesOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::TextBox:
            return {ThemeRole::Text, ThemeRole::Base};
        case ControlKind::Button:
        case ControlKind::GraphicalButton:
        case ControlKind::PictureButton:
            return {ThemeRole::ButtonText, ThemeRole::Button};
        case ControlKind::Label:
        case ControlKind::Panel:
            break;
    }
    return {ThemeRole::WindowText, ThemeRole::Window};
}

ControlColours ResolveColours(const ControlRow& row, const Theme& theme,
                              RgbColour containerBackground, Contrast contrast) {
    const KindRoles roles = RolesOf(row.kind);
    ColourSide text = SideOf(row.foreground, roles.text, theme, containerBackground);
    ColourSide background = PaintsNoBackground(row) ? ColourSide{containerBackground, true}
                                                    : SideOf(row.background, roles.background,
                                                             theme, containerBackground);
    if (ShowsText(row.kind)) {
        MakeReadable(text, background);
        if (contrast == Contrast::More) RaiseText(text, background);
    }

    ControlColours colours;
    if (text.named || text.replaced) colours.text = text.colour;
    colours.background = BackgroundToSet(row, background);
    return colours;
}

}  // namespace kestavo
