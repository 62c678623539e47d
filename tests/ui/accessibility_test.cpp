/*
 * Drives the grading window with synthetic keys and clicks and checks what Qt's accessibility
 * layer then hands to assistive tools: roles, names, descriptions, text ranges, selections and the
 * order of events. One handler appends the window's events to a global list under the object name
 * of their sender. The tests that read this list empty it just before the action they examine,
 * then search it by name and type. A new window is shown before each test function or data row and
 * destroyed after it, so no control state passes from one to the next.
 */
#include "tests/ui/window_fixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using kestavo::MainWindow;
using kestavo::testing::Find;
using kestavo::testing::ShowWindow;
using kestavo::testing::WithModalBox;

namespace {

// Every accessibility event the window sends, by the name of its control.
QList<std::pair<QString, QAccessible::Event>> gEvents;

// Gives the place of the first matching event, or -1 for none. Two places compared tell which
// event came first, which holds only for events recorded since the list was last cleared.
qsizetype IndexOf(const char* name, QAccessible::Event type) {
    return gEvents.indexOf(std::pair{QString::fromLatin1(name), type});
}

// The announcer, as assistive tools find it: the window's last child.
QAccessibleInterface* Announcement(QWidget& window) {
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    return frame->child(frame->childCount() - 1);
}

// Replaces the whole text at once instead of sending keys, so a threshold box that already holds a
// value does not keep its old digits, and an empty string empties the box.
void Type(QWidget& window, const char* box, const QString& text) {
    auto* edit = Find<QLineEdit>(window, box);
    edit->setText(text);
}

void Press(QWidget& window, const char* button) {
    QTest::mouseClick(Find<QPushButton>(window, button), Qt::LeftButton);
}

// An event that carries no QObject is dropped, because the list is keyed by object name.
void Record(QAccessibleEvent* event) {
    if (QObject* object = event->object()) gEvents.append({object->objectName(), event->type()});
}

// A change of a label's text may be told as a new name or as a text event, so one event of these
// four types is enough. Only the fact of the announcement is checked here; the tests compare the
// wording themselves.
bool Announced(const char* label) {
    for (const auto& [name, type] : gEvents) {
        if (name == QLatin1String(label) &&
            (type == QAccessible::NameChanged || type == QAccessible::TextUpdated ||
             type == QAccessible::TextInserted || type == QAccessible::TextRemoved))
            return true;
    }
    return false;
}

using kestavo::testing::kResultLabels;

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // The handler is a plain function without a context, which is why the events go to a
        // global list and not to a member of the test class.
        QAccessible::installUpdateHandler(Record);
        // Qt hands updates to the handler only while accessibility is active, and in a test run
        // there may be no assistive tool to turn it on.
        QAccessible::setActive(true);
    }
    void init() {
        window_ = ShowWindow();
        // Building and showing the window sends events too, so the list is emptied after the
        // window is up.
        gEvents.clear();
    }
    void cleanup() { window_.reset(); }

    void windowIsAFrameWithItsTitle() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), u"Grading - Kestavo 1.0");
    }

    // Each row's tag is also the object name of the label to look up, which the test reads back
    // with currentDataTag().
    void resultLabelsSayWhatTheyHold_data() {
        QTest::addColumn<QString>("description");
        QTest::newRow("lblMrkPercentRes") << "Mark in percent";
        QTest::newRow("lblYourGrdRes") << "Grade";
        QTest::newRow("lblCGPARes") << "CGPA";
        QTest::newRow("lblClassRes") << "Class";
        QTest::newRow("lblGrdComRes") << "Grading comment";
    }
    void resultLabelsSayWhatTheyHold() {
        QFETCH(QString, description);
        QAccessibleInterface* label =
            QAccessible::queryAccessibleInterface(Find(*window_, QTest::currentDataTag()));
        QVERIFY(label);
        QCOMPARE(label->role(), QAccessible::StaticText);
        QCOMPARE(label->text(QAccessible::Description), description);
    }

    // Walks all descendants of the window, at every depth, so a control added later is checked
    // without being listed here. A failure prints the object name of the control that has no
    // spoken name.
    void focusStopsHaveNames() {
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            if (widget->focusPolicy() == Qt::NoFocus) continue;
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(control && !control->text(QAccessible::Name).isEmpty(),
                     qPrintable(widget->objectName()));
        }
    }

    void gradingAndClearingAreAnnounced() {
        QTest::keyClicks(Find<QLineEdit>(*window_, "txtNum1"), "2");
        QTest::keyClicks(Find<QLineEdit>(*window_, "txtNum2"), "3");
        // Typing the marks has sent events of its own; from here on only those of the click count.
        gEvents.clear();
        QTest::mouseClick(Find<QPushButton>(*window_, "cmdGrade"), Qt::LeftButton);
        for (const char* label : kResultLabels) QVERIFY2(Announced(label), label);
        // The shown "D+", with its sign spoken as a word.
        QCOMPARE(Find<QLabel>(*window_, "lblYourGrdRes")->text(), u"D+");
        QCOMPARE(QAccessible::queryAccessibleInterface(Find(*window_, "lblYourGrdRes"))
                     ->text(QAccessible::Name),
                 u"D-plus");

        // Without this the events left from grading would satisfy the check for clearing.
        gEvents.clear();
        QTest::mouseClick(Find<QPushButton>(*window_, "cmdClear"), Qt::LeftButton);
        for (const char* label : kResultLabels) QVERIFY2(Announced(label), label);
    }

    // Each command's result is told by a notification that shows with it,
    // in the window's order of reading; nothing of it is a widget.
    void commandsAreAnnounced_data() {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("fullMark");
        QTest::addColumn<QString>("aplus");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("said");
        QTest::newRow("graded") << "2"
                                << "3"
                                << "97"
                                << "cmdGrade"
                                << "Your Grade: D-plus. CGPA: 1.30. Mark In Percent: 66.67 %. "
                                   "Class: No Class. Grading Comment: Passing.";
        QTest::newRow("nothing to grade") << ""
                                          << ""
                                          << "97"
                                          << "cmdGrade"
                                          << "The marks could not be graded.";
        // 1e400 is beyond the largest double, about 1.8e308, so no grade can be found. The
        // percentage, 50 of 100, needs no threshold and is still told before the failure.
        QTest::newRow("a threshold beyond range")
            << "50"
            << "100"
            << "1e400"
            << "cmdGrade"
            << "Mark In Percent: 50 %. The marks could not be graded.";
        QTest::newRow("cleared") << "2"
                                 << "3"
                                 << "97"
                                 << "cmdClear"
                                 << "The marks and the results are cleared.";
        QTest::newRow("reset") << "2"
                               << "3"
                               << "5"
                               << "cmdReset"
                               << "The usual lowest marks of the grades are back.";
    }
    void commandsAreAnnounced() {
        QFETCH(QString, mark);
        QFETCH(QString, fullMark);
        QFETCH(QString, aplus);
        QFETCH(QString, button);
        QFETCH(QString, said);
        // The interface is fetched once and read again after both presses, so the announcer must
        // remain the same object while its name and visibility change. It starts out invisible and
        // becomes visible with the first command.
        QAccessibleInterface* announcement = Announcement(*window_);
        QCOMPARE(announcement->role(), QAccessible::Notification);
        QVERIFY(announcement->state().invisible);
        QCOMPARE(announcement->parent(), QAccessible::queryAccessibleInterface(window_.get()));
        QCOMPARE(announcement->parent()->indexOfChild(announcement),
                 announcement->parent()->childCount() - 1);
        Type(*window_, "txtNum1", mark);
        Type(*window_, "txtNum2", fullMark);
        Type(*window_, "txtAplus", aplus);
        // The second press produces the same sentence as the first and must be announced all the
        // same. The events are cleared for each press, so the places found below belong to that
        // press alone.
        for (int press = 0; press < 2; ++press) {
            gEvents.clear();
            Press(*window_, button.toLatin1().constData());
            QCOMPARE(announcement->text(QAccessible::Name), said);
            QVERIFY(!announcement->state().invisible);
            // A second announcement hides the first before it shows.
            const qsizetype shown = IndexOf("announcer", QAccessible::ObjectShow);
            QVERIFY(shown >= 0);
            // On the first press nothing was showing before, so a hide event is asked for only on
            // the second.
            if (press == 1) {
                const qsizetype hidden = IndexOf("announcer", QAccessible::ObjectHide);
                QVERIFY(hidden >= 0);
                QVERIFY(hidden < shown);
            }
        }
    }

    // Qt's own line edit reports an empty run of attributes at every
    // offset, from which a screen reader builds the line it speaks.
    void textBoxesGiveTheirTextWhole() {
        Type(*window_, "txtNum1", "45.5");
        for (const char* name : {"txtNum1", "txtAplus"}) {
            QAccessibleTextInterface* text =
                QAccessible::queryAccessibleInterface(Find(*window_, name))->textInterface();
            QVERIFY(text);
            const int length = text->characterCount();
            for (int offset = 0; offset < length; ++offset) {
                // The values of -1 show that attributes() really sets both ends. For "45.5" the
                // length is 4, and each offset from 0 to 3 must report the one run from 0 to 4.
                int start = -1, end = -1;
                text->attributes(offset, &start, &end);
                QCOMPARE(std::pair(start, end), std::pair(0, length));
            }
            QCOMPARE(text->text(0, length), Find<QLineEdit>(*window_, name)->text());
        }
    }

    // On Tab the box selects its text only after the focus change is told,
    // and a box that is left keeps, to assistive tools, the selection it
    // had, so that a screen reader says neither the value before the name
    // nor "unselected"; on the screen it selects and deselects as before.
    void tabTellsTheFocusBeforeTheSelection() {
        auto* aplus = Find<QLineEdit>(*window_, "txtAplus");
        // Focus starts on the control just before txtAplus in the tab order, so a single Tab
        // enters the box as a user would.
        Find(*window_, "cmdClassList")->setFocus();
        gEvents.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Lets work that was posted by the focus change run before the selection and the recorded
        // order are read.
        QCoreApplication::processEvents();
        QVERIFY(aplus->hasFocus());
        QCOMPARE(aplus->selectedText(), u"97");
        // Were the focus event missing, its place would be -1 and any selection event would pass
        // the comparison that follows, so its presence is checked first.
        QVERIFY(IndexOf("txtAplus", QAccessible::Focus) >= 0);
        QVERIFY(IndexOf("txtAplus", QAccessible::TextSelectionChanged) >
                IndexOf("txtAplus", QAccessible::Focus));

        QTest::keyClick(aplus, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QVERIFY(Find(*window_, "txtA")->hasFocus());
        QVERIFY(!aplus->hasSelectedText());
        // The widget has no selection by now, while its accessible interface still reports one,
        // from 0 to 2, the whole of "97".
        QAccessibleTextInterface* told =
            QAccessible::queryAccessibleInterface(aplus)->textInterface();
        int start = -1, end = -1;
        told->selection(0, &start, &end);
        QCOMPARE(told->selectionCount(), 1);
        QCOMPARE(std::pair(start, end), std::pair(0, 2));
        // Another text has no selection to keep.
        aplus->setText(QStringLiteral("95"));
        QCOMPARE(told->selectionCount(), 0);
    }

    void informationBoxReadsAsADialog() {
        // The click does not return until the box is closed, so the box is read from the second
        // callback. The findings are kept in locals and compared afterwards: a failing QVERIFY
        // inside the callback would return from the callback alone and leave the box open.
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QStringList texts;
        const bool seen = WithModalBox(
            [this] {
                QTest::mouseClick(Find<QPushButton>(*window_, "cmdMorvessa"), Qt::LeftButton);
            },
            [&](QMessageBox& box) {
                QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&box);
                role = dialog->role();
                name = dialog->text(QAccessible::Name);
                // The message is one of the dialog's children; all their names are gathered so
                // that the check does not depend on its place among them.
                for (int i = 0; i < dialog->childCount(); ++i)
                    texts << dialog->child(i)->text(QAccessible::Name);
                box.close();
            });
        QVERIFY(seen);
        // A message box is an alert, the dialog whose text screen readers read at once.
        QVERIFY2(role == QAccessible::AlertMessage || role == QAccessible::Dialog,
                 qPrintable(QString::number(role)));
        QCOMPARE(name, u"Programmer iNFO. : Morvessa - www.morvessa.example");
        QVERIFY2(texts.contains(u"Software Programmer & Designer : Jalvesk. For More Details See "
                                u"Here : https://www.morvessa.example"),
                 qPrintable(texts.join(u'|')));
    }

  private:
    std::unique_ptr<MainWindow> window_;
};

KESTAVO_WINDOW_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
