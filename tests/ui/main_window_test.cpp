/*
 * Shows a real main window before each test and compares what it holds and what it paints with the
 * design written out here as tables and constants. The data functions feed rows to the test of the
 * same name, and the row's tag is usually the object name by which the test finds its widget.
 * Layout, fonts, colours, focus order and accessible names are read from the widgets, while the
 * pixel tests grab a picture and convert logical positions to device pixels by the screen's ratio.
 * Fonts are compared as resolved, so the results depend on the desktop's font set-up.
 */
#include "qt/control_colours.h"
#include "qt/graphical_button.h"
#include "qt/text_box.h"
#include "tests/ui/window_fixture.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using kestavo::GraphicalButton;
using kestavo::MainWindow;
using kestavo::testing::Find;
using kestavo::testing::kDefaultMarks;
using kestavo::testing::kThresholdBoxes;
using kestavo::testing::Px;
using kestavo::testing::ShowWindow;

namespace {

// Lets colours read from pictures and palettes be measured directly; the focus ring test asks for
// at least 3 from it.
double ContrastRatio(const QColor& a, const QColor& b) {
    return kestavo::ContrastRatio(kestavo::ToRgb(a), kestavo::ToRgb(b));
}

// Spells out the runs of blanks in the letter captions, which are compared exactly, so that a run
// of five can't be mistaken for six in the source.
QString Spaces(int count) {
    return QString(count, u' ');
}

// Colours as the layout names them: "#RRGGBB", or a role of the style.
QColor Expected(const QString& colour, const QPalette& palette, QPalette::ColorRole usual) {
    // Roles are looked up in the palette handed in, so these expectations follow the desktop's
    // style, while the hexadecimal ones stay fixed.
    if (colour == u"highlight") return palette.color(QPalette::Highlight);
    if (colour == u"highlight text" || colour == u"title-bar text")
        return palette.color(QPalette::HighlightedText);
    // The caller says what "default" falls back to: ButtonText for a label's text, Text for a
    // box's, Window for a label's background.
    if (colour == u"default") return palette.color(usual);
    // A role name not handled above would arrive here and give an invalid QColor, so a new name in
    // the table needs its own line first.
    return QColor(colour);
}

}  // namespace

// Each test, and each data row of a test, gets a window of its own, so a test may move the focus
// or change a text without putting it back.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { window_ = ShowWindow(); }
    // Destroys the window before the next init. Left to the assignment in init, the new window
    // would be built while the old one still existed, and the two could compete for the focus.
    void cleanup() { window_.reset(); }

    void windowFrame();
    void controls_data();
    void controls();
    void startTexts();
    void focusStartsOnStudioButton();
    void tabVisitsTheTwentyStopsAndWraps();
    void shiftTabGoesBackAndWraps();
    void pixelProbes_data();
    void pixelProbes();
    void accessibleNames_data();
    void accessibleNames();
    void bannerLiesAtTheTopLeft();
    void pictureButtonsShowPressedPicture();
    void captionsFitTheirLabels_data();
    void captionsFitTheirLabels();
    void resultCaptionsLineUpTheirColons();
    void everyFocusStopShowsARing_data();
    void everyFocusStopShowsARing();

  private:
    // Sole owner of the window, and null between cleanup and the next init. Widgets found in it
    // are borrowed and must not be kept past the test.
    std::unique_ptr<MainWindow> window_;
};

// Checks the window itself, not its contents' layout. The size is in logical pixels, and equal
// minimum and maximum sizes are what make it fixed.
void MainWindowTest::windowFrame() {
    QCOMPARE(window_->objectName(), u"Kestavo");
    QCOMPARE(window_->windowTitle(), u"Grading - Kestavo 1.0");
    QCOMPARE(window_->size(), QSize(329, 525));
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    // The firm's logo, as the 64 x 64 icon and its double.
    const QIcon icon = window_->windowIcon();
    // The order counts too: the list must give 64 before 128.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{64, 64}, {128, 128}}));
    for (const char* size : {"64", "128"}) {
        const QImage source(QStringLiteral(KESTAVO_ASSETS_DIR "/icon-%1.png").arg(size));
        const int side = source.width();
        // Asking at ratio 1 gives the picture in its own pixels, whatever the screen. Both sides
        // are brought to one format because QImage's equality compares formats as well;
        // premultiplied, a fully transparent pixel has no colour left that could differ.
        QCOMPARE(icon.pixmap(QSize(side, side), 1)
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    QVERIFY(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    // QFontInfo describes the font actually found, the widget's font only what was asked for. The
    // size is compared as asked for, the weight as found.
    const QFontInfo font(window_->font());
    QCOMPARE(window_->font().pointSizeF(), 8.25);
    QVERIFY(!font.bold());
    // The design's 39 controls, the status label and the class-list button.
    QCOMPARE(window_->findChildren<QWidget*>().size(), qsizetype(41));
}

// One row for each widget: 9 on the window, 6 in picInput, 12 in picResult and 14 in Picture1,
// which makes the 41 that windowFrame counts. A widget added to the window needs a row here and a
// new count there.
void MainWindowTest::controls_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    // Position and size relative to the container, not to the window. At 96 dpi a pixel is 15
    // twips, so lblWeb's 4935 are 329 pixels, the window's whole width.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    // Not read for every kind: push buttons have neither colour compared, graphical buttons only
    // the background, text boxes only the foreground, and the panels only the background.
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    QTest::addColumn<QString>("family");  // as resolved on this desktop
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("alignment");

    // These are the families the design's fonts resolve to, not the ones it names; a desktop that
    // substitutes others fails the rows.
    const QString sans = QStringLiteral("Liberation Sans");  // MS Sans Serif and Arial
    const QString serif = QStringLiteral("Liberation Serif");
    const QString dejavu = QStringLiteral("DejaVu Sans");  // Tahoma and Verdana
    const int left = Qt::AlignLeft, right = Qt::AlignRight, centre = Qt::AlignHCenter;
    // The name becomes the row's tag, and controls looks the widget up by it, so it must be the
    // exact object name. The text is a QString, unlike the other strings, because a caption may
    // hold characters outside Latin-1.
    const auto row = [](const char* name, const char* kind, const char* container, QRect twips,
                        const QString& text, const char* background, const char* foreground,
                        const QString& family, double points, bool bold, int alignment) {
        QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(container) << twips
                            << text << QString::fromLatin1(background)
                            << QString::fromLatin1(foreground) << family << points << bold
                            << alignment;
    };
    // Stands for no text. The panels also pass an empty family, which makes controls skip their
    // font, so their 0 points are never compared.
    const QString none;
    // Directly on the window.
    row("lblWeb", "QLabel", "Kestavo", {0, 720, 4935, 255}, "www.morvessa.example", "#000080",
        "#C0C0FF", dejavu, 9, true, right);
    row("picInput", "QWidget", "Kestavo", {120, 1080, 4695, 1413}, none, "#8080FF", "", "", 0,
        false, 0);
    row("picResult", "QWidget", "Kestavo", {120, 2544, 4695, 2445}, none, "#8080FF", "", "", 0,
        false, 0);
    row("Picture1", "QWidget", "Kestavo", {120, 5040, 4695, 1815}, none, "#8080FF", "", "", 0,
        false, 0);
    row("cmdReset", "kestavo::PushButton", "Kestavo", {2880, 6840, 855, 375}, "Reset", "", "", sans,
        8.25, true, 0);
    row("cmdOut", "kestavo::PushButton", "Kestavo", {3840, 6840, 975, 375}, "Out !", "", "", sans,
        8.25, true, 0);
    row("cmdClassList", "kestavo::PushButton", "Kestavo", {120, 6840, 1455, 375},
        QStringLiteral("Class list…"), "", "", sans, 8.25, true, 0);
    row("cmdTalvane", "kestavo::GraphicalButton", "Kestavo", {3000, 7320, 495, 495}, none,
        "title-bar text", "", sans, 8.25, false, 0);
    row("cmdMorvessa", "kestavo::GraphicalButton", "Kestavo", {3600, 7320, 1200, 495}, none,
        "title-bar text", "", sans, 8.25, false, 0);
    // picInput.
    row("lblNum1", "QLabel", "picInput", {120, 120, 1335, 255}, "Your Mark :", "transparent",
        "#FFFFFF", sans, 9.75, true, right);
    row("txtNum1", "kestavo::TextBox", "picInput", {1440, 120, 3015, 300}, none, "default",
        "#000080", sans, 9.75, true, right);
    row("lblNum2", "QLabel", "picInput", {120, 480, 1335, 255}, "Full Mark :", "transparent",
        "#FFFFFF", sans, 9.75, true, right);
    row("txtNum2", "kestavo::TextBox", "picInput", {1440, 480, 3015, 285}, none, "default",
        "#000080", sans, 9.75, true, right);
    row("cmdGrade", "kestavo::GraphicalButton", "picInput", {2040, 840, 1455, 375}, "Your Grade",
        "#C0C0C0", "", sans, 8.25, true, 0);
    row("cmdClear", "kestavo::PushButton", "picInput", {3600, 840, 855, 375}, "Clear", "", "", sans,
        8.25, true, 0);
    // picResult.
    row("lblGradeDetails", "QLabel", "picResult", {120, 120, 4335, 255}, "Your Grading Details",
        "#0000C0", "#E0E0E0", sans, 9.75, true, left);
    row("lblYourGrd", "QLabel", "picResult", {120, 480, 2175, 255}, "Your Grade :", "#C0C0FF",
        "#000000", dejavu, 9.75, true, right);
    row("lblYourGrdRes", "QLabel", "picResult", {2280, 480, 2175, 255}, none, "#C0C0FF", "#C00000",
        serif, 11.25, true, centre);
    row("lblCGPA", "QLabel", "picResult", {120, 840, 2175, 255}, "CGPA :", "#C0C0FF", "default",
        dejavu, 9.75, true, right);
    row("lblCGPARes", "QLabel", "picResult", {2280, 840, 2175, 255}, none, "#C0C0FF", "#C00000",
        serif, 11.25, true, centre);
    row("lblMrkPercent", "QLabel", "picResult", {120, 1200, 2175, 255},
        "Mark In Percent :", "#C0C0FF", "#000000", dejavu, 9.75, true, right);
    row("lblMrkPercentRes", "QLabel", "picResult", {2280, 1200, 2175, 255}, none, "#C0C0FF",
        "#C00000", serif, 11.25, true, centre);
    row("lblClass", "QLabel", "picResult", {120, 1560, 2175, 255}, "Class :", "#C0C0FF", "default",
        dejavu, 9.75, true, right);
    row("lblClassRes", "QLabel", "picResult", {2280, 1560, 2175, 255}, none, "#C0C0FF", "#C00000",
        serif, 11.25, true, centre);
    row("lblGrdCom", "QLabel", "picResult", {120, 1920, 2175, 255}, "Grading Comment :", "#C0C0FF",
        "#000000", dejavu, 9.75, true, right);
    row("lblGrdComRes", "QLabel", "picResult", {2280, 1920, 2175, 255}, none, "#C0C0FF", "#C00000",
        serif, 11.25, true, centre);
    // Sits in the space under the last result row: that row ends at 1920 + 255 = 2175 twips, this
    // label runs from 2190 to 2430, and the panel is 2445 high.
    row("lblStatus", "QLabel", "picResult", {120, 2190, 4335, 240}, none, "transparent", "#000000",
        sans, 9.75, true, left);
    // Picture1.
    const QString letters = Spaces(2) + "A+" + Spaces(4) + "A" + Spaces(5) + "A-" + Spaces(6) +
                            "B+" + Spaces(4) + "B" + Spaces(5) + "B-" + Spaces(6) + "C+" +
                            Spaces(4) + "C" + Spaces(5) + "C-";
    row("Label3", "QLabel", "Picture1", {120, 120, 4455, 255}, "Lowest Mark of The Grade",
        "highlight", "#E0E0E0", sans, 9.75, true, right);
    row("Label1", "QLabel", "Picture1", {120, 480, 4455, 255}, letters, "#8080FF", "highlight text",
        sans, 9.75, true, left);
    // Three groups of three, for A, B and C. Within a group the boxes are 480 twips apart and 375
    // wide, leaving 105 between them; from one group to the next the step is 600, leaving 225. The
    // order must match the first nine of kThresholdBoxes.
    const int boxLefts[] = {120, 600, 1080, 1680, 2160, 2640, 3240, 3720, 4200};
    for (int i = 0; i < 9; ++i)
        row(kThresholdBoxes[i], "kestavo::TextBox", "Picture1", {boxLefts[i], 720, 375, 285},
            kDefaultMarks[i], "default", "default", sans, 8.25, false, left);
    row("txtDplus", "kestavo::TextBox", "Picture1", {600, 1080, 375, 285}, "63", "default",
        "default", sans, 8.25, false, left);
    row("txtD", "kestavo::TextBox", "Picture1", {1080, 1080, 375, 285}, "60", "default", "default",
        sans, 8.25, false, left);
    row("Label2", "QLabel", "Picture1", {600, 1440, 855, 255}, Spaces(1) + "D+" + Spaces(4) + "D",
        "#8080FF", "highlight text", sans, 9.75, true, left);
}

// Checks what all widgets share, then branches on the kind, then checks the font. The casts only
// choose the branch, as they accept derived classes too; the exact class is settled by the class
// name.
void MainWindowTest::controls() {
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(QString, background);
    QFETCH(QString, foreground);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(int, alignment);

    QWidget* widget = Find(*window_, QTest::currentDataTag());
    QVERIFY2(widget != nullptr, QTest::currentDataTag());
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    QCOMPARE(widget->parentWidget()->objectName(), container);
    // Geometry is relative to the parent, as the table is. Each of the four numbers is converted
    // by itself, so an edge is a rounded position plus a rounded size, not a rounded sum.
    QCOMPARE(widget->geometry(),
             QRect(Px(twips.x()), Px(twips.y()), Px(twips.width()), Px(twips.height())));
    QVERIFY(widget->isVisible());
    QVERIFY(widget->isEnabled());

    const QPalette& style = window_->palette();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->wordWrap());
        // The mask drops the vertical flags, which the table doesn't give.
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        // A label that doesn't fill its background lets the panel's colour through, which is what
        // "transparent" stands for; its palette colour is then never painted and isn't compared.
        QCOMPARE(label->autoFillBackground(), background != u"transparent");
        if (background != u"transparent")
            QCOMPARE(label->palette().color(QPalette::Window),
                     Expected(background, style, QPalette::Window));
        QCOMPARE(label->palette().color(QPalette::WindowText),
                 Expected(foreground, style, QPalette::ButtonText));
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(box->text(), text);
        QCOMPARE(int(box->alignment() & Qt::AlignHorizontal_Mask), alignment);
        QCOMPARE(box->maxLength(), kestavo::kTextBoxCapacity);
        QCOMPARE(box->echoMode(), QLineEdit::Normal);
        QVERIFY(!box->isReadOnly());
        QCOMPARE(box->palette().color(QPalette::Text), Expected(foreground, style, QPalette::Text));
        QCOMPARE(box->palette().color(QPalette::Base), style.color(QPalette::Base));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // The QByteArray makes this a comparison of the names' letters; two plain char pointers
        // would be compared by address.
        QCOMPARE(button->text(), text);
        // "Your Grade" is the default button, which Enter in a box presses.
        QCOMPARE(button->isDefault(), QTest::currentDataTag() == QByteArray("cmdGrade"));
        // A focused button with autoDefault on would take Enter over from the default button.
        QVERIFY(!button->autoDefault());
        if (auto* picture = qobject_cast<GraphicalButton*>(widget))
            QCOMPARE(picture->faceColour(), Expected(background, style, QPalette::Button));
    } else {
        // The panels: they must fill themselves, since a plain child widget otherwise shows its
        // parent's colour, and must stay out of the Tab order.
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
        QVERIFY(widget->autoFillBackground());
        QCOMPARE(widget->palette().color(QPalette::Window), QColor(background));
    }

    if (!family.isEmpty()) {
        const QFontInfo resolved(widget->font());
        // The widget's own font would answer with the family asked for, even where another one is
        // drawn.
        QCOMPARE(resolved.family(), family);
        QCOMPARE(widget->font().pointSizeF(), points);
        QCOMPARE(resolved.bold(), bold);
        QCOMPARE(resolved.italic(), false);
        QCOMPARE(widget->font().underline(), false);
        QCOMPARE(widget->font().strikeOut(), false);
    }
}

// Covers all eleven threshold boxes, D-plus and D included, and that no mark or result is there
// before the user grades anything.
void MainWindowTest::startTexts() {
    for (int i = 0; i < 11; ++i)
        QCOMPARE(Find<QLineEdit>(*window_, kThresholdBoxes[i])->text(), kDefaultMarks[i]);
    for (const char* name : {"txtNum1", "txtNum2"})
        QVERIFY(Find<QLineEdit>(*window_, name)->text().isEmpty());
    for (const char* name : kestavo::testing::kResultLabels)
        QVERIFY(Find<QLabel>(*window_, name)->text().isEmpty());
}

namespace {
// The design's 19 stops, and the class-list button right after "Out !".
const char* const kFocusOrder[] = {
    "cmdTalvane",   "cmdMorvessa", "txtNum1",   "txtNum2",   "cmdGrade", "cmdClear", "cmdOut",
    "cmdClassList", "txtAplus",    "txtA",      "txtAminus", "txtBplus", "txtB",     "txtBminus",
    "txtCplus",     "txtC",        "txtCminus", "txtDplus",  "txtD",     "cmdReset"};
// Derived from the list, 20 at present, so the Tab tests follow a stop added to it.
constexpr int kStops = int(std::size(kFocusOrder));

// The placeholder keeps a lost focus from being a null dereference, and shows it by name in the
// failed comparison.
QString FocusName() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                       : QStringLiteral("(none)");
}
}  // namespace

// The Tab tests count from this stop, entry 0 of kFocusOrder, so they fail as well when this one
// does.
void MainWindowTest::focusStartsOnStudioButton() {
    QCOMPARE(FocusName(), u"cmdTalvane");
}

// Two full rounds, so the wrap is crossed twice. Step 1 expects entry 1, step 19 cmdReset, step 20
// entry 0 again, and step 21 entry 1.
void MainWindowTest::tabVisitsTheTwentyStopsAndWraps() {
    for (int step = 1; step <= 2 * kStops; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusName(), QString::fromLatin1(kFocusOrder[step % kStops]));
    }
}

// Walks the same list from its end: step 1 expects entry 20 - 1 = 19, cmdReset, and step 19 entry
// 1. At step 20 the inner remainder is 0 and 20 - 0 would lie past the list, which the outer
// remainder turns into entry 0.
void MainWindowTest::shiftTabGoesBackAndWraps() {
    for (int step = 1; step <= 2 * kStops; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusName(), QString::fromLatin1(kFocusOrder[(kStops - step % kStops) % kStops]));
    }
}

// Each point is chosen to miss text and borders: lblWeb's text is at the right, so its left end is
// bare, and the result labels are still empty. Positions inside a panel add the panel's own
// offset, as in 120 + 2280.
void MainWindowTest::pixelProbes_data() {
    QTest::addColumn<QPoint>("at");  // logical pixels in the window
    QTest::addColumn<QColor>("colour");
    QTest::newRow("lblWeb strip, left end") << QPoint(4, Px(720) + 8) << QColor("#000080");
    QTest::newRow("lblWeb strip, middle") << QPoint(100, Px(720) + 2) << QColor("#000080");
    QTest::newRow("picInput") << QPoint(Px(120) + 2, Px(1080) + 2) << QColor("#8080FF");
    QTest::newRow("picResult") << QPoint(Px(120) + 2, Px(2544) + 2) << QColor("#8080FF");
    // The panel ends at 120 + 4695 = 4815 twips, or pixel 321, so pixel 320 is its last column: a
    // panel one pixel too narrow shows up here.
    QTest::newRow("Picture1") << QPoint(Px(4800), Px(5040) + 60) << QColor("#8080FF");
    QTest::newRow("lblYourGrdRes strip")
        << QPoint(Px(120 + 2280) + 4, Px(2544 + 480) + 8) << QColor("#C0C0FF");
    QTest::newRow("lblClassRes strip")
        << QPoint(Px(120 + 4400), Px(2544 + 1560) + 8) << QColor("#C0C0FF");
    QTest::newRow("lblGrdComRes strip")
        << QPoint(Px(120 + 2280) + 70, Px(2544 + 1920) + 14) << QColor("#C0C0FF");
    QTest::newRow("window left of panels") << QPoint(3, 200) << QColor("#C0C0FF");
    // Row 168 lies in the narrow gap between picInput, which ends at 2493 twips (166.2 pixels),
    // and picResult, which starts at 2544 (169.6).
    QTest::newRow("window between panels") << QPoint(150, Px(2520)) << QColor("#C0C0FF");
    QTest::newRow("window below lblWeb") << QPoint(150, Px(1030)) << QColor("#C0C0FF");
    QTest::newRow("window beside picture buttons") << QPoint(20, 510) << QColor("#C0C0FF");
    QTest::newRow("lblGradeDetails strip")
        << QPoint(Px(240) + 150, Px(2544 + 120) + 12) << QColor("#0000C0");
}

void MainWindowTest::pixelProbes() {
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    const QImage image = window_->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    QCOMPARE(image.size(), (QSizeF(329, 525) * ratio).toSize());
    // The picture is in device pixels: on a screen of ratio 2, the point (3, 200) is read at (6,
    // 400).
    const QColor seen = image.pixelColor((QPointF(at) * ratio).toPoint());
    // Names are compared as "#rrggbb", which leaves the alpha out and makes a failure readable.
    QCOMPARE(seen.name(), colour.name());
}

void MainWindowTest::accessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("cmdTalvane") << "Studio information";
    QTest::newRow("cmdMorvessa") << "Programmer information";
    QTest::newRow("txtNum1") << "Your Mark";
    QTest::newRow("txtNum2") << "Full Mark";
    // The letters as a screen reader is handed them: "A-" is heard as "A".
    const char* const said[] = {"A-plus", "A", "A-minus", "B-plus", "B", "B-minus",
                                "C-plus", "C", "C-minus", "D-plus", "D"};
    // Pairs the spoken letters with the boxes by position, so both lists must keep the same order.
    for (int i = 0; i < 11; ++i)
        QTest::newRow(kThresholdBoxes[i])
            << QStringLiteral("Grade %1, lowest mark").arg(QLatin1String(said[i]));
    // The caption itself is letters set apart by runs of blanks; the accessible name gives them as
    // a list instead.
    QTest::newRow("Label1") << "A-plus, A, A-minus, B-plus, B, B-minus, C-plus, C, C-minus";
    QTest::newRow("Label2") << "D-plus, D";
}

void MainWindowTest::accessibleNames() {
    QFETCH(QString, name);
    QCOMPARE(Find(*window_, QTest::currentDataTag())->accessibleName(), name);
}

void MainWindowTest::bannerLiesAtTheTopLeft() {
    // Drawn at its natural size, or from its double on a screen that needs
    // it: the window's top rows are the picture's, but for the last column,
    // which the window is too narrow for.
    const QImage window = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = window.devicePixelRatio();
    const QImage banner(
        QStringLiteral(KESTAVO_ASSETS_DIR "/") +
        (ratio > 1 ? QStringLiteral("banner@2x.jpg") : QStringLiteral("banner.jpg")));
    QCOMPARE(banner.size(), (QSizeF(330, 40) * (ratio > 1 ? 2 : 1)).toSize());
    // The picture is one logical pixel wider than the window: 330 against 329, or 660 against 658
    // at ratio 2.
    QCOMPARE(window.width(), banner.width() - (ratio > 1 ? 2 : 1));
    const QImage expected =
        banner.copy(0, 0, window.width(), banner.height()).convertToFormat(QImage::Format_RGB32);
    // Both pictures are cut to the same size and held in RGB32, because QImage's equality compares
    // size and format along with the pixels.
    QImage top = window.copy(0, 0, window.width(), banner.height());
    top.setDevicePixelRatio(1);
    QVERIFY(top == expected);
}

void MainWindowTest::pictureButtonsShowPressedPicture() {
    auto* button = Find<GraphicalButton>(*window_, "cmdMorvessa");
    const QPoint centre = button->rect().center();
    const QColor normal = button->grab().toImage().pixelColor(centre * button->devicePixelRatioF());
    // Sets the pressed look without a click, so nothing the button would open gets in the way.
    button->setDown(true);
    const QColor pressed =
        button->grab().toImage().pixelColor(centre * button->devicePixelRatioF());
    // Released before the check, because a failing QVERIFY2 leaves the function at once.
    button->setDown(false);
    QVERIFY2(normal != pressed, qPrintable(normal.name() + " " + pressed.name()));
}

// Each caption's text, colon included, fits its label in the label's own
// font: no part of it is cut at the label's edge.
void MainWindowTest::captionsFitTheirLabels_data() {
    QTest::addColumn<QString>("text");  // empty: the label's own
    for (const char* name :
         {"lblWeb", "lblNum1", "lblNum2", "lblGradeDetails", "lblYourGrd", "lblCGPA",
          "lblMrkPercent", "lblClass", "lblGrdCom", "Label3", "Label1", "Label2"})
        QTest::newRow(name) << QString();
    // The status label starts out empty, so its row brings a text to measure; the other rows use
    // the caption already there.
    QTest::newRow("lblStatus") << QString::fromUtf8(kestavo::kNotGradedStatus);
}

void MainWindowTest::captionsFitTheirLabels() {
    QFETCH(QString, text);
    auto* label = Find<QLabel>(*window_, QTest::currentDataTag());
    QVERIFY(label != nullptr);
    if (!text.isEmpty()) label->setText(text);
    const QFontMetricsF metrics(label->font());
    // The advance is where the next letter would start, not where the ink ends. A glyph may reach
    // past it or start before its origin, so the ink is measured separately below.
    const qreal advance = metrics.horizontalAdvance(label->text());
    const int width = label->contentsRect().width();
    // Where the text starts: at the left edge, or its advance from the right.
    const qreal start = label->alignment() & Qt::AlignRight ? width - advance : 0;
    // Its ink as drawn where the label draws it, on a canvas with room
    // around the label, so that nothing is clipped.
    const int margin = 40;
    QImage canvas(width + 2 * margin, label->height() + 2 * margin, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter lives in this block only, so drawing has ended before the pixels are read.
        QPainter painter(&canvas);
        painter.setFont(label->font());
        painter.setPen(Qt::black);
        // The point is the start of the baseline, hence the ascent. For a right-aligned caption of
        // 100 pixels in a width of 145, start is 45 and the text begins at column 40 + 45 = 85 of
        // the canvas.
        painter.drawText(QPointF(margin + start, margin + metrics.ascent()), label->text());
    }
    // Both start outside the range they are heading for, so the first inked pixel replaces both.
    int first = canvas.width(), last = -1;
    for (int x = 0; x < canvas.width(); ++x)
        for (int y = 0; y < canvas.height(); ++y)
            if (canvas.pixel(x, y) != qRgb(255, 255, 255)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    QVERIFY2(advance <= width && first >= margin && last < margin + width,
             qPrintable(QStringLiteral("%1 px in %2, ink from %3 to %4")
                            .arg(advance)
                            .arg(width)
                            .arg(first - margin)
                            .arg(last - margin)));
    QVERIFY2(
        metrics.height() <= label->contentsRect().height(),
        qPrintable(QStringLiteral("%1 px high in %2").arg(metrics.height()).arg(label->height())));
}

namespace {
// The rightmost column of a label's picture that holds any of its text.
int RightmostInk(QLabel& label) {
    // Searches from the right edge and stops at the first column with a pixel unlike the
    // background, so a softened edge of a letter counts as ink. The column is in device pixels; a
    // label without text gives -1.
    const QImage image = label.grab().toImage();
    const QColor strip = label.palette().color(QPalette::Window);
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != strip) return x;
    return -1;
}
}  // namespace

// The results' colons stand in one column, as drawn, wholly inside their
// captions and clear of the result labels that overlap them by a pixel.
void MainWindowTest::resultCaptionsLineUpTheirColons() {
    QList<int> columns;
    for (const char* name : {"lblYourGrd", "lblCGPA", "lblMrkPercent", "lblClass", "lblGrdCom"}) {
        auto* caption = Find<QLabel>(*window_, name);
        const int column = RightmostInk(*caption);
        QVERIFY2(column >= 0, name);
        // A caption ends at 120 + 2175 = 2295 twips and its result label starts at 2280, so they
        // share 15 twips, one logical pixel. At ratio 1 the caption is 145 wide and its ink must
        // end before column 144.
        const int overlap = int(caption->devicePixelRatioF());
        QVERIFY2(column < caption->width() * caption->devicePixelRatioF() - overlap, name);
        columns << column;
    }
    const auto [lowest, highest] = std::minmax_element(columns.begin(), columns.end());
    // One device pixel of play is allowed, as captions of different lengths may start at different
    // fractions of a pixel.
    QVERIFY2(*highest - *lowest <= 1, qPrintable(QString::number(*highest - *lowest)));
}

void MainWindowTest::everyFocusStopShowsARing_data() {
    // QTest accepts no row before a column is added; the test itself needs only the tag.
    QTest::addColumn<int>("unused");
    for (const char* name : kFocusOrder) QTest::newRow(name) << 0;
}

namespace {
// The colour the ring's inner edge lies against. Graphical buttons come first because they keep a
// face colour of their own, which the last line would miss.
QColor FaceOf(QWidget& control) {
    if (auto* graphical = qobject_cast<GraphicalButton*>(&control)) return graphical->faceColour();
    if (qobject_cast<QLineEdit*>(&control)) return control.palette().color(QPalette::Base);
    return control.palette().color(QPalette::Button);
}
}  // namespace

// A ring of two pixels or more along the inside of the focused control's
// edge, at 3:1 or more on what lies outside the control and on its face.
void MainWindowTest::everyFocusStopShowsARing() {
    QWidget* control = Find(*window_, QTest::currentDataTag());
    control->setFocus();
    QVERIFY(control->hasFocus());
    const QImage image = window_->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The control may sit in a panel, so its corner is mapped to the window, whose picture is the
    // one probed.
    const QRect area(control->mapTo(window_.get(), QPoint(0, 0)), control->size());
    // The expected ring is worked out from the colours on either side of the control's edge: the
    // parent's background outside, the face inside.
    const kestavo::FocusRing ring = kestavo::FocusRingFor(
        kestavo::ToRgb(control->parentWidget()->palette().color(QPalette::Window)),
        kestavo::ToRgb(FaceOf(*control)));
    const int band = kestavo::kFocusBandPixels;
    QVERIFY(band >= 2);
    // Each side's middle, from the edge inward, with the way in.
    const struct {
        QPoint edge, inward;
    } sides[] = {{{area.center().x(), area.top()}, {0, 1}},
                 {{area.center().x(), area.bottom()}, {0, -1}},
                 {{area.left(), area.center().y()}, {1, 0}},
                 {{area.right(), area.center().y()}, {-1, 0}}};
    for (const auto& side : sides) {
        // QRect's right and bottom name the last logical pixel, and at ratio 2 that pixel covers
        // two device pixels. For those two sides the outer one is wanted, one further on: logical
        // 100 is device 200 and 201, and the probe must start at 201.
        const QPoint edge = (QPointF(side.edge) * ratio).toPoint() +
                            QPoint(side.inward.x() < 0 ? int(ratio) - 1 : 0,
                                   side.inward.y() < 0 ? int(ratio) - 1 : 0);
        const QColor outside = image.pixelColor(edge - side.inward);
        // The outer band comes first and the inner one, if there is one, follows it. With a band
        // of 2 at ratio 2, depths 0 to 3 must have the outer colour and 4 to 7 the inner.
        for (int depth = 0; depth < band * ratio; ++depth) {
            const QColor seen = image.pixelColor(edge + side.inward * depth);
            QCOMPARE(seen, kestavo::ToQColor(ring.outer));
            QVERIFY2(ContrastRatio(seen, outside) >= 3,
                     qPrintable(seen.name() + " beside " + outside.name()));
        }
        // Whichever band touches the face must stand out from it; a ring without an inner colour
        // has to do so with its outer one.
        const QColor last = kestavo::ToQColor(ring.inner.value_or(ring.outer));
        if (ring.inner)
            for (int depth = int(band * ratio); depth < 2 * band * ratio; ++depth)
                QCOMPARE(image.pixelColor(edge + side.inward * depth), last);
        QVERIFY2(ContrastRatio(last, FaceOf(*control)) >= 3,
                 qPrintable(last.name() + " on " + FaceOf(*control).name()));
    }
}

KESTAVO_WINDOW_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
