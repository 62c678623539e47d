// A huge paste into a box leaves the window as quick as ever: idle with its
// cursor blinking, and answering keys and clicks. Costs are the process's
// CPU time, each against the same on a box holding a short mark, so that a
// busy machine slows both alike.

#include "qt/accessibility.h"
#include "qt/announcer.h"
#include "qt/text_box.h"
#include "tests/ui/window_fixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <ctime>

using kestavo::Announcer;
using kestavo::kTextBoxCapacity;
using kestavo::MainWindow;
using kestavo::testing::Find;
using kestavo::testing::ShowWindow;

namespace {

constexpr qsizetype kTenMegabytes = 10'000'000;
// More than this many times the short mark's cost is a window kept busy by
// its text; a cost under the floor is no cost (timers and painting alone).
constexpr double kMostRatio = 10;
constexpr double kFloorSeconds = 0.02;

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <class Work>
double CpuCost(Work work) {
    const double start = CpuSeconds();
    work();
    return CpuSeconds() - start;
}

// Digits, points and blanks, as a spreadsheet's column copied whole.
QString HugeText(qsizetype size) {
    const QString line = QStringLiteral("85.5 \t34.75 12 ");
    QString text;
    text.reserve(size);
    while (text.size() < size) text += line;
    text.truncate(size);
    return text;
}

QString CutTold() {
    return QStringLiteral("A box holds at most 10,000 characters; the rest was left out.");
}

const QString& Announced(QWidget& window) {
    return window.findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly)->text();
}

void Paste(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Some blinks of the cursor of the box with the focus.
void Idle() {
    const int blink = std::max(QGuiApplication::styleHints()->cursorFlashTime(), 200);
    QTest::qWait(3 * blink);
}

// What a user does next: moves along the text, types, deletes, grades and
// clears.
void KeysAndClicks(QWidget& window, QLineEdit* box) {
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_Right, Qt::Key_End}) {
        QTest::keyClick(box, key);
        QCoreApplication::processEvents();
    }
    QTest::keyClicks(box, "5");
    QTest::keyClick(box, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    QTest::mouseClick(Find<QPushButton>(window, "cmdGrade"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseClick(Find<QPushButton>(window, "cmdClear"), Qt::LeftButton);
    QCoreApplication::processEvents();
}

}  // namespace

class HugePasteTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        window_ = ShowWindow();
    }
    void cleanup() { window_.reset(); }

    void idleAfterTheHugePaste() {
        QLineEdit* box = Find<QLineEdit>(*window_, "txtNum1");
        Paste(box, QStringLiteral("12.5"));
        const double quiet = CpuCost(Idle);
        Paste(box, HugeText(kTenMegabytes));
        QCoreApplication::processEvents();
        const double busy = CpuCost(Idle);
        QVERIFY2(
            busy <= kMostRatio * std::max(quiet, kFloorSeconds),
            qPrintable(QStringLiteral("idle %1 s, %2 s with a short mark").arg(busy).arg(quiet)));
    }

    void keysAndClicksAfterTheHugePaste() {
        QLineEdit* box = Find<QLineEdit>(*window_, "txtNum1");
        Find<QLineEdit>(*window_, "txtNum2")->setText(QStringLiteral("40"));
        const double quiet = CpuCost([&] {
            Paste(box, QStringLiteral("12.5"));
            KeysAndClicks(*window_, box);
        });
        const QString huge = HugeText(kTenMegabytes);
        const double busy = CpuCost([&] {
            Paste(box, huge);
            KeysAndClicks(*window_, box);
        });
        QCOMPARE(box->text(), QString());  // Clear emptied it
        QVERIFY2(busy <= kMostRatio * std::max(quiet, kFloorSeconds),
                 qPrintable(QStringLiteral("%1 s, %2 s with a short mark").arg(busy).arg(quiet)));
    }

    // What is graded is what the box holds: the paste's beginning, whole up
    // to the box's capacity.
    void theCutIsTold_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("cut");
        QTest::newRow("ten megabytes") << kTenMegabytes << true;
        QTest::newRow("one more than fits") << qsizetype(kTextBoxCapacity) + 1 << true;
        QTest::newRow("as much as fits") << qsizetype(kTextBoxCapacity) << false;
    }
    void theCutIsTold() {
        QFETCH(qsizetype, size);
        QFETCH(bool, cut);
        QLineEdit* box = Find<QLineEdit>(*window_, "txtNum1");
        const QString pasted = HugeText(size);
        Paste(box, pasted);
        QCOMPARE(box->text(), pasted.left(kTextBoxCapacity));
        QCOMPARE(Announced(*window_) == CutTold(), cut);
        QCOMPARE(QToolTip::isVisible() && QToolTip::text() == CutTold(), cut);
    }

    void typingIntoAFullBoxIsTold() {
        QLineEdit* box = Find<QLineEdit>(*window_, "txtNum2");
        Paste(box, HugeText(kTextBoxCapacity));
        QVERIFY(Announced(*window_).isEmpty());
        QTest::keyClicks(box, "7");
        QCOMPARE(box->text().size(), kTextBoxCapacity);
        QCOMPARE(Announced(*window_), CutTold());
    }

    // A screen reader's text, set whole or inserted at any offset, is cut
    // alike; offsets out of the text stand for its ends.
    void assistiveToolsTextIsCutAndTold() {
        auto* box = Find<kestavo::TextBox>(*window_, "txtNum1");
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        QVERIFY(face && face->editableTextInterface());
        face->editableTextInterface()->insertText(1 << 30, QStringLiteral("12.5"));
        QCOMPARE(box->text(), u"12.5");
        face->editableTextInterface()->insertText(-7, QStringLiteral("1"));
        QCOMPARE(box->text(), u"112.5");
        face->editableTextInterface()->deleteText(-3, 1);
        QCOMPARE(box->text(), u"12.5");
        QVERIFY(Announced(*window_).isEmpty());
        face->setText(QAccessible::Value, HugeText(kTenMegabytes));
        QCOMPARE(box->text().size(), kTextBoxCapacity);
        QCOMPARE(Announced(*window_), CutTold());
    }

  private:
    std::unique_ptr<MainWindow> window_;
};

KESTAVO_WINDOW_TEST_MAIN(HugePasteTest)

#include "huge_paste_test.moc"
