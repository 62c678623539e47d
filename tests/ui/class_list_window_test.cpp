// The class-list view in the real window: lists opened as the command line
// opens them and by a drop, read back through Qt's accessibility interface
// (what AT-SPI hands screen readers), a mark column chosen from the
// keyboard, the list saved through the file dialog and compared with
// kestavo-grade's own output for the same choices, a long list read in
// steps and stopped, a bad file told, the grading window's boxes followed.

#include "qt/class_list_window.h"
#include "classlist/csv/csv_reader.h"
#include "classlist/input_file.h"
#include "listview/class_list_session.h"
#include "tests/classlist/temporary_directory.h"
#include "tests/listview/kestavo_grade_run.h"
#include "tests/ui/window_fixture.h"
#include "window/window_texts.h"

#include <unistd.h>
#include <QAccessible>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <functional>

using kestavo::ClassListWindow;
using kestavo::MainWindow;
using kestavo::testing::Find;
using kestavo::testing::ShowWindow;

namespace {

// The directory comes from the build as a macro. It holds the same kind of list as class.csv,
// class.xlsx and class.ods.
const std::filesystem::path kFixtures = KESTAVO_LISTVIEW_FIXTURES;

// QString::fromStdString reads its bytes as UTF-8, so the path's narrow string is taken to be
// UTF-8 here.
QString Path(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Every cell of a CSV file's rows.
QList<QStringList> CsvRows(const std::filesystem::path& path) {
    QList<QStringList> rows;
    // The descriptor is opened here and closed here after the loop; the reader only works on it in
    // between.
    const int fd = classlist::OpenForReading(path.string());
    classlist::CsvRowReader reader(fd);
    for (;;) {
        // A result without a value is a failed read and a null row is the end of the file. Both
        // end the loop, so after a failure the rows read so far are returned and the caller's
        // comparison shows the difference.
        const auto row = reader.next();
        if (!row || *row == nullptr) break;
        QStringList cells;
        for (const classlist::Cell& cell : (*row)->cells)
            cells << QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()));
        rows << cells;
    }
    ::close(fd);
    return rows;
}

// The table as assistive tools read it: each cell's name, its column headers first.
QList<QStringList> AccessibleRows(QTableView* view) {
    // An empty result means that the view offers no table interface. Otherwise the first row holds
    // the column headers and table row r is found at r + 1.
    QList<QStringList> rows;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    if (cells == nullptr) return rows;
    QStringList headers;
    for (int c = 0; c < cells->columnCount(); ++c) {
        // The headers are reached through the cells of row 0, the way an assistive tool gets from
        // a cell to its header, so the table must have at least one row.
        QAccessibleInterface* cell = cells->cellAt(0, c);
        const QList<QAccessibleInterface*> header = cell->tableCellInterface()->columnHeaderCells();
        // A cell without a header still adds an empty string, which keeps the headers in step with
        // the columns.
        headers << (header.isEmpty() ? QString() : header.first()->text(QAccessible::Name));
    }
    rows << headers;
    for (int r = 0; r < cells->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < cells->columnCount(); ++c)
            row << cells->cellAt(r, c)->text(QAccessible::Name);
        rows << row;
    }
    return rows;
}

// The columns that the output holds as well: the state columns are the view's own.
QList<QStringList> WithoutStates(QList<QStringList> rows) {
    // The places are prepended and so run from the highest to the lowest. With state columns at 3
    // and 6 the list is 6, 3: removing 6 leaves 3 where it was, whereas removing 3 first would
    // move the other to 5. The first row must exist, since it names the columns.
    QList<int> states;
    for (int c = 0; c < rows[0].size(); ++c)
        if (rows[0][c].startsWith(u"State")) states.prepend(c);
    for (QStringList& row : rows)
        for (const int c : states) row.removeAt(c);
    return rows;
}

// The place of the table's column of that name; -1 for none.
int ColumnNamed(const ClassListWindow* list, const std::string& name) {
    // Gives the first match in the session's column order, which the table shares, so the result
    // serves both session().text() and cellAt().
    for (std::size_t c = 0; c < list->session().columnCount(); ++c)
        if (list->session().columnName(c) == name) return int(c);
    return -1;
}

// `act` runs while a timer hands the file dialog it opens to `answer`.
bool WithFileDialog(const std::function<void()>& act,
                    const std::function<void(QFileDialog&)>& answer) {
    // The dialog runs its own event loop inside `act`, so the code after the call cannot reach it;
    // the timer keeps firing in that loop and can. The result tells whether a file dialog was met
    // at all.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && !seen) {
            // Set before the answer is given, so the dialog is not answered a second time if the
            // timer fires again while `answer` runs or before the dialog has closed.
            seen = true;
            answer(*dialog);
        } else if (++ticks > 500 && QApplication::activeModalWidget() != nullptr) {
            // After more than 500 idle ticks of 10 ms, about five seconds, a modal window that is
            // still open is closed, so that `act` returns and the test fails instead of hanging.
            QApplication::activeModalWidget()->close();
        }
    });
    poll.start();
    act();
    poll.stop();
    return seen;
}

}  // namespace

// Each test function and each data row has a window of its own and a temporary directory of its
// own. Files that a test makes and those kestavo-grade writes for it go into that directory, and
// results are compared from there.
class ClassListWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = ShowWindow();
        dir_ = classlist::MakeTemporaryDirectory("kestavo-list-window");
    }
    void cleanup() {
        // The window goes before the directory, so that no list is still being read from it or
        // saved to it when it is removed.
        window_.reset();
        std::filesystem::remove_all(dir_);
    }

    void theWayInMovesNoControl();
    void aListReadsBackAsKestavoGradeWritesIt_data();
    void aListReadsBackAsKestavoGradeWritesIt();
    void aDroppedFileIsOpened();
    void aMarkColumnChosenFromTheKeyboardIsSavedAsKestavoGradeSavesIt_data();
    void aMarkColumnChosenFromTheKeyboardIsSavedAsKestavoGradeSavesIt();
    void everyChoiceIsReachedFromTheKeyboard();
    void aLongListShowsHowFarItIsAndStops();
    void aBadFileIsToldAndNothingIsWritten();
    void theGradingWindowsBoxesGradeTheList();
    void ctrlOAsksForAList();

  private:
    // Opens a list and waits until the session is idle, in steps of 5 ms up to a nominal 20
    // seconds. The waiting must turn the event loop, because the reading goes on in it. Null means
    // no list window or one still busy, so callers check it first. An idle session alone does not
    // prove that the list was read: that is what graded() and hasList() are asked for.
    ClassListWindow* Opened(const std::filesystem::path& path) {
        window_->openClassList(Path(path));
        ClassListWindow* list = window_->classListWindow();
        if (list == nullptr) return nullptr;
        for (int waited = 0; list->session().busy() && waited < 20000; waited += 5) QTest::qWait(5);
        return list->session().busy() ? nullptr : list;
    }

    std::unique_ptr<MainWindow> window_;
    std::filesystem::path dir_;
};

// The button stands in the free space left of "Reset" and comes right
// after "Out !" in the tab order; the other controls are where they were.
void ClassListWindowTest::theWayInMovesNoControl() {
    auto* button = Find<QPushButton>(*window_, "cmdClassList");
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QStringLiteral("Class list…"));
    // The other controls are tested against this rectangle less its top row of pixels. It covers y
    // from 456 to 480, and adjusted(0, 1, 0, 0) makes that 457 to 480, so a neighbour may share
    // the line at 456 but may not reach further in.
    QCOMPARE(button->geometry(), QRect(8, 456, 97, 25));
    for (const char* other : {"cmdReset", "cmdOut", "cmdTalvane", "cmdMorvessa", "Picture1"})
        QVERIFY2(
            !Find(*window_, other)->geometry().intersects(button->geometry().adjusted(0, 1, 0, 0)),
            other);
    // Two Tabs are followed from a known start: the first must land on the new button, the second
    // on the first threshold box, so the button has been put between two stops without taking
    // either away.
    Find(*window_, "cmdOut")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtAplus"));
}

void ClassListWindowTest::aListReadsBackAsKestavoGradeWritesIt_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("CSV") << QStringLiteral("class.csv");
    QTest::newRow(".xlsx") << QStringLiteral("class.xlsx");
    QTest::newRow(".ods") << QStringLiteral("class.ods");
}

// Opened as `kestavo FILE` opens it: kestavo-grade's suggested column,
// graded, the table read as a screen reader reads it.
void ClassListWindowTest::aListReadsBackAsKestavoGradeWritesIt() {
    QFETCH(QString, fixture);
    ClassListWindow* list = Opened(kFixtures / fixture.toStdString());
    QVERIFY(list != nullptr);
    QCOMPARE(list->windowTitle(), fixture + QStringLiteral(" - Class list - Kestavo 1.0"));
    QVERIFY(list->session().graded());
    // kestavo-grade is told the column by name, while the window had to arrive at the same one by
    // itself. Equal tables therefore also show that the suggestion was "Test 1".
    const auto run = listview::testing::RunKestavoGrade(
        {"--mark", "Test 1", "-o", (dir_ / "graded.csv").string(),
         (kFixtures / fixture.toStdString()).string()},
        dir_);
    // The fixture has rows that get no grade, such as the "no mark" one checked below. The run
    // ends with status 1 for it and has written its output nevertheless.
    QCOMPARE(run.status, 1);
    QList<QStringList> written = CsvRows(dir_ / "graded.csv");
    // The output may hold rows above the column headers that the table does not show. Rows are
    // dropped from its top until one equals the table's header row; if none does, nothing is left
    // and the comparison fails.
    const QList<QStringList> read = WithoutStates(AccessibleRows(list->table()));
    while (!written.isEmpty() && written.first() != read.first()) written.removeFirst();
    // Each cell as a screen reader is handed it: after its column's header,
    // the grades' signs as words.
    for (int r = 1; r < written.size(); ++r) {
        // A row of the file may end early, while the table has a cell in every column, so the
        // missing cells are added as empty ones.
        QStringList& row = written[r];
        while (row.size() < read.first().size()) row << QString();
        // Builds what each cell should say from the file's bare value: under the header "Grade
        // (Test 1)" the value "A-" becomes "Grade (Test 1): A-" and then, with its sign as a word,
        // "Grade (Test 1): A-minus".
        for (int c = 0; c < row.size(); ++c)
            row[c] = QString::fromStdString(kestavo::SpokenText(
                (read.first()[c] + QStringLiteral(": ") + row[c]).toStdString()));
    }
    QCOMPARE(read, written);
    // The expected rows went through SpokenText themselves, so one cell is also compared with a
    // fixed text. Row 0 holds the headers, which makes read[2] the table's row 1.
    QVERIFY(read[2].contains(QStringLiteral("Grade (Test 1): A-minus")));
    // The row headers are the file's lines, as the notes name them.
    QAccessibleTableInterface* cells =
        QAccessible::queryAccessibleInterface(list->table())->tableInterface();
    const auto rowHeaders = cells->cellAt(3, 0)->tableCellInterface()->rowHeaderCells();
    QCOMPARE(rowHeaders.size(), 1);
    QCOMPARE(rowHeaders.first()->text(QAccessible::Name), QStringLiteral("Line 7"));
    const int state = ColumnNamed(list, "State");
    QCOMPARE(cells->cellAt(3, state)->text(QAccessible::Name), QStringLiteral("State: no mark"));
    QCOMPARE(cells->cellAt(4, state)->text(QAccessible::Name), QStringLiteral("State: excused"));
}

void ClassListWindowTest::aDroppedFileIsOpened() {
    // The events point to this data without owning it, so it has to live until both have been
    // handled. sendEvent delivers them at once, before the next statement runs.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path(kFixtures / "class.ods"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
    // The list window must be there as soon as the drop has been handled, even though the reading
    // still goes on; its title and grades are checked once the session is idle.
    ClassListWindow* list = window_->classListWindow();
    QVERIFY(list != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!list->session().busy(), 20000);
    QCOMPARE(list->windowTitle(), QStringLiteral("class.ods - Class list - Kestavo 1.0"));
    QVERIFY(list->session().graded());

    // And another dropped on the list's own window.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(Path(kFixtures / "class.csv"))});
    QDragEnterEvent enterList(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton,
                              Qt::NoModifier);
    // The second file goes to the list window itself, and the same pointer is used afterwards: the
    // new list takes the place of the old one in that window.
    QApplication::sendEvent(list, &enterList);
    QVERIFY(enterList.isAccepted());
    QDropEvent again(QPointF(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &again);
    QVERIFY(again.isAccepted());
    QTRY_VERIFY_WITH_TIMEOUT(!list->session().busy(), 20000);
    QCOMPARE(list->windowTitle(), QStringLiteral("class.csv - Class list - Kestavo 1.0"));
}

void ClassListWindowTest::aMarkColumnChosenFromTheKeyboardIsSavedAsKestavoGradeSavesIt_data() {
    // The last row pairs a CSV input with an .ods output, so the format written has to follow the
    // name chosen in the dialog and not the format that was read.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("output");
    QTest::newRow("CSV to CSV") << QStringLiteral("class.csv") << QStringLiteral("out.csv");
    QTest::newRow(".xlsx to .xlsx") << QStringLiteral("class.xlsx") << QStringLiteral("out.xlsx");
    QTest::newRow(".ods to .ods") << QStringLiteral("class.ods") << QStringLiteral("out.ods");
    QTest::newRow("CSV to .ods") << QStringLiteral("class.csv") << QStringLiteral("out.ods");
}

void ClassListWindowTest::aMarkColumnChosenFromTheKeyboardIsSavedAsKestavoGradeSavesIt() {
    QFETCH(QString, fixture);
    QFETCH(QString, output);
    ClassListWindow* list = Opened(kFixtures / fixture.toStdString());
    QVERIFY(list != nullptr);
    auto* marks = Find<QListWidget>(*list, "markColumns");
    // Home puts the current item at 0 and three steps down bring it to 3, which is "Test 2". Space
    // then ticks it. "Test 1", at 2, was already chosen when the list was opened, so the choice
    // becomes {2, 3} and not {3}.
    marks->setFocus();
    QTest::keyClick(marks, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(marks, Qt::Key_Down);
    QCOMPARE(marks->currentItem()->text(), QStringLiteral("Test 2"));
    QTest::keyClick(marks, Qt::Key_Space);
    QTRY_COMPARE(list->session().choices().marks, (std::vector<std::size_t>{2, 3}));
    QVERIFY(list->session().graded());
    QVERIFY(ColumnNamed(list, "Percentage (Test 2)") > ColumnNamed(list, "Percentage (Test 1)"));

    // The prefix keeps the window's file apart from the one kestavo-grade writes under the plain
    // name in the same directory.
    const QString mine = Path(dir_ / (QStringLiteral("view-") + output).toStdString());
    // Ctrl+S opens the dialog and blocks until it is closed. The accept is queued, so it runs only
    // after the answering callback has returned to the dialog's event loop, with the file name
    // already set.
    const bool asked =
        WithFileDialog([&] { QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier); },
                       [&](QFileDialog& dialog) {
                           dialog.selectFile(mine);
                           QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
                       });
    QVERIFY(asked);
    QVERIFY(std::filesystem::exists(mine.toStdString()));
    QCOMPARE(Find<QLabel>(*list, "status")->text(),
             QStringLiteral("Saved view-") + output +
                 QStringLiteral(". Some rows may be graded wrong, or could not be graded: the "
                                "notes say which."));

    // The same two columns are named in the same order as in the window, so that the result
    // columns come out in the same order too.
    const auto run = listview::testing::RunKestavoGrade(
        {"--mark", "Test 1", "--mark", "Test 2", "-o", (dir_ / output.toStdString()).string(),
         (kFixtures / fixture.toStdString()).string()},
        dir_);
    QCOMPARE(run.status, 1);
    const std::string theirs = listview::testing::ReadFile(dir_ / output.toStdString());
    const std::string ours = listview::testing::ReadFile(mine.toStdString());
    // An .xlsx workbook is compared by its parts, while CSV and .ods output must agree byte for
    // byte.
    if (output.endsWith(u".xlsx"))
        QVERIFY(listview::testing::WorkbookParts(ours) == listview::testing::WorkbookParts(theirs));
    else
        QVERIFY(ours == theirs);
}

// Tab reaches every control of the view, the table among them, and
// comes back round.
void ClassListWindowTest::everyChoiceIsReachedFromTheKeyboard() {
    // A workbook is opened because the sheet box is among the controls that Tab has to reach, and
    // a CSV file has no sheets.
    ClassListWindow* list = Opened(kFixtures / "class.xlsx");
    QVERIFY(list != nullptr);
    // There is no focus widget to send keys to until the window is active, and activation may take
    // a few turns of the event loop.
    QTRY_VERIFY(list->isActiveWindow());
    Find<QWidget>(*list, "open")->setFocus();
    QStringList reached;
    // The walk ends when it is back at "open", where it began. The limit of 40 steps ends it as
    // well if a control keeps Tab to itself; the names that should have followed are then missing
    // from the list.
    for (int step = 0; step < 40; ++step) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        QString name = focus->objectName();
        if (!reached.isEmpty() && name == reached.first()) break;
        reached << name;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Only the presence of each control is required, not its place in the order.
    for (const char* wanted : {"open", "save", "sheet", "headerRow", "markColumns", "fromRow",
                               "fullMark", "fullMarkColumn", "table", "notes", "counts"})
        QVERIFY2(reached.contains(QLatin1String(wanted)), qPrintable(reached.join(u' ')));
}

void ClassListWindowTest::aLongListShowsHowFarItIsAndStops() {
    // The second line gives 40 as the full mark, and i % 41 runs from 0 to 40, so no mark goes
    // above it. The length of the list leaves the reading still under way when openClassList
    // returns.
    std::string text = "Name,Mark\nOut of,40\n";
    for (int i = 0; i < 400'000; ++i) {
        text.append("Student ").append(std::to_string(i)).append(",");
        text.append(std::to_string(i % 41)).append("\n");
    }
    listview::testing::WriteFile(dir_ / "long.csv", text);
    window_->openClassList(Path(dir_ / "long.csv"));
    ClassListWindow* list = window_->classListWindow();
    // No event loop runs between the opening and these checks, so they see the window while the
    // reading is under way.
    QVERIFY(list->session().reading());
    QVERIFY(Find<QProgressBar>(*list, "progress")->isVisible());
    QVERIFY(Find<QPushButton>(*list, "stop")->isVisible());
    // Escape must take effect within the key event itself: the session is expected to be idle on
    // the very next line, without waiting.
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!list->session().busy());
    QCOMPARE(Find<QLabel>(*list, "status")->text(),
             QStringLiteral("The reading of long.csv was stopped."));
    QVERIFY(!Find<QPushButton>(*list, "stop")->isVisible());
    // What had been read before the stop is not kept as a shorter list.
    QVERIFY(!list->session().hasList());

    // Read to its end in the event loop: opening returns at once, reading.
    list->openFile(Path(dir_ / "long.csv"));
    QVERIFY(list->session().reading());
    QTRY_VERIFY_WITH_TIMEOUT(!list->session().busy(), 20000);
    QVERIFY(list->session().graded());
    // The text has 400,002 lines. The header line is no row of the table, but the "Out of" line
    // is.
    QCOMPARE(list->table()->model()->rowCount(), 400'001);  // and the full marks
}

void ClassListWindowTest::aBadFileIsToldAndNothingIsWritten() {
    // The name says CSV but the content starts with a PDF signature, so the refusal has to come
    // from the content.
    listview::testing::WriteFile(dir_ / "report.csv", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    window_->openClassList(Path(dir_ / "report.csv"));
    ClassListWindow* list = window_->classListWindow();
    QTRY_VERIFY(!list->session().busy());
    const auto run = listview::testing::RunKestavoGrade(
        {"--full-mark", "40", (dir_ / "report.csv").string()}, dir_);
    const QString message = Find<QLabel>(*list, "message")->text();
    // The window must tell the failure in the same words as the first message of kestavo-grade for
    // the same file.
    QCOMPARE(message.toStdString(), listview::testing::Messages(run.said).at(0));
    QVERIFY(!Find<QPushButton>(*list, "save")->isEnabled());
    QVERIFY(window_->isVisible());
    // The two entries are report.csv, written above, and the text file left by the run of
    // kestavo-grade. A third would mean that an output had been started.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);  // and said.txt
}

// The eleven boxes as they stand: an A- of 88 makes 87 % a B+.
void ClassListWindowTest::theGradingWindowsBoxesGradeTheList() {
    ClassListWindow* list = Opened(kFixtures / "class.csv");
    QVERIFY(list != nullptr);
    const std::size_t grade = std::size_t(ColumnNamed(list, "Grade (Test 1)"));
    // The grade before the change is checked first; without it the later change to B+ would prove
    // nothing.
    QCOMPARE(list->session().text(1, grade), std::string("A-"));
    // No button is pressed: the edit alone has to reach the open list. The grades may follow a
    // little later, so the new one is waited for.
    Find<QLineEdit>(*window_, "txtAminus")->setText(QStringLiteral("88"));
    QTRY_COMPARE(list->session().text(1, grade), std::string("B+"));
    // Reset puts the usual thresholds back into the boxes, and the list has to follow that as it
    // followed the typed one.
    QTest::mouseClick(Find<QPushButton>(*window_, "cmdReset"), Qt::LeftButton);
    QTRY_COMPARE(list->session().text(1, grade), std::string("A-"));
}

// Turning the dialog down still leaves a list window open, but one without a list.
void ClassListWindowTest::ctrlOAsksForAList() {
    const bool asked =
        WithFileDialog([&] { QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier); },
                       [](QFileDialog& dialog) { dialog.reject(); });
    QVERIFY(asked);
    QVERIFY(window_->classListWindow() != nullptr);
    QVERIFY(!window_->classListWindow()->session().hasList());
}

KESTAVO_WINDOW_TEST_MAIN(ClassListWindowTest)
#include "class_list_window_test.moc"
