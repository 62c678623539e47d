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

RgbColour FocusMarkColour(RgbColour face, RgbColour text) {
    if (ContrastRatio(face, text) >= 3) return text;
    const RgbColour black = FromHex(0x000000), white = FromHex(0xFFFFFF);
    return ContrastRatio(face, black) >= ContrastRatio(face, white) ? black : white;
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
                              RgbColour containerBackground) {
    const KindRoles roles = RolesOf(row.kind);
    ColourSide text = SideOf(row.foreground, roles.text, theme, containerBackground);
    ColourSide background = PaintsNoBackground(row) ? ColourSide{containerBackground, true}
                                                    : SideOf(row.background, roles.background,
                                                             theme, containerBackground);
    if (ShowsText(row.kind)) MakeReadable(text, background);

    ControlColours colours;
    if (text.named || text.replaced) colours.text = text.colour;
    colours.background = BackgroundToSet(row, background);
    return colours;
}

}  // namespace kestavo
