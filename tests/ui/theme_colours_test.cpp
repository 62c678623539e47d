// The window's colours under light and dark desktop themes: where a fixed
// colour of the tables meets a theme's colour, the pair stays readable.
#include "qt/control_colours.h"
#include "qt/graphical_button.h"
#include "tests/ui/window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <span>

using kestavo::GraphicalButton;
using kestavo::MainWindow;
using kestavo::testing::Find;
using kestavo::testing::ShowWindow;

namespace {

// The QColor overload lets the checks below pass palette and pixel colours directly; ToRgb brings
// both to the form the kestavo formula takes.
double ContrastRatio(const QColor& a, const QColor& b) {
    return kestavo::ContrastRatio(kestavo::ToRgb(a), kestavo::ToRgb(b));
}

// A control's text colour and the background it stands on, as painted.
struct Pair {
    // The defaulted comparison needs both colours equal exactly, not merely close, which is what
    // the fixed controls are held to.
    QColor text, background;
    bool operator==(const Pair&) const = default;
};

// Reads the pair from the roles each kind of control paints with. The order of the casts matters:
// a graphical button is also found as a QPushButton, so it is asked for first and answers with
// faceColour() instead of its Button role.
Pair PairOf(const QWidget& window, const char* name) {
    QWidget* widget = Find(window, name);
    const QPalette& palette = widget->palette();
    if (qobject_cast<QLineEdit*>(widget))
        return {palette.color(QPalette::Text), palette.color(QPalette::Base)};
    if (auto* graphical = qobject_cast<GraphicalButton*>(widget))
        return {palette.color(QPalette::ButtonText), graphical->faceColour()};
    if (qobject_cast<QPushButton*>(widget))
        return {palette.color(QPalette::ButtonText), palette.color(QPalette::Button)};
    // A label that does not fill its own background shows what lies behind it, so the parent's
    // Window colour counts. The widget must therefore have a parent.
    const QColor background = widget->autoFillBackground()
                                  ? palette.color(QPalette::Window)
                                  : widget->parentWidget()->palette().color(QPalette::Window);
    return {palette.color(QPalette::WindowText), background};
}

// Controls whose text or background is fixed by the tables, the other the theme's.
const char* const kMixed[] = {"txtNum1",  "txtNum2", "cmdGrade", "lblCGPA",
                              "lblClass", "Label3",  "Label1",   "Label2"};
// Both colours fixed.
const char* const kFixed[] = {"lblWeb",           "lblNum1",       "lblNum2",    "lblGradeDetails",
                              "lblYourGrd",       "lblYourGrdRes", "lblCGPARes", "lblMrkPercent",
                              "lblMrkPercentRes", "lblClassRes",   "lblGrdCom",  "lblGrdComRes",
                              "lblStatus"};
// Both the theme's.
const char* const kThemed[] = {"cmdReset",  "cmdOut",    "cmdClear", "txtAplus",  "txtA",
                               "txtAminus", "txtBplus",  "txtB",     "txtBminus", "txtCplus",
                               "txtC",      "txtCminus", "txtDplus", "txtD"};

// One text colour serves WindowText, Text and ButtonText. The six arguments share one type, so a
// swapped pair compiles silently. QColor::fromRgb ignores alpha, so plain 0xRRGGBB values come out
// opaque.
QPalette Palette(QRgb window, QRgb text, QRgb base, QRgb button, QRgb highlight,
                 QRgb highlightedText) {
    QPalette palette;
    // Both groups get the same colours, so a pair does not depend on whether the test window is
    // the active one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor::fromRgb(window));
        palette.setColor(group, QPalette::WindowText, QColor::fromRgb(text));
        palette.setColor(group, QPalette::Base, QColor::fromRgb(base));
        palette.setColor(group, QPalette::Text, QColor::fromRgb(text));
        palette.setColor(group, QPalette::Button, QColor::fromRgb(button));
        palette.setColor(group, QPalette::ButtonText, QColor::fromRgb(text));
        palette.setColor(group, QPalette::Highlight, QColor::fromRgb(highlight));
        palette.setColor(group, QPalette::HighlightedText, QColor::fromRgb(highlightedText));
    }
    return palette;
}

}  // namespace

class ThemeColoursTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once, before any test sets a palette, so the default is still in force. The themed
    // controls are not recorded, since checkPairs works out their colours from the theme itself.
    void initTestCase() {
        light_ = QApplication::palette();
        auto window = ShowWindow();
        for (const char* name : kMixed) drawn_[name] = PairOf(*window, name);
        for (const char* name : kFixed) drawn_[name] = PairOf(*window, name);
    }
    // Runs after every test and data row, also when a check has returned early, so no theme
    // reaches the next one.
    void cleanup() { QApplication::setPalette(light_); }

    void pairs_data();
    void pairs();
    void aThemeSwitchedWhileRunning();
    void focusRingShowsOnAWhiteFace();
    void highContrastRaisesEveryPair_data();
    void highContrastRaisesEveryPair();

  private:
    void checkPairs(const QWidget& window, const QPalette& theme);

    QPalette light_;
    std::map<std::string, Pair> drawn_;  // under Qt's light default palette
};

void ThemeColoursTest::pairs_data() {
    QTest::addColumn<QPalette>("theme");
    // Under this row the mixed pairs are measured against the very palette they were recorded
    // with.
    QTest::newRow("light default") << QPalette(light_);
    // Fusion's dark roles, as dark Qt themes give them.
    QTest::newRow("Fusion dark") << Palette(0x353535, 0xFFFFFF, 0x2A2A2A, 0x353535, 0x2A82DA,
                                            0xFFFFFF);
    // The dark boxes of an Adwaita-dark style.
    QTest::newRow("Adwaita dark") << Palette(0x242424, 0xFFFFFF, 0x3D3D3D, 0x454545, 0x15539E,
                                             0xFFFFFF);
    // A pale highlight, with dark text on it.
    QTest::newRow("pale highlight")
        << Palette(0x202020, 0xF0F0F0, 0x101010, 0x303030, 0xD8D8D8, 0x000000);
}

// A failed check returns from this helper only; the failure is recorded, but the calling test goes
// on.
void ThemeColoursTest::checkPairs(const QWidget& window, const QPalette& theme) {
    for (const char* name : kMixed) {
        const Pair seen = PairOf(window, name);
        // A pair must reach kReadableContrast, or just its own recorded ratio where that was
        // lower, so a theme is not asked to improve on the light design. The 1e-9 leaves room for
        // rounding when a ratio lands on the limit.
        const double needed = std::min(kestavo::kReadableContrast,
                                       ContrastRatio(drawn_[name].text, drawn_[name].background)) -
                              1e-9;
        QVERIFY2(
            ContrastRatio(seen.text, seen.background) >= needed,
            qPrintable(QStringLiteral("%1: %2 on %3")
                           .arg(QLatin1String(name), seen.text.name(), seen.background.name())));
    }
    for (const char* name : kFixed) QVERIFY2(PairOf(window, name) == drawn_[name], name);
    for (const char* name : kThemed) {
        // The themed controls are edit boxes and buttons; the kind decides which two roles of the
        // theme must come through unchanged.
        const bool box = qobject_cast<QLineEdit*>(Find(window, name)) != nullptr;
        const Pair expected =
            box ? Pair{theme.color(QPalette::Text), theme.color(QPalette::Base)}
                : Pair{theme.color(QPalette::ButtonText), theme.color(QPalette::Button)};
        const Pair seen = PairOf(window, name);
        QVERIFY2(seen == expected,
                 qPrintable(QStringLiteral("%1: %2 on %3, expected %4 on %5")
                                .arg(QLatin1String(name), seen.text.name(), seen.background.name(),
                                     expected.text.name(), expected.background.name())));
    }
}

// The theme is set before the window exists, so this covers colours chosen at construction;
// aThemeSwitchedWhileRunning covers a later change.
void ThemeColoursTest::pairs() {
    QFETCH(QPalette, theme);
    QApplication::setPalette(theme);
    auto window = ShowWindow();
    checkPairs(*window, theme);
    // What shows is the palette's: the mark box is filled with its colour.
    QWidget* box = Find(*window, "txtNum1");
    // The image is in device pixels, so the centre is scaled: at ratio 2 a 40 by 20 box is read at
    // (40, 20). The mark box starts empty, so no glyph covers that point.
    const QImage grabbed = box->grab().toImage();
    QCOMPARE(grabbed.pixelColor(QPoint(box->width() / 2, box->height() / 2) *
                                grabbed.devicePixelRatio()),
             PairOf(*window, "txtNum1").background);
}

void ThemeColoursTest::aThemeSwitchedWhileRunning() {
    auto window = ShowWindow();
    const QPalette dark = Palette(0x242424, 0xFFFFFF, 0x3D3D3D, 0x454545, 0x15539E, 0xFFFFFF);
    // The window hears of it from the event loop, as a running program does.
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    checkPairs(*window, dark);
    QApplication::setPalette(light_);
    QCoreApplication::processEvents();
    // Back under the light palette the colours must equal the recorded ones, not just be readable,
    // so an adjustment made for the dark theme may not linger.
    for (const char* name : kMixed) QVERIFY2(PairOf(*window, name) == drawn_[name], name);
}

// A theme whose title-bar text (the picture buttons' face) and button text
// are both white: the focus ring shows all the same, along the edge.
void ThemeColoursTest::focusRingShowsOnAWhiteFace() {
    QApplication::setPalette(Palette(0x353535, 0xFFFFFF, 0x2A2A2A, 0x353535, 0x2A82DA, 0xFFFFFF));
    auto window = ShowWindow();
    auto* button = Find<GraphicalButton>(*window, "cmdMorvessa");
    button->setFocus();
    const QImage focused = button->grab().toImage();
    const qreal ratio = focused.devicePixelRatio();
    for (int y = 0; y < kestavo::kFocusBandPixels; ++y)
        for (int x = 0; x < button->width(); ++x)
            QVERIFY2(ContrastRatio(focused.pixelColor((QPointF(x, y) * ratio).toPoint()),
                                   button->faceColour()) >= 3,
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
}

// A high-contrast scheme asks for more contrast: every text stands at
// 4.5:1 or more on its background, the tables' fixed pairs too, which a
// usual theme leaves as they are.
void ThemeColoursTest::highContrastRaisesEveryPair_data() {
    QTest::addColumn<QPalette>("theme");
    QTest::newRow("white on black")
        << Palette(0x000000, 0xFFFFFF, 0x000000, 0x000000, 0x1AEBFF, 0x000000);
    QTest::newRow("black on white")
        << Palette(0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x37006E, 0xFFFFFF);
}

void ThemeColoursTest::highContrastRaisesEveryPair() {
    QFETCH(QPalette, theme);
    QApplication::setPalette(theme);
    auto window = ShowWindow();
    int raised = 0;
    for (const auto& names :
         {std::span<const char* const>(kMixed), std::span<const char* const>(kFixed),
          std::span<const char* const>(kThemed)})
        for (const char* name : names) {
            const Pair seen = PairOf(*window, name);
            QVERIFY2(ContrastRatio(seen.text, seen.background) >= kestavo::kReadableContrast,
                     qPrintable(
                         QStringLiteral("%1: %2 on %3")
                             .arg(QLatin1String(name), seen.text.name(), seen.background.name())));
            raised += drawn_.contains(name) && !(seen == drawn_[name]);
        }
    // The white captions on the panels, the results' red, the heading.
    QVERIFY2(raised >= 8, qPrintable(QString::number(raised)));
    // The panels and strips keep the window's own colours.
    QCOMPARE(PairOf(*window, "lblYourGrdRes").background, QColor("#C0C0FF"));
    QCOMPARE(Find(*window, "picInput")->palette().color(QPalette::Window), QColor("#8080FF"));
}

KESTAVO_WINDOW_TEST_MAIN(ThemeColoursTest)
#include "theme_colours_test.moc"
