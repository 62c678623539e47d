#pragma once

// The colours a control of the tables gets: its fixed colours, and the
// desktop theme's colours by role, kept readable where the two meet.

#include "window/layout.h"

#include <array>
#include <cstddef>
#include <optional>

namespace kestavo {

// The colours of a desktop theme that the window uses, by role.
enum class ThemeRole : std::size_t {
    Window,           // a window's background
    WindowText,       // text on it, and of labels
    Base,             // a text box's background
    Text,             // a text box's text
    Button,           // a button's face
    ButtonText,       // a button's caption
    Highlight,        // the background of selected items
    HighlightedText,  // the text of selected items
    TitleBarText,     // the text of an active title bar
};
inline constexpr std::size_t kThemeRoleCount = 9;

// A theme: one colour per role.
class Theme {
  public:
    constexpr RgbColour operator[](ThemeRole role) const { return colours_[std::size_t(role)]; }
    constexpr void set(ThemeRole role, RgbColour colour) { colours_[std::size_t(role)] = colour; }

  private:
    std::array<RgbColour, kThemeRoleCount> colours_{};
};

// The least contrast a text needs against its background (WCAG AA).
inline constexpr double kReadableContrast = 4.5;

// The relative luminance of an sRGB colour by the WCAG formula, 0 (black)
// to 1 (white).
double RelativeLuminance(RgbColour colour);

// The contrast ratio of two colours by the WCAG formula, 1 to 21.
double ContrastRatio(RgbColour a, RgbColour b);

// A role's colour in the light default theme, the look the tables were
// drawn for.
RgbColour LightDefaultColour(ThemeRole role);

// The theme's colour for a role that meets a fixed colour of the tables,
// unless it makes the pair less readable than the light default's would and
// less readable than kReadableContrast: then the light default's colour.
RgbColour ReadableThemeColour(RgbColour fixed, RgbColour theme, ThemeRole role);

// Whether the platform asks for more contrast: Windows' high-contrast
// setting, a page's prefers-contrast or forced colours, a high-contrast
// theme on Linux (IsHighContrastTheme). Asked, every pair of a text and
// its background is raised to kReadableContrast, the tables' fixed pairs
// too (RaisedToReadable); else the tables' colours stay as they are.
enum class Contrast { Usual, More };

// The text colour moved toward black or toward white, whichever needs the
// smaller step, just far enough to stand at kReadableContrast on the
// background, so that it keeps its hue where it can; as it is where it
// already stands so.
RgbColour RaisedToReadable(RgbColour text, RgbColour background);

// Whether a theme is a high-contrast one, as Qt 6.4 on Linux tells no
// preference for contrast of its own: each of its four pairs of a text and
// its background (window, box, button, selection) at 7:1 or more, and its
// window text at 19:1 or more on the window, the black, white or yellow of
// high-contrast schemes. A usual light or dark theme falls short of one or
// the other (its selection, or its grey window).
bool IsHighContrastTheme(const Theme& theme);

// The keyboard focus shows as a ring along the inside of the focused
// control's edge: a band of kFocusBandPixels (logical pixels, CSS pixels in
// the page) in `outer`, black or white, at 3:1 or more on what stands
// outside the control and, where one colour can, on the control's face as
// well. Where none can (a dark face on a light panel, or the other way
// round), a second band inside it, `inner`, in the other colour, stands at
// 3:1 or more on the face.
inline constexpr int kFocusBandPixels = 2;
inline constexpr double kFocusContrast = 3;

struct FocusRing {
    RgbColour outer;
    std::optional<RgbColour> inner;
    friend bool operator==(const FocusRing&, const FocusRing&) = default;
};
FocusRing FocusRingFor(RgbColour outside, RgbColour face);

// The theme roles of a kind of control's text and background.
struct KindRoles {
    ThemeRole text;
    ThemeRole background;
};
KindRoles RolesOf(ControlKind kind);

// What a view sets on a control; an absent colour is left as the toolkit
// has it. The text colour goes into the kind's text role. The background
// is the face of a graphical or picture button (always given); what a
// label or panel paints (absent: it paints none, and its container shows
// through); or the colour of the kind's background role.
struct ControlColours {
    std::optional<RgbColour> text;
    std::optional<RgbColour> background;
};

// The colours of a row under a theme, for a control standing on a
// container of the given background.
ControlColours ResolveColours(const ControlRow& row, const Theme& theme,
                              RgbColour containerBackground, Contrast contrast = Contrast::Usual);

}  // namespace kestavo
