#pragma once

// The window's layout as data: one table per container, in the units of the
// layout (twips, 15 to a pixel at 96 dots per inch), turned into widgets by
// one builder.

#include <QRgb>
#include <Qt>

#include <span>

namespace kestavo {

// A position between pixels goes to the nearest one (15 is odd: no ties).
constexpr int PixelsFromTwips(int twips) {
    return twips >= 0 ? (2 * twips + 15) / 30 : -((-2 * twips + 15) / 30);
}

enum class ControlKind {
    Label,
    TextBox,
    Button,
    GraphicalButton,  // face in its own colour, caption, no picture
    PictureButton,    // face in its own colour, picture, no caption
    Panel,
};

// A colour either given outright or taken from the style's palette by role.
struct Colour {
    enum class Source {
        StyleDefault,  // the usual colour of that kind of control
        Rgb,
        Transparent,      // a label that paints no background
        Highlight,        // the background of selected items
        HighlightedText,  // the text of selected items
        TitleBarText,     // the text of an active title bar
    };
    Source source = Source::StyleDefault;
    QRgb rgb = 0;
};

constexpr Colour Rgb(QRgb rgb) {
    return {Colour::Source::Rgb, rgb};
}
inline constexpr Colour kStyleDefault{};
inline constexpr Colour kTransparent{Colour::Source::Transparent};
inline constexpr Colour kHighlight{Colour::Source::Highlight};
inline constexpr Colour kHighlightedText{Colour::Source::HighlightedText};
inline constexpr Colour kTitleBarText{Colour::Source::TitleBarText};

// A font of the tables. Every named font is bold; no family means the
// window's own font.
struct FontChoice {
    const char* family = nullptr;
    double points = 0;
};
inline constexpr FontChoice kWindowFont{};

// One row of a container's table: a control as the window's design lays it out.
struct ControlRow {
    const char* name;
    ControlKind kind;
    int left, top, width, height;  // twips, within the container
    const char* text;
    Colour background;
    Colour foreground;
    FontChoice font;
    Qt::Alignment alignment;
    int tabIndex;
};

// The table of the controls inside one panel.
struct PanelContents {
    const char* panel;
    std::span<const ControlRow> controls;
};

// The picture a picture button shows, and the one it shows while held down.
struct ButtonPictures {
    const char* button;
    const char* picture;  // resource path, without the @2x variant or the extension
    const char* pressedPicture;
};

// What assistive tools say for a control.
struct AccessibleText {
    const char* control;
    const char* name;         // null: the control's own text
    const char* description;  // null: none
};

// The window itself.
inline constexpr char kWindowName[] = "Kestavo";
inline constexpr char kWindowTitle[] = "Grading - Kestavo 1.0";
inline constexpr int kClientWidthTwips = 4935;
inline constexpr int kClientHeightTwips = 7875;
inline constexpr QRgb kWindowBackground = 0xC0C0FF;
inline constexpr FontChoice kWindowDefaultFont{"MS Sans Serif", 8.25};  // regular weight
inline constexpr char kBannerPicture[] = ":/pictures/banner";

std::span<const ControlRow> WindowControls();
std::span<const PanelContents> PanelTables();
std::span<const ButtonPictures> ButtonPictureTable();
std::span<const AccessibleText> AccessibleTexts();

}  // namespace kestavo
