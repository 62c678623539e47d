#pragma once

// The window's layout as data: one table per container, in the units of the
// layout (twips, 15 to a pixel at 96 dots per inch), with plain colours and
// alignments, so that every window toolkit builds the same window from it.
// The tables are constants the compiler sees, so that names used elsewhere
// can be checked against them as the code is compiled (control_names.h).

#include "window/web_addresses.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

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

// A colour as red, green and blue, 0 to 255 each.
struct RgbColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend constexpr bool operator==(const RgbColour&, const RgbColour&) = default;
};

// A colour written #RRGGBB, as 0xRRGGBB.
constexpr RgbColour FromHex(std::uint32_t rrggbb) {
    return {std::uint8_t(rrggbb >> 16 & 0xFF), std::uint8_t(rrggbb >> 8 & 0xFF),
            std::uint8_t(rrggbb & 0xFF)};
}

// A colour either given outright or taken from the desktop theme by role.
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
    RgbColour rgb{};
};

constexpr Colour Rgb(std::uint32_t rrggbb) {
    return {Colour::Source::Rgb, FromHex(rrggbb)};
}
inline constexpr Colour kStyleDefault{};
inline constexpr Colour kTransparent{Colour::Source::Transparent};
inline constexpr Colour kHighlight{Colour::Source::Highlight};
inline constexpr Colour kHighlightedText{Colour::Source::HighlightedText};
inline constexpr Colour kTitleBarText{Colour::Source::TitleBarText};

// Where a control's text stands across it.
enum class Alignment { Left, Right, Centre };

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
    const char* text;              // UTF-8
    Colour background;
    Colour foreground;
    FontChoice font;
    Alignment alignment;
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
    const char* picture;  // name in assets/, without the @2x variant or the extension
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
inline constexpr RgbColour kWindowBackground = FromHex(0xC0C0FF);
inline constexpr FontChoice kWindowDefaultFont{"MS Sans Serif", 8.25};  // regular weight
inline constexpr char kBannerPicture[] = "banner";
// The window's icon, 64 x 64 pixels.
inline constexpr char kIconPicture[] = "icon-64";
// The first control to hold the keyboard focus.
inline constexpr char kFirstFocus[] = "cmdTalvane";

namespace layout {

using enum ControlKind;
inline constexpr Alignment kLeft = Alignment::Left;
inline constexpr Alignment kRight = Alignment::Right;
inline constexpr Alignment kCentre = Alignment::Centre;

inline constexpr FontChoice kSans825{"MS Sans Serif", 8.25};
inline constexpr FontChoice kSans975{"MS Sans Serif", 9.75};
inline constexpr FontChoice kArial975{"Arial", 9.75};
inline constexpr FontChoice kVerdana975{"Verdana", 9.75};
inline constexpr FontChoice kTimes1125{"Times New Roman", 11.25};
inline constexpr FontChoice kTahoma9{"Tahoma", 9};

inline constexpr Colour kPanel = Rgb(0x8080FF);
inline constexpr Colour kStrip = Rgb(0xC0C0FF);
inline constexpr Colour kResultText = Rgb(0xC00000);
inline constexpr Colour kBlack = Rgb(0x000000);
inline constexpr Colour kPaleGrey = Rgb(0xE0E0E0);

// clang-format off
// Each row: name, kind, left, top, width, height (twips in the container),
// text, background, text colour, font, alignment, tab index.

// The controls placed directly on the window: the web-address strip, the
// three panels, two buttons and the two picture buttons.
inline constexpr std::array kWindowControls{
    ControlRow{"lblWeb",      Label,         0,    720,  4935, 255,  kProgrammerHost, Rgb(0x000080), Rgb(0xC0C0FF), kTahoma9,    kRight,  2},
    ControlRow{"picInput",    Panel,         120,  1080, 4695, 1413, "",              kPanel,        kStyleDefault, kWindowFont, kLeft,   3},
    ControlRow{"picResult",   Panel,         120,  2544, 4695, 2445, "",              kPanel,        kStyleDefault, kWindowFont, kLeft,   8},
    ControlRow{"Picture1",    Panel,         120,  5040, 4695, 1815, "",              kPanel,        kStyleDefault, kWindowFont, kLeft,   23},
    ControlRow{"cmdReset",    Button,        2880, 6840, 855,  375,  "Reset",         kStyleDefault, kStyleDefault, kSans825,    kCentre, 38},
    ControlRow{"cmdOut",      Button,        3840, 6840, 975,  375,  "Out !",         kStyleDefault, kStyleDefault, kSans825,    kCentre, 18},
    ControlRow{"cmdTalvane",  PictureButton, 3000, 7320, 495,  495,  "",              kTitleBarText, kStyleDefault, kWindowFont, kCentre, 0},
    ControlRow{"cmdMorvessa", PictureButton, 3600, 7320, 1200, 495,  "",              kTitleBarText, kStyleDefault, kWindowFont, kCentre, 1},
};

// picInput: the two mark boxes with their captions, "Your Grade" and "Clear".
inline constexpr std::array kInputControls{
    ControlRow{"lblNum1",  Label,           120,  120, 1335, 255, "Your Mark :",   kTransparent,  Rgb(0xFFFFFF), kSans975,  kRight,  4},
    ControlRow{"txtNum1",  TextBox,         1440, 120, 3015, 300, "",              kStyleDefault, Rgb(0x000080), kArial975, kRight,  6},
    ControlRow{"lblNum2",  Label,           120,  480, 1335, 255, "Full Mark :",   kTransparent,  Rgb(0xFFFFFF), kSans975,  kRight,  5},
    ControlRow{"txtNum2",  TextBox,         1440, 480, 3015, 285, "",              kStyleDefault, Rgb(0x000080), kArial975, kRight,  7},
    ControlRow{"cmdGrade", GraphicalButton, 2040, 840, 1455, 375, "Your Grade",    Rgb(0xC0C0C0), kStyleDefault, kSans825,  kCentre, 9},
    ControlRow{"cmdClear", Button,          3600, 840, 855,  375, "Clear",         kStyleDefault, kStyleDefault, kSans825,  kCentre, 17},
};

// picResult: the heading, then five rows of a caption and its result label,
// and below them the status, empty but after a request that gives no grade.
// The captions stand right-aligned, so that their colons line up at the
// captions' right edge whatever the font: no run of spaces lines them up.
inline constexpr std::array kResultControls{
    ControlRow{"lblGradeDetails",  Label, 120,  120,  4335, 255, "Your Grading Details", Rgb(0x0000C0), kPaleGrey,     kSans975,    kLeft,   10},
    ControlRow{"lblYourGrd",       Label, 120,  480,  2175, 255, "Your Grade :",         kStrip,        kBlack,        kVerdana975, kRight,  14},
    ControlRow{"lblYourGrdRes",    Label, 2280, 480,  2175, 255, "",                     kStrip,        kResultText,   kTimes1125,  kCentre, 11},
    ControlRow{"lblCGPA",          Label, 120,  840,  2175, 255, "CGPA :",               kStrip,        kStyleDefault, kVerdana975, kRight,  19},
    ControlRow{"lblCGPARes",       Label, 2280, 840,  2175, 255, "",                     kStrip,        kResultText,   kTimes1125,  kCentre, 20},
    ControlRow{"lblMrkPercent",    Label, 120,  1200, 2175, 255, "Mark In Percent :",    kStrip,        kBlack,        kVerdana975, kRight,  15},
    ControlRow{"lblMrkPercentRes", Label, 2280, 1200, 2175, 255, "",                     kStrip,        kResultText,   kTimes1125,  kCentre, 12},
    ControlRow{"lblClass",         Label, 120,  1560, 2175, 255, "Class :",              kStrip,        kStyleDefault, kVerdana975, kRight,  21},
    ControlRow{"lblClassRes",      Label, 2280, 1560, 2175, 255, "",                     kStrip,        kResultText,   kTimes1125,  kCentre, 22},
    ControlRow{"lblGrdCom",        Label, 120,  1920, 2175, 255, "Grading Comment :",    kStrip,        kBlack,        kVerdana975, kRight,  16},
    ControlRow{"lblGrdComRes",     Label, 2280, 1920, 2175, 255, "",                     kStrip,        kResultText,   kTimes1125,  kCentre, 13},
    ControlRow{"lblStatus",        Label, 120,  2190, 4335, 240, "",                     kTransparent,  kBlack,        kSans975,    kLeft,   39},
};

// Picture1, the panel of grade thresholds: Label3 is its heading, Label1 the
// letters A+ to C- above the first row of boxes, Label2 the letters D+ and D
// under the two boxes of the second row. The boxes start empty: the window
// fills them from the grade scale.
inline constexpr std::array kThresholdControls{
    ControlRow{"Label3",    Label,   120,  120,  4455, 255, "Lowest Mark of The Grade",                                 kHighlight,    kPaleGrey,        kSans975,    kRight, 37},
    ControlRow{"Label1",    Label,   120,  480,  4455, 255, "  A+    A     A-      B+    B     B-      C+    C     C-", kPanel,        kHighlightedText, kSans975,    kLeft,  26},
    ControlRow{"txtAplus",  TextBox, 120,  720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  24},
    ControlRow{"txtA",      TextBox, 600,  720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  25},
    ControlRow{"txtAminus", TextBox, 1080, 720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  27},
    ControlRow{"txtBplus",  TextBox, 1680, 720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  28},
    ControlRow{"txtB",      TextBox, 2160, 720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  29},
    ControlRow{"txtBminus", TextBox, 2640, 720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  30},
    ControlRow{"txtCplus",  TextBox, 3240, 720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  31},
    ControlRow{"txtC",      TextBox, 3720, 720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  32},
    ControlRow{"txtCminus", TextBox, 4200, 720,  375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  33},
    ControlRow{"txtDplus",  TextBox, 600,  1080, 375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  34},
    ControlRow{"txtD",      TextBox, 1080, 1080, 375,  285, "",                                                         kStyleDefault, kStyleDefault,    kWindowFont, kLeft,  35},
    ControlRow{"Label2",    Label,   600,  1440, 855,  255, " D+    D",                                                 kPanel,        kHighlightedText, kSans975,    kLeft,  36},
};

inline constexpr std::array kPanelTables{
    PanelContents{"picInput", kInputControls},
    PanelContents{"picResult", kResultControls},
    PanelContents{"Picture1", kThresholdControls},
};

// What assistive tools say for controls whose caption stands elsewhere, that
// hold a result, or whose caption does not say what they do. The grade
// letters are spelt as SpokenText (window_texts.h) hands them to a screen
// reader: "A-plus", not "A+"; and each stands before a comma or at the end,
// as espeak-ng reads "A" before another word ("of A text") as "a".
inline constexpr std::array kAccessibleTexts{
    AccessibleText{"cmdTalvane",       "Studio information",     nullptr},
    AccessibleText{"cmdMorvessa",      "Programmer information", nullptr},
    AccessibleText{"cmdOut",           nullptr,                  "Ends the program"},
    AccessibleText{"cmdClear",         nullptr,                  "Empties the marks and the results"},
    AccessibleText{"cmdReset",         nullptr,                  "Puts the usual lowest marks back"},
    AccessibleText{"txtNum1",          "Your Mark",              nullptr},
    AccessibleText{"txtNum2",          "Full Mark",              nullptr},
    AccessibleText{"txtAplus",         "Grade A-plus, lowest mark",  nullptr},
    AccessibleText{"txtA",             "Grade A, lowest mark",       nullptr},
    AccessibleText{"txtAminus",        "Grade A-minus, lowest mark", nullptr},
    AccessibleText{"txtBplus",         "Grade B-plus, lowest mark",  nullptr},
    AccessibleText{"txtB",             "Grade B, lowest mark",       nullptr},
    AccessibleText{"txtBminus",        "Grade B-minus, lowest mark", nullptr},
    AccessibleText{"txtCplus",         "Grade C-plus, lowest mark",  nullptr},
    AccessibleText{"txtC",             "Grade C, lowest mark",       nullptr},
    AccessibleText{"txtCminus",        "Grade C-minus, lowest mark", nullptr},
    AccessibleText{"txtDplus",         "Grade D-plus, lowest mark",  nullptr},
    AccessibleText{"txtD",             "Grade D, lowest mark",       nullptr},
    AccessibleText{"Label1",           "A-plus, A, A-minus, B-plus, B, B-minus, C-plus, C, C-minus", nullptr},
    AccessibleText{"Label2",           "D-plus, D",                    nullptr},
    AccessibleText{"lblMrkPercentRes", nullptr,                  "Mark in percent"},
    AccessibleText{"lblYourGrdRes",    nullptr,                  "Grade"},
    AccessibleText{"lblCGPARes",       nullptr,                  "CGPA"},
    AccessibleText{"lblClassRes",      nullptr,                  "Class"},
    AccessibleText{"lblGrdComRes",     nullptr,                  "Grading comment"},
};

inline constexpr std::array kButtonPictures{
    ButtonPictures{"cmdTalvane",  "studio-logo", "studio-logo-pressed"},
    ButtonPictures{"cmdMorvessa", "firm-logo",   "firm-logo-pressed"},
};
// clang-format on

// The way to grading a whole class list, beside the design's controls: a
// button in the window's free space left of "Reset", so that none of them
// moves, which Tab reaches right after "Out !" (kClassListFocusAfter), so
// that their order stays as it is. Its tab index follows the design's.
// clang-format off
inline constexpr ControlRow kClassListButton{"cmdClassList", Button, 120, 6840, 1455, 375, "Class list…", kStyleDefault, kStyleDefault, kSans825, kCentre, 40};
// clang-format on
inline constexpr char kClassListFocusAfter[] = "cmdOut";
inline constexpr AccessibleText kClassListText{"cmdClassList", nullptr,
                                               "Grades a whole class list from a spreadsheet"};

}  // namespace layout

constexpr std::span<const ControlRow> WindowControls() {
    return layout::kWindowControls;
}
constexpr std::span<const PanelContents> PanelTables() {
    return layout::kPanelTables;
}
constexpr std::span<const ButtonPictures> ButtonPictureTable() {
    return layout::kButtonPictures;
}
constexpr std::span<const AccessibleText> AccessibleTexts() {
    return layout::kAccessibleTexts;
}

// The row of the control of that name; null where the layout has none.
constexpr const ControlRow* FindRow(std::string_view name) {
    for (const ControlRow& row : WindowControls())
        if (name == row.name) return &row;
    for (const PanelContents& panel : PanelTables())
        for (const ControlRow& row : panel.controls)
            if (name == row.name) return &row;
    return nullptr;
}

// The kind of the control of that name, where the layout has one. For
// checks while compiling: it compares no pointers, which a compiler that
// instruments them cannot do in a constant.
constexpr std::optional<ControlKind> KindOf(std::string_view name) {
    for (const ControlRow& row : WindowControls())
        if (name == row.name) return row.kind;
    for (const PanelContents& panel : PanelTables())
        for (const ControlRow& row : panel.controls)
            if (name == row.name) return row.kind;
    return std::nullopt;
}

// The colour a container shows behind the controls it holds: the window's,
// or the panel's.
constexpr RgbColour ContainerBackground(std::string_view container) {
    for (const ControlRow& row : WindowControls())
        if (container == row.name && row.kind == ControlKind::Panel) return row.background.rgb;
    return kWindowBackground;
}

}  // namespace kestavo
