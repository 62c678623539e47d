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

void Record(QAccessibleEvent* event) {
    if (QObject* object = event->object()) gEvents.append({object->objectName(), event->type()});
}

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
        QAccessible::installUpdateHandler(Record);
        QAccessible::setActive(true);
    }
    void init() {
        window_ = ShowWindow();
        gEvents.clear();
    }
    void cleanup() { window_.reset(); }

    void windowIsAFrameWithItsTitle() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), u"Grading - Kestavo 1.0");
    }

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
        gEvents.clear();
        QTest::mouseClick(Find<QPushButton>(*window_, "cmdGrade"), Qt::LeftButton);
        for (const char* label : kResultLabels) QVERIFY2(Announced(label), label);
        QCOMPARE(QAccessible::queryAccessibleInterface(Find(*window_, "lblYourGrdRes"))
                     ->text(QAccessible::Name),
                 u"D+");

        gEvents.clear();
        QTest::mouseClick(Find<QPushButton>(*window_, "cmdClear"), Qt::LeftButton);
        for (const char* label : kResultLabels) QVERIFY2(Announced(label), label);
    }

    void informationBoxReadsAsADialog() {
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
