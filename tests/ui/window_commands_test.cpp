/*
 * Drives the grading window with simulated keys and clicks and compares what its labels and boxes
 * then show. The helpers split the work: some type and press, the others read texts back as lists
 * in a fixed order, so that a test can compare a state before and after a step in one line. Tests
 * whose names have a "_data" partner run once per row of its table. The ending of the program
 * cannot be tried inside the test process, so main() can also act as a child that shows a window,
 * grades, and leaves its event loop.
 */
#include "qt/text_box.h"
#include "tests/ui/window_fixture.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using kestavo::MainWindow;
using kestavo::testing::Find;
using kestavo::testing::ShowWindow;
using kestavo::testing::WithModalBox;

namespace {

using kestavo::testing::kResultLabels;
using kestavo::testing::kThresholdBoxes;

// Gives the default thresholds in the form Thresholds() returns. The two lists are compared
// position by position, so the fixture must keep its marks in the order of its threshold boxes.
QStringList DefaultMarks() {
    QStringList marks;
    for (const char* mark : kestavo::testing::kDefaultMarks) marks << QString::fromLatin1(mark);
    return marks;
}

// Replaces a box's text the way a person does: select all, then type.
void Type(QWidget& window, const char* box, const QString& text) {
    QLineEdit* edit = Find<QLineEdit>(window, box);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Typing alone would replace the selection, but an empty text sends no keys at all. Without
    // this Delete, Type(window, "txtA", "") would leave the old text standing.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Sends the click to the button itself, wherever it lies in the window. Whether a real click could
// get there is the business of ClickThroughWindowSystem().
void Press(QWidget& window, const char* button) {
    QTest::mouseClick(Find<QPushButton>(window, button), Qt::LeftButton);
}

// A click that takes the way of a real one, through the window system, so
// that a modal box can block it.
void ClickThroughWindowSystem(QWidget& window, const char* button) {
    QPushButton* target = Find<QPushButton>(window, button);
    // The window handle takes positions in window coordinates, so the button's centre is converted
    // from its own coordinates first.
    const QPoint at = target->mapTo(&window, target->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

// Reads the results in the order of kResultLabels: grade, grade point, percentage, class, comment.
// The expected lists in the tests rely on that order, and five empty strings stand for "no
// result".
QStringList Results(const QWidget& window) {
    QStringList texts;
    for (const char* name : kResultLabels) texts << Find<QLabel>(window, name)->text();
    return texts;
}

// The array arrives as a bare pointer and brings no length, so count must not exceed the number of
// names in it.
QStringList Texts(const QWidget& window, const char* const* names, int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i) texts << Find<QLineEdit>(window, names[i])->text();
    return texts;
}

// The order is that of kThresholdBoxes, with txtAplus first; clearEmptiesMarksAndResultsOnly()
// relies on that when it looks at first().
QStringList Thresholds(const QWidget& window) {
    return Texts(window, kThresholdBoxes.data(), int(kThresholdBoxes.size()));
}

// The mark comes first, then the full mark it is measured against.
QStringList MarkBoxes(const QWidget& window) {
    const char* names[] = {"txtNum1", "txtNum2"};
    return Texts(window, names, 2);
}

// Every text of every label and box, to show that nothing changed.
QStringList AllTexts(const QWidget& window) {
    // Labels come before boxes, in the order findChildren() meets them. Two lists are comparable
    // only when taken from the same window with the same children.
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) texts << box->text();
    return texts;
}

}  // namespace

// Holds one window per test run, so a test may leave marks, thresholds and results in any state
// without touching the next one.
class WindowCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and again before each row of a table, so a row
    // begins with empty mark boxes and no results.
    void init() { window_ = ShowWindow(); }
    // Runs after a failed check too, as a failing QCOMPARE merely returns from the test function.
    void cleanup() { window_.reset(); }

    void grading_data();
    void grading();
    void ungradableEmptiesTheGrade_data();
    void ungradableEmptiesTheGrade();
    void pastedMegabyteMark();
    void gradingTwiceShowsTheSame();
    void typingChangesNoResult();
    void clearEmptiesMarksAndResultsOnly();
    void clearOnEmptyWindow();
    void clearLeavesNothingToUndo();
    void resetRestoresThresholdsOnly();
    void informationBoxes_data();
    void informationBoxes();
    void spaceAtStartOpensTheStudioBox();
    void returnAndEnterPressTheFocusedButton();
    void enterInABoxPressesYourGrade();
    void copyPutsTheResultsOnTheClipboardAsLines();
    void aResultCanBeSelectedWithTheMouse();
    void programEndsWithStatusZero_data();
    void programEndsWithStatusZero();

  private:
    // Owned here and null between cleanup() and the next init(); the tests may use it without a
    // check.
    std::unique_ptr<MainWindow> window_;
};

// The values of a row must be streamed in the order of the columns. An empty "edited" leaves the
// thresholds alone, while an empty "editedText" beside a box name means that this box is blanked.
void WindowCommandsTest::grading_data() {
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("fullMark");
    QTest::addColumn<QString>("edited");  // a threshold box, or empty
    QTest::addColumn<QString>("editedText");
    QTest::addColumn<QStringList>("results");
    const auto row = [](const char* name, const char* mark, const char* fullMark,
                        const char* edited, const char* editedText, const QStringList& results) {
        QTest::newRow(name) << mark << fullMark << edited << editedText << results;
    };
    // clang-format off
    row("2 of 3",               "2",      "3",          "",     "",   {"D+", "1.30", "66.67 %", "No Class", "Passing"});
    // 34.8 / 40 = 0.87, so a whole percentage is shown without decimals.
    row("34.8 of 40",           "34.8",   "40",         "",     "",   {"A-", "3.70", "87 %", "First Class", "Very Good"});
    // 1 / 800 is 0.125 %, a tie at two decimals; the expected text is 0.12, not 0.13.
    row("1 of 800",             "1",      "800",        "",     "",   {"F", "0.00", "0.12 %", "No Class", "Fail"});
    // 59.999 rounds to 60.00 and is shown as 60, yet the grade stays F: the rounding belongs to
    // the display.
    row("59.999 of 100",        "59.999", "100",        "",     "",   {"F", "0.00", "60 %", "No Class", "Fail"});
    // A blank threshold counts as 0. 50 % misses A+ but reaches 0, so the grade is A.
    row("txtA blank",           "50",     "100",        "txtA", "",   {"A", "4.00", "50 %", "First Class", "Excellent"});
    // A percentage equal to the threshold reaches it: 57 against 57 gives D.
    row("txtD at 57",           "57",     "100",        "txtD", "57", {"D", "1.00", "57 %", "No Class", "Passing"});
    row("77 of 100",            "77",     "100",        "",     "",   {"B-", "2.70", "77 %", "Second Class", "Good"});
    // Blanks inside a number are passed over and the words after it ignored: " 7 0" reads as 70
    // and "1 00 marks" as 100.
    row("typed with blanks",    " 7 0",   "1 00 marks", "",     "",   {"C", "2.00", "70 %", "Third Class", "Fair"});
    // A blank mark reads as 0, and 0 of 100 is a real result with an F. A blank full mark is
    // different, since nothing can be divided by it.
    row("blank mark",           "",       "100",        "",     "",   {"F", "0.00", "0 %", "No Class", "Fail"});
    // 1e400 is beyond the range of a double, which ends near 1.8e308, so no result appears.
    row("1e400 at start",       "1e400",  "100",        "",     "",   {"", "", "", "", ""});
    row("both blank at start",  "",       "",           "",     "",   {"", "", "", "", ""});
    // clang-format on
}

void WindowCommandsTest::grading() {
    QFETCH(QString, mark);
    QFETCH(QString, fullMark);
    QFETCH(QString, edited);
    QFETCH(QString, editedText);
    QFETCH(QStringList, results);
    Type(*window_, "txtNum1", mark);
    Type(*window_, "txtNum2", fullMark);
    if (!edited.isEmpty()) Type(*window_, edited.toLatin1().constData(), editedText);
    // Taken after the edit, so that the last comparison shows what grading itself does to the
    // boxes.
    const QStringList thresholds = Thresholds(*window_);
    Press(*window_, "cmdGrade");
    QCOMPARE(Results(*window_), results);
    // The boxes keep the text as typed: " 7 0" is not rewritten as 70.
    QCOMPARE(MarkBoxes(*window_), (QStringList{mark, fullMark}));
    QCOMPARE(Thresholds(*window_), thresholds);
}

// Lists input that yields no grade. "percentage" is the one result that may still appear, and is
// empty where the division itself fails.
void WindowCommandsTest::ungradableEmptiesTheGrade_data() {
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("fullMark");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("editedText");
    QTest::addColumn<QString>("percentage");
    const auto row = [](const char* name, const char* mark, const char* fullMark,
                        const char* edited, const char* editedText, const char* percentage) {
        QTest::newRow(name) << mark << fullMark << edited << editedText << percentage;
    };
    // clang-format off
    row("blank full mark",       "2",     "",       "",         "",      "");
    row("zero full mark",        "2",     "0",      "",         "",      "");
    row("mark 1e400",            "1e400", "3",      "",         "",      "");
    // Both numbers fit a double, but 1e300 / 1e-300 is 1e600, which does not.
    row("quotient beyond range", "1e300", "1e-300", "",         "",      "");
    // The percentage is made before the cascade meets the threshold.
    row("threshold 1e400",       "50",    "100",    "txtAplus", "1e400", "50 %");
    // clang-format on
}

void WindowCommandsTest::ungradableEmptiesTheGrade() {
    QFETCH(QString, mark);
    QFETCH(QString, fullMark);
    QFETCH(QString, edited);
    QFETCH(QString, editedText);
    QFETCH(QString, percentage);
    // A good grading first, 2 of 3, fills the result labels. Without it, empty labels at the end
    // would prove nothing.
    Type(*window_, "txtNum1", "2");
    Type(*window_, "txtNum2", "3");
    Press(*window_, "cmdGrade");
    Type(*window_, "txtNum1", mark);
    Type(*window_, "txtNum2", fullMark);
    if (!edited.isEmpty()) Type(*window_, edited.toLatin1().constData(), editedText);
    auto* status = Find<QLabel>(*window_, "lblStatus");
    // Typing the bad input is not enough to bring up the message; it waits for the press.
    QVERIFY(status->text().isEmpty());
    Press(*window_, "cmdGrade");
    // No result of the earlier request stands beside what this one gives,
    // and the window says, in the results panel, that it gave no grade.
    QCOMPARE(Results(*window_), (QStringList{"", "", percentage, "", ""}));
    QCOMPARE(status->text(), u"The marks could not be graded.");
    QVERIFY(status->isVisible());
    QVERIFY(
        window_->rect().contains(QRect(status->mapTo(window_.get(), QPoint()), status->size())));
    // The next grading takes it away.
    Type(*window_, "txtNum1", "2");
    Type(*window_, "txtNum2", "3");
    // In the row with the 1e400 threshold that box needs a readable number again, or 2 of 3 would
    // also end without a grade.
    if (!edited.isEmpty()) Type(*window_, edited.toLatin1().constData(), "97");
    Press(*window_, "cmdGrade");
    QCOMPARE(status->text(), QString());
}

// The box keeps the paste's beginning, as much as it holds, and grades it.
void WindowCommandsTest::pastedMegabyteMark() {
    // 1 << 20 is 1,048,576 zeros. Wherever the box cuts the text after "85", the value is still
    // 85, so the expected grade does not depend on the capacity.
    const QString mark = "85." + QString(1 << 20, u'0');
    QApplication::clipboard()->setText(mark);
    QLineEdit* box = Find<QLineEdit>(*window_, "txtNum1");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->text(), mark.left(kestavo::kTextBoxCapacity));
    Type(*window_, "txtNum2", "100");
    Press(*window_, "cmdGrade");
    QCOMPARE(Results(*window_), (QStringList{"B+", "3.30", "85 %", "First Class", "Good"}));
}

void WindowCommandsTest::gradingTwiceShowsTheSame() {
    Type(*window_, "txtNum1", "96.996");
    Type(*window_, "txtNum2", "100");
    Press(*window_, "cmdGrade");
    const QStringList first = Results(*window_);
    // 96.996 rounds to 97 for display, while the grade is A.
    QCOMPARE(first, (QStringList{"A", "4.00", "97 %", "First Class", "Excellent"}));
    Press(*window_, "cmdGrade");
    QCOMPARE(Results(*window_), first);
}

void WindowCommandsTest::typingChangesNoResult() {
    Type(*window_, "txtNum1", "2");
    Type(*window_, "txtNum2", "3");
    QCOMPARE(Results(*window_), (QStringList{"", "", "", "", ""}));
    Press(*window_, "cmdGrade");
    const QStringList shown = Results(*window_);
    // Adds to the mark without selecting it first, so the box holds more than the "2" that was
    // graded.
    QTest::keyClicks(Find<QLineEdit>(*window_, "txtNum1"), "9");
    Type(*window_, "txtDplus", "10");
    // A blank full mark cannot be graded, so a window that graded while typing would have emptied
    // its results here.
    Type(*window_, "txtNum2", "");
    QCOMPARE(Results(*window_), shown);
}

void WindowCommandsTest::clearEmptiesMarksAndResultsOnly() {
    // Thresholds that differ from the defaults, one of them blank, so that a Clear which also
    // reset them would be noticed.
    Type(*window_, "txtAplus", "99");
    Type(*window_, "txtC", "");
    Type(*window_, "txtNum1", "2");
    Type(*window_, "txtNum2", "3");
    Press(*window_, "cmdGrade");
    const QStringList thresholds = Thresholds(*window_);
    // Takes the way through the window system and must work here, with no box open.
    // informationBoxes() makes the same click and expects it to do nothing, which means something
    // only because it succeeds here.
    ClickThroughWindowSystem(*window_, "cmdClear");
    QCOMPARE(MarkBoxes(*window_), (QStringList{"", ""}));
    QCOMPARE(Results(*window_), (QStringList{"", "", "", "", ""}));
    QCOMPARE(Thresholds(*window_), thresholds);
    // Shows that the edit really took hold, so the comparison above was not made between two lists
    // of defaults.
    QCOMPARE(thresholds.first(), u"99");
    // A grading right after: the full mark reads 0, nothing is shown.
    Press(*window_, "cmdGrade");
    QCOMPARE(Results(*window_), (QStringList{"", "", "", "", ""}));
}

void WindowCommandsTest::clearOnEmptyWindow() {
    const QStringList before = AllTexts(*window_);
    Press(*window_, "cmdClear");
    QCOMPARE(AllTexts(*window_), before);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// The cleared marks are gone: undo in either box brings nothing back.
void WindowCommandsTest::clearLeavesNothingToUndo() {
    Type(*window_, "txtNum1", "2");
    Type(*window_, "txtNum2", "3");
    Press(*window_, "cmdClear");
    for (const char* name : {"txtNum1", "txtNum2"}) {
        QLineEdit* box = Find<QLineEdit>(*window_, name);
        box->setFocus();
        // An empty box does not prove that the mark is gone, as a line edit can keep earlier text
        // in its undo history. Both the history and the key are tried.
        QVERIFY2(!box->isUndoAvailable(), name);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->text(), QString());
    }
}

void WindowCommandsTest::resetRestoresThresholdsOnly() {
    Type(*window_, "txtNum1", "55");
    Type(*window_, "txtNum2", "100");
    // With A+ lowered to 50, 55 of 100 earns A+. The result then shows which thresholds it was
    // made with.
    Type(*window_, "txtAplus", "50");
    Type(*window_, "txtB", "");
    Type(*window_, "txtD", "x");
    Press(*window_, "cmdGrade");
    const QStringList results = Results(*window_);
    QCOMPARE(results, (QStringList{"A+", "4.00", "55 %", "First Class", "Excellent"}));
    Press(*window_, "cmdReset");
    QCOMPARE(Thresholds(*window_), DefaultMarks());
    QCOMPARE(Results(*window_), results);  // made with the old thresholds
    QCOMPARE(MarkBoxes(*window_), (QStringList{"55", "100"}));
    // A second press, on boxes that already hold the defaults, must change nothing.
    Press(*window_, "cmdReset");
    QCOMPARE(Thresholds(*window_), DefaultMarks());
}

void WindowCommandsTest::informationBoxes_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("closeBy");
    const QString studioTitle = "Studio iNFO. : Talvane - www.talvane.example";
    const QString studioText =
        "Software Studio : Talvane. For More Details See Here : https://www.talvane.example";
    const QString firmTitle = "Programmer iNFO. : Morvessa - www.morvessa.example";
    const QString firmText =
        "Software Programmer & Designer : Jalvesk. For More Details See Here : "
        "https://www.morvessa.example";
    // Two buttons and three ways of closing give six rows. informationBoxes() recognises "ok" and
    // "escape" and treats the remaining word as a call of close().
    for (const char* closeBy : {"ok", "escape", "close"}) {
        QTest::addRow("studio, %s", closeBy)
            << "cmdTalvane" << studioTitle << studioText << closeBy;
        QTest::addRow("programmer, %s", closeBy)
            << "cmdMorvessa" << firmTitle << firmText << closeBy;
    }
}

void WindowCommandsTest::informationBoxes() {
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, closeBy);
    // The results must be filled before the box opens: the check for a blocked window looks for a
    // grade that survives a click on Clear.
    Type(*window_, "txtNum1", "2");
    Type(*window_, "txtNum2", "3");
    Press(*window_, "cmdGrade");
    const QStringList before = AllTexts(*window_);

    // The lambda only collects values and the checks follow once the box is closed. A failing
    // QCOMPARE inside it would return early, before the lines that close the box.
    QString seenTitle, seenText;
    // The starting values differ from the expected ones, so a lambda that never ran cannot pass by
    // accident.
    Qt::TextFormat format = Qt::AutoText;
    bool oneLine = false;
    qsizetype buttons = 0;
    QMessageBox::StandardButton onlyButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::Information;
    bool windowBlocked = false;
    const bool seen =
        WithModalBox([&] { Press(*window_, button.toLatin1().constData()); },
                     [&](QMessageBox& box) {
                         seenTitle = box.windowTitle();
                         seenText = box.text();
                         format = box.textFormat();
                         buttons = box.buttons().size();
                         // first() needs a list that is not empty, hence the fallback to NoButton.
                         onlyButton = buttons ? box.standardButton(box.buttons().first())
                                              : QMessageBox::NoButton;
                         icon = box.icon();
                         // The text stands on one line, the box as wide as it needs.
                         const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
                         // One line means a height below two line spacings and a width of at least
                         // the whole text. With a spacing of 15 pixels, a label 30 pixels high
                         // would fail.
                         const QFontMetrics metrics = label->fontMetrics();
                         oneLine = label->height() < 2 * metrics.lineSpacing() &&
                                   label->width() >= metrics.horizontalAdvance(box.text());
                         // The window takes no input while the box is open.
                         ClickThroughWindowSystem(*window_, "cmdClear");
                         // The click on Clear would have emptied the grade had it arrived, so a
                         // grade still standing shows the window was blocked.
                         windowBlocked = box.isModal() && !Results(*window_).first().isEmpty();
                         if (closeBy == u"ok")
                             QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
                         else if (closeBy == u"escape")
                             QTest::keyClick(&box, Qt::Key_Escape);
                         else
                             box.close();
                     });
    QVERIFY(seen);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenText, text);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(buttons, qsizetype(1));
    QCOMPARE(onlyButton, QMessageBox::Ok);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QVERIFY(oneLine);
    QVERIFY(windowBlocked);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Neither the box nor the blocked click changed a text; the marks are covered here as well as
    // the results.
    QCOMPARE(AllTexts(*window_), before);
}

void WindowCommandsTest::spaceAtStartOpensTheStudioBox() {
    QString seenTitle;
    // The key goes to whichever widget has the focus in a new window. The title then tells that it
    // was the studio button.
    const bool seen =
        WithModalBox([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
                     [&](QMessageBox& box) {
                         seenTitle = box.windowTitle();
                         box.close();
                     });
    QVERIFY(seen);
    QCOMPARE(seenTitle, u"Studio iNFO. : Talvane - www.talvane.example");
}

void WindowCommandsTest::returnAndEnterPressTheFocusedButton() {
    Type(*window_, "txtNum1", "2");
    Type(*window_, "txtNum2", "3");
    QWidget* grade = Find(*window_, "cmdGrade");
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Return);
    QCOMPARE(Results(*window_), (QStringList{"D+", "1.30", "66.67 %", "No Class", "Passing"}));
    QWidget* clear = Find(*window_, "cmdClear");
    clear->setFocus();
    // Key_Enter with the keypad modifier is the keypad's key, distinct from Key_Return on the main
    // keyboard.
    QTest::keyClick(clear, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(Results(*window_), (QStringList{"", "", "", "", ""}));
    QCOMPARE(MarkBoxes(*window_), (QStringList{"", ""}));
    // The picture buttons too: Return opens the studio box.
    QString title;
    QVERIFY(WithModalBox([this] { QTest::keyClick(Find(*window_, "cmdTalvane"), Qt::Key_Return); },
                         [&](QMessageBox& box) {
                             title = box.windowTitle();
                             box.close();
                         }));
    QVERIFY(title.startsWith(u"Studio iNFO."));
    // With a modifier it is no press.
    Type(*window_, "txtNum1", "2");
    Type(*window_, "txtNum2", "3");
    // The results are empty since Clear and the boxes hold 2 of 3 again, so a press would show up
    // at once as D+.
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(Results(*window_), (QStringList{"", "", "", "", ""}));
}

// Enter in a mark box or a threshold box presses "Your Grade", the
// default button; the box keeps the focus.
void WindowCommandsTest::enterInABoxPressesYourGrade() {
    const QStringList graded{"D+", "1.30", "66.67 %", "No Class", "Passing"};
    for (const char* box : {"txtNum1", "txtNum2", "txtD"}) {
        for (const bool keypad : {false, true}) {
            // Removes the results of the previous pass, which are the same as the expected ones
            // and would hide an Enter that did nothing.
            Press(*window_, "cmdClear");
            Type(*window_, "txtNum1", "2");
            Type(*window_, "txtNum2", "3");
            QWidget* focused = Find(*window_, box);
            // Type() leaves the focus in txtNum2, so the box under test has to take it back.
            focused->setFocus();
            if (keypad)
                QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
            else
                QTest::keyClick(focused, Qt::Key_Return);
            QCOMPARE(Results(*window_), graded);
            QVERIFY(focused->hasFocus());
        }
    }
    QCOMPARE(MarkBoxes(*window_), (QStringList{"2", "3"}));
}

// Ctrl+C with the focus on a button copies the results as lines, in
// reading order; in a box it copies the box's own selection.
void WindowCommandsTest::copyPutsTheResultsOnTheClipboardAsLines() {
    QClipboard* clipboard = QApplication::clipboard();
    // A known text on the clipboard makes "nothing was copied" visible, where an empty clipboard
    // could mean either outcome.
    clipboard->setText(QStringLiteral("before"));
    QWidget* out = Find(*window_, "cmdOut");
    out->setFocus();
    QTest::keyClick(out, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), u"before");  // nothing to copy yet
    Type(*window_, "txtNum1", "34.8");
    Type(*window_, "txtNum2", "40");
    Press(*window_, "cmdGrade");
    for (const char* focus : {"cmdOut", "cmdTalvane", "cmdGrade"}) {
        // Set again for each button, or the lines copied by the previous one would satisfy the
        // comparison.
        clipboard->setText(QStringLiteral("before"));
        QWidget* widget = Find(*window_, focus);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(),
                 u"Your Grade: A-\nCGPA: 3.70\nMark In Percent: 87 %\n"
                 u"Class: First Class\nGrading Comment: Very Good");
    }
    QLineEdit* box = Find<QLineEdit>(*window_, "txtNum1");
    box->setFocus();
    // The results are still shown, so getting "34.8" rather than the five lines proves that the
    // box handled the key itself.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), u"34.8");
}

// A result label's text is selected with the mouse (a double click takes a
// word), without the label taking the focus.
void WindowCommandsTest::aResultCanBeSelectedWithTheMouse() {
    Type(*window_, "txtNum1", "34.8");
    Type(*window_, "txtNum2", "40");
    Press(*window_, "cmdGrade");
    auto* comment = Find<QLabel>(*window_, "lblGrdComRes");
    QVERIFY(comment->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::mouseDClick(comment, Qt::LeftButton, {}, comment->rect().center());
    // Must come before the next check: contains() is true for an empty string, so no selection at
    // all would pass there.
    QVERIFY(comment->hasSelectedText());
    // Which word is hit depends on where the label's centre falls in the text, so either one is
    // accepted.
    QVERIFY(QStringLiteral("Very Good").contains(comment->selectedText()));
    QCOMPARE(comment->focusPolicy(), Qt::NoFocus);
}

// The child side: a window as the program shows it, driven as a person
// would, then the event loop, whose end is the program's exit status.
int RunChild(const QString& how) {
    auto window = ShowWindow();
    // A zero timer fires once exec() is running. A request to quit made before that would be lost,
    // and the loop would run on. The window is captured by reference and outlives the loop, as
    // both belong to this function.
    QTimer::singleShot(0, window.get(), [&window, how] {
        Type(*window, "txtNum1", "2");
        Type(*window, "txtNum2", "3");
        Press(*window, "cmdGrade");
        if (how == u"out")
            Press(*window, "cmdOut");
        else
            window->close();
    });
    // Status 3 differs from the 0 the parent expects, so a window that does not end the program
    // fails the test. The 20 seconds lie below the parent's wait of 30, which lets this status
    // arrive in time.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });  // never hang
    return QApplication::exec();
}

void WindowCommandsTest::programEndsWithStatusZero_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Out !") << "out";
    QTest::newRow("window closed") << "close";
}

void WindowCommandsTest::programEndsWithStatusZero() {
    QFETCH(QString, how);
    QProcess child;
    // The child's error output goes to this process's own, where its messages can be read beside
    // the test's.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable again; main() sees the two arguments and turns to RunChild().
    child.start(QCoreApplication::applicationFilePath(), {"--run-child", how});
    QVERIFY(child.waitForFinished(30000));
    // Checked before the code, because the exit code of a crashed process has no meaning.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

// Takes the child's arguments out before qExec(), which parses the command line itself and does
// not know "--run-child".
int main(int argc, char** argv) {
    // Both branches create widgets, and those need the application object to exist first.
    kestavo::testing::TestApplication application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (argc == 3 && QByteArray(argv[1]) == "--run-child")
        return RunChild(QString::fromLatin1(argv[2]));
    WindowCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_commands_test.moc"
