/*
 * Holds the main window's design as constant tables: where each control stands, its text, colours,
 * font, alignment and tab number, plus the pictures of the picture buttons and the texts for
 * assistive tools. One table lists what stands directly in the window, and three more list the
 * contents of its panels. Control names tie the tables together, so renaming a control means
 * changing it in each table that mentions it. The tab numbers run through all four control tables
 * as one sequence, 0 to 38, each used once. The functions at the end hand the tables out as
 * read-only spans.
 */
#include "ui/layout.h"

#include "ui/web_addresses.h"

#include <QtGlobal>

#include <array>

namespace kestavo {
namespace {

using K = ControlKind;
constexpr Qt::Alignment kLeft = Qt::AlignLeft;
constexpr Qt::Alignment kRight = Qt::AlignRight;
// Centres horizontally only and says nothing about the vertical place.
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;

// The digits in these names are the size without its decimal point: 825 is 8.25 and 1125 is 11.25.
// Each family named here has substitutes in RegisterFontSubstitutes(); a new family needs an entry
// there too if desktops may lack it.
constexpr FontSpec kSans825{"MS Sans Serif", 8.25};
constexpr FontSpec kSans975{"MS Sans Serif", 9.75};
constexpr FontSpec kArial975{"Arial", 9.75};
constexpr FontSpec kVerdana975{"Verdana", 9.75};
constexpr FontSpec kTimes1125{"Times New Roman", 11.25};
constexpr FontSpec kTahoma9{"Tahoma", 9};

// Background of the three panels and also of "Label1" and "Label2", which blend into their panel
// only as long as they share this value.
constexpr Colour kPanel = Rgb(0x8080FF);
// Background of the captions and values in the results panel. "lblWeb" has the same value written
// out as its foreground, so a change here does not reach it.
constexpr Colour kStrip = Rgb(0xC0C0FF);
// Sets the five result values apart from the captions beside them.
constexpr Colour kResultText = Rgb(0xC00000);
constexpr Colour kBlack = Rgb(0x000000);
constexpr Colour kPaleGrey = Rgb(0xE0E0E0);

// clang-format off
constexpr std::array kWindowControls{
//  name           kind               left   top  width height text                         background      foreground       font       align    tab
    ControlSpec{"lblWeb",      K::Label,          0,  720, 4935,  255, kProgrammerHost,            Rgb(0x000080), Rgb(0xC0C0FF), kTahoma9,    kRight,   2},
    ControlSpec{"picInput",    K::Panel,        120, 1080, 4695, 1413, "",                         kPanel,        kStyleDefault, kWindowFont, kLeft,    3},
    ControlSpec{"picResult",   K::Panel,        120, 2544, 4695, 2445, "",                         kPanel,        kStyleDefault, kWindowFont, kLeft,    8},
    ControlSpec{"Picture1",    K::Panel,        120, 5040, 4695, 1815, "",                         kPanel,        kStyleDefault, kWindowFont, kLeft,   23},
    ControlSpec{"cmdReset",    K::Button,      2880, 6840,  855,  375, QT_TR_NOOP("Reset"),        kStyleDefault, kStyleDefault, kSans825,    kCentre, 38},
    ControlSpec{"cmdOut",      K::Button,      3840, 6840,  975,  375, QT_TR_NOOP("Out !"),        kStyleDefault, kStyleDefault, kSans825,    kCentre, 18},
    ControlSpec{"cmdTalvane",  K::PictureButton, 3000, 7320, 495, 495, "",                         kTitleBarText, kStyleDefault, kWindowFont, kCentre,  0},
    ControlSpec{"cmdMorvessa", K::PictureButton, 3600, 7320, 1200, 495, "",                        kTitleBarText, kStyleDefault, kWindowFont, kCentre,  1},
};

// Contents of "picInput", placed from that panel's own corner. The right edges line up at 4455:
// 1440 + 3015 for the two boxes and 3600 + 855 for "cmdClear". The panel is 4695 wide, so keep the
// sum when moving or widening one of them.
constexpr std::array kInputControls{
    ControlSpec{"lblNum1",  K::Label,            120,  120, 1335,  255, QT_TR_NOOP("Your Mark :"),   kTransparent,  Rgb(0xFFFFFF), kSans975,  kLeft,    4},
    ControlSpec{"txtNum1",  K::TextBox,         1440,  120, 3015,  300, "",                          kStyleDefault, Rgb(0x000080), kArial975, kRight,   6},
    ControlSpec{"lblNum2",  K::Label,            120,  480, 1335,  255, QT_TR_NOOP("Full Mark   :"), kTransparent,  Rgb(0xFFFFFF), kSans975,  kLeft,    5},
    ControlSpec{"txtNum2",  K::TextBox,         1440,  480, 3015,  285, "",                          kStyleDefault, Rgb(0x000080), kArial975, kRight,   7},
    ControlSpec{"cmdGrade", K::GraphicalButton, 2040,  840, 1455,  375, QT_TR_NOOP("Your Grade"),    Rgb(0xC0C0C0), kStyleDefault, kSans825,  kCentre,  9},
    ControlSpec{"cmdClear", K::Button,          3600,  840,  855,  375, QT_TR_NOOP("Clear"),         kStyleDefault, kStyleDefault, kSans825,  kCentre, 17},
};

// Contents of "picResult": a heading, then five rows 360 apart, each with a caption at 120 and its
// value at 2280. The values start empty and are filled by name when the commands run. Their tab
// numbers do not follow the rows: from top to bottom they are 11, 20, 12, 22 and 13. The spaces
// before the colons are part of the source text that QT_TR_NOOP marks, so altering them also
// detaches existing translations.
constexpr std::array kResultControls{
    ControlSpec{"lblGradeDetails",  K::Label,  120,  120, 4335, 255, QT_TR_NOOP("Your Grading Details"),          Rgb(0x0000C0), kPaleGrey,     kSans975,    kLeft,   10},
    ControlSpec{"lblYourGrd",       K::Label,  120,  480, 2175, 255, QT_TR_NOOP("Your Grade             :"),      kStrip,        kBlack,        kVerdana975, kLeft,   14},
    ControlSpec{"lblYourGrdRes",    K::Label, 2280,  480, 2175, 255, "",                                          kStrip,        kResultText,   kTimes1125,  kCentre, 11},
    ControlSpec{"lblCGPA",          K::Label,  120,  840, 2175, 255, QT_TR_NOOP("CGPA                        :"), kStrip,        kStyleDefault, kVerdana975, kLeft,   19},
    ControlSpec{"lblCGPARes",       K::Label, 2280,  840, 2175, 255, "",                                          kStrip,        kResultText,   kTimes1125,  kCentre, 20},
    ControlSpec{"lblMrkPercent",    K::Label,  120, 1200, 2175, 255, QT_TR_NOOP("Mark In Percent     :"),         kStrip,        kBlack,        kVerdana975, kLeft,   15},
    ControlSpec{"lblMrkPercentRes", K::Label, 2280, 1200, 2175, 255, "",                                          kStrip,        kResultText,   kTimes1125,  kCentre, 12},
    ControlSpec{"lblClass",         K::Label,  120, 1560, 2175, 255, QT_TR_NOOP("Class                        :"), kStrip,       kStyleDefault, kVerdana975, kLeft,   21},
    ControlSpec{"lblClassRes",      K::Label, 2280, 1560, 2175, 255, "",                                          kStrip,        kResultText,   kTimes1125,  kCentre, 22},
    ControlSpec{"lblGrdCom",        K::Label,  120, 1920, 2175, 255, QT_TR_NOOP("Grading Comment :"),             kStrip,        kBlack,        kVerdana975, kLeft,   16},
    ControlSpec{"lblGrdComRes",     K::Label, 2280, 1920, 2175, 255, "",                                          kStrip,        kResultText,   kTimes1125,  kCentre, 13},
};

// Contents of "Picture1", the eleven threshold boxes. In the upper row the boxes of one letter are
// 480 apart and a new letter starts after 600: 120, 600, 1080, then 1680. "Label1" is one text
// whose spaces bring each grade over its box, so moving a box or changing the font means spacing
// the text anew. The boxes for D+ and D stand below those for A and A-, and "Label2" names them
// from underneath.
constexpr std::array kThresholdControls{
    ControlSpec{"Label3",    K::Label,    120,  120, 4455, 255, QT_TR_NOOP("Lowest Mark of The Grade"), kHighlight, kPaleGrey, kSans975, kRight, 37},
    ControlSpec{"Label1",    K::Label,    120,  480, 4455, 255, QT_TR_NOOP("  A+    A     A-      B+    B     B-      C+    C     C-"), kPanel, kHighlightedText, kSans975, kLeft, 26},
    ControlSpec{"txtAplus",  K::TextBox,  120,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 24},
    ControlSpec{"txtA",      K::TextBox,  600,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 25},
    ControlSpec{"txtAminus", K::TextBox, 1080,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 27},
    ControlSpec{"txtBplus",  K::TextBox, 1680,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 28},
    ControlSpec{"txtB",      K::TextBox, 2160,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 29},
    ControlSpec{"txtBminus", K::TextBox, 2640,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 30},
    ControlSpec{"txtCplus",  K::TextBox, 3240,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 31},
    ControlSpec{"txtC",      K::TextBox, 3720,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 32},
    ControlSpec{"txtCminus", K::TextBox, 4200,  720,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 33},
    ControlSpec{"txtDplus",  K::TextBox,  600, 1080,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 34},
    ControlSpec{"txtD",      K::TextBox, 1080, 1080,  375, 285, "", kStyleDefault, kStyleDefault, kWindowFont, kLeft, 35},
    ControlSpec{"Label2",    K::Label,    600, 1440,  855, 255, QT_TR_NOOP(" D+    D"), kPanel, kHighlightedText, kSans975, kLeft, 36},
};

// Ties each panel to its contents. The names must match the rows of kind Panel in kWindowControls,
// and a new panel needs a row there and an entry here.
constexpr std::array kPanelTables{
    PanelContents{"picInput", kInputControls},
    PanelContents{"picResult", kResultControls},
    PanelContents{"Picture1", kThresholdControls},
};

// What assistive tools say for controls whose caption stands elsewhere, or
// that hold a result.
constexpr std::array kAccessibleTexts{
    AccessibleText{"cmdTalvane", QT_TR_NOOP("Studio information"), nullptr},
    AccessibleText{"cmdMorvessa", QT_TR_NOOP("Programmer information"), nullptr},
    AccessibleText{"txtNum1", QT_TR_NOOP("Your Mark"), nullptr},
    AccessibleText{"txtNum2", QT_TR_NOOP("Full Mark"), nullptr},
    AccessibleText{"txtAplus", QT_TR_NOOP("Lowest mark of A+"), nullptr},
    AccessibleText{"txtA", QT_TR_NOOP("Lowest mark of A"), nullptr},
    AccessibleText{"txtAminus", QT_TR_NOOP("Lowest mark of A-"), nullptr},
    AccessibleText{"txtBplus", QT_TR_NOOP("Lowest mark of B+"), nullptr},
    AccessibleText{"txtB", QT_TR_NOOP("Lowest mark of B"), nullptr},
    AccessibleText{"txtBminus", QT_TR_NOOP("Lowest mark of B-"), nullptr},
    AccessibleText{"txtCplus", QT_TR_NOOP("Lowest mark of C+"), nullptr},
    AccessibleText{"txtC", QT_TR_NOOP("Lowest mark of C"), nullptr},
    AccessibleText{"txtCminus", QT_TR_NOOP("Lowest mark of C-"), nullptr},
    AccessibleText{"txtDplus", QT_TR_NOOP("Lowest mark of D+"), nullptr},
    AccessibleText{"txtD", QT_TR_NOOP("Lowest mark of D"), nullptr},
    AccessibleText{"lblMrkPercentRes", nullptr, QT_TR_NOOP("Mark in percent")},
    AccessibleText{"lblYourGrdRes", nullptr, QT_TR_NOOP("Grade")},
    AccessibleText{"lblCGPARes", nullptr, QT_TR_NOOP("CGPA")},
    AccessibleText{"lblClassRes", nullptr, QT_TR_NOOP("Class")},
    AccessibleText{"lblGrdComRes", nullptr, QT_TR_NOOP("Grading comment")},
};

// One entry for each control of kind PictureButton: its name, the normal picture and the pressed
// one. The paths have no ending, as LoadPicture() expects: for ":/pictures/firm-logo" on a screen
// with a ratio above 1 it tries "@2x.pixels" first and then ".pixels".
constexpr std::array kButtonPictures{
    PictureSpec{"cmdTalvane", ":/pictures/studio-logo", ":/pictures/studio-logo-pressed"},
    PictureSpec{"cmdMorvessa", ":/pictures/firm-logo", ":/pictures/firm-logo-pressed"},
};
// clang-format on

}  // namespace

// Only the controls that stand directly in the window, the panels among them. What is inside the
// panels comes from PanelTables(), so code that needs every control has to walk both. The span
// refers to a constant with static storage and stays valid while the program runs.
std::span<const ControlSpec> WindowControls() {
    return kWindowControls;
}
std::span<const PanelContents> PanelTables() {
    return kPanelTables;
}
std::span<const PictureSpec> ButtonPictures() {
    return kButtonPictures;
}
// Each entry fills just one of its two texts and leaves the other null, so test for null before
// use: "txtA" has only the first, "lblCGPARes" only the second. Controls that are not listed, such
// as "lblWeb", have no entry at all.
std::span<const AccessibleText> AccessibleTexts() {
    return kAccessibleTexts;
}

}  // namespace kestavo
