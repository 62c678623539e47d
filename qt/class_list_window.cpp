/*
 * Lets the user open a class list, choose how it is graded, and see, summarise and save the
 * result. The session holds the list and its grading; the widgets only mirror it. A user's action
 * changes the session, then refresh() brings the window up to date, rebuilding the lists through
 * showList() when the session's generation has moved. Long work runs in short steps from the
 * reader_ timer, so it stays on the window's own thread. While code fills the controls, filling_
 * is set, so that their signals are not taken for the user's choices.
 */
#include "qt/class_list_window.h"

#include "classlist/messages.h"
#include "grading/grade_scale.h"
#include "grading/number_text.h"
#include "listview/class_list_session.h"
#include "listview/list_texts.h"
#include "qt/announcer.h"
#include "qt/class_list_model.h"
#include "qt/grade_chart.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace kestavo {
namespace {

using listview::FullMarkChoice;

// How long one step of reading keeps the event loop: short enough that
// the window answers at once, long enough that a large list is read fast.
constexpr std::chrono::milliseconds kReadingSlice{10};
// Typing in a box grades again once it pauses.
constexpr int kTypingPauseMs = 400;
// A column is made as wide as its header and its first rows' texts, never
// wider than this: the rows past them are not asked for.
constexpr int kWidestColumn = 320;
constexpr std::size_t kRowsMeasured = 50;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Qt splits the filters at ";;" and offers the first at the start; the patterns in brackets decide
// which files are listed.
const char kOpenFilters[] =
    "Class lists (*.csv *.xlsx *.ods *.txt *.tsv);;CSV (*.csv *.txt *.tsv);;Workbooks (*.xlsx "
    "*.ods);;All files (*)";

// The formats a graded list is saved in, each with the name it ends in:
// kestavo-grade decides the format by the name.
struct SaveFormat {
    // The dialog hands this text back when the filter is picked, and chooseSaveFile() finds the
    // format by comparing it whole.
    const char* filter;
    // Written in lower case and without the dot, since it is compared with the lowered suffix of
    // the open list.
    const char* suffix;
};
constexpr SaveFormat kSaveFormats[] = {
    {"Excel workbook (*.xlsx)", "xlsx"},
    {"OpenDocument spreadsheet (*.ods)", "ods"},
    {"CSV (*.csv)", "csv"},
};

// The first local file among dropped or given URLs.
QString LocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    // Web addresses are passed over, and of several local files only the first is taken.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

// The window's first size: room for a list's columns, within the screen.
QSize FittingSize(const QScreen* screen) {
    // Each side is limited by itself: with 1280 by 720 available, 95% is 1216 by 684, so the
    // window opens at 1100 by 684.
    const QSize wanted(1100, 720);
    if (screen == nullptr) return wanted;
    return wanted.boundedTo(screen->availableGeometry().size() * 0.95);
}

// The index one past the passing grades stands for the failing one, so a loop that runs up to and
// including kPassingGradeCount names every grade.
QString Letter(std::size_t row) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    const std::string_view letter =
        row < grading::kPassingGradeCount ? scale.passingRows[row].letter : scale.failingRow.letter;
    return QString::fromUtf8(letter.data(), qsizetype(letter.size()));
}

// As with Letter(), the index just past the class bands names the rows without a class.
QString ClassName(std::size_t band) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    const std::string_view name =
        band < grading::kClassBandCount ? scale.classBands[band].classText : scale.noClassText;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

}  // namespace

// The order matters: the model needs the session, buildControls() hands the model to the table,
// and refresh() writes to widgets that must exist by then. The thresholds are set before anything
// can be opened.
ClassListWindow::ClassListWindow(ThresholdSource thresholds, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(std::make_unique<listview::ClassListSession>()),
      thresholds_(std::move(thresholds)),
      announcer_(new Announcer(this)) {
    setObjectName(QStringLiteral("ClassList"));
    setWindowTitle(QString::fromLatin1(listview::kListWindowTitle));
    setAcceptDrops(true);
    model_ = new ClassListModel(*session_, this);
    session_->setThresholds(thresholds_());
    buildControls();
    bindShortcuts();
    // A zero interval fires whenever the event loop has dealt with its waiting events, so clicks
    // and repaints get their turn between two steps of reading.
    reader_.setInterval(0);
    connect(&reader_, &QTimer::timeout, this, &ClassListWindow::readOn);
    // Starting a running timer begins its wait again, so a burst of changes leads to one grading,
    // 400 ms after the last of them.
    choicesDelay_.setSingleShot(true);
    choicesDelay_.setInterval(kTypingPauseMs);
    connect(&choicesDelay_, &QTimer::timeout, this, &ClassListWindow::applyChoices);
    thresholdsDelay_.setSingleShot(true);
    thresholdsDelay_.setInterval(kTypingPauseMs);
    // The thresholds are fetched when the wait ends, not when it starts, so the grading uses the
    // latest ones.
    connect(&thresholdsDelay_, &QTimer::timeout, this, [this] {
        session_->setThresholds(thresholds_());
        refresh();
    });
    resize(FittingSize(screen()));
    refresh();
}

// The widgets go after the session: the table lets go of the model that
// asks the session first.
ClassListWindow::~ClassListWindow() {
    table_->setModel(nullptr);
}

// -- Building ------------------------------------------------------------------

void ClassListWindow::buildControls() {
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    open_ = new QPushButton(QStringLiteral("&Open…"), this);
    open_->setObjectName(QStringLiteral("open"));
    open_->setAccessibleDescription(QStringLiteral("Opens a class list: CSV, .xlsx or .ods"));
    save_ = new QPushButton(QStringLiteral("&Save…"), this);
    save_->setObjectName(QStringLiteral("save"));
    save_->setAccessibleDescription(
        QStringLiteral("Saves the graded list as .xlsx, .ods or CSV, as kestavo-grade writes it"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("Reading"));
    stop_ = new QPushButton(QStringLiteral("S&top"), this);
    stop_->setObjectName(QStringLiteral("stop"));
    stop_->setAccessibleDescription(QStringLiteral("Stops reading the list"));
    top->addWidget(open_);
    top->addWidget(save_);
    top->addWidget(status_, 1);
    top->addWidget(progress_);
    top->addWidget(stop_);
    root->addLayout(top);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    // Left to itself, QLabel guesses whether a text is markup; a message that quotes something
    // like "<b>" must appear as written.
    message_->setTextFormat(Qt::PlainText);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setStyleSheet(QStringLiteral("QLabel { color: #A00000; font-weight: bold; }"));
    root->addWidget(message_);

    auto* middle = new QHBoxLayout;
    middle->addWidget(buildChoices());
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("table"));
    table_->setAccessibleName(QStringLiteral("Graded class list"));
    table_->setModel(model_);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control instead of walking through its cells, which could
    // be thousands; the arrow keys move inside it.
    table_->setTabKeyNavigation(false);
    // Rows of one height that is never measured: the table asks only for the
    // rows it shows, however long the list.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With word wrap off a row is one line of text, so the font's height and 6 pixels of room are
    // enough.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // The user may drag the columns. sizeColumns() gives them their first widths, as fitting them
    // to their contents would make the view measure cells itself.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    middle->addWidget(table_, 1);
    root->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    auto* notesBox = new QGroupBox(QStringLiteral("Notes"), this);
    auto* notesLayout = new QVBoxLayout(notesBox);
    notes_ = new QListWidget(notesBox);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setAccessibleName(QStringLiteral("Notes"));
    notes_->setWordWrap(true);
    notesLayout->addWidget(notes_);
    bottom->addWidget(notesBox, 3);
    QWidget* summary = buildSummary();
    bottom->addWidget(summary, 2);
    // The table takes what the window gains; notes and summary keep their height.
    const int bottomHeight = notes_->fontMetrics().height() * 18;
    // The limit is 18 lines of text: a font 16 pixels high gives 288 pixels.
    notesBox->setMaximumHeight(bottomHeight);
    notesBox->setAccessibleName(QStringLiteral("Notes"));
    summary->setMaximumHeight(bottomHeight);
    root->addLayout(bottom);

    connect(open_, &QPushButton::clicked, this, &ClassListWindow::chooseFile);
    connect(save_, &QPushButton::clicked, this, &ClassListWindow::chooseSaveFile);
    // The session is cancelled and the timer stopped before the window is refreshed, so no further
    // step runs and the refresh shows the stopped state. announceOutcome() speaks only of gradings
    // and messages, so the status is announced here.
    connect(stop_, &QPushButton::clicked, this, [this] {
        session_->cancel();
        reader_.stop();
        refresh();
        announce(FromUtf8(session_->status()));
    });
}

// Builds the controls that fillChoices() fills and applyChoices() reads back. Picks are applied at
// once, typed values after a pause. Signals that Qt also sends when code changes a control must
// test filling_; QComboBox::activated comes only from the user, so the sheet's handler needs no
// test.
QWidget* ClassListWindow::buildChoices() {
    auto* box = new QGroupBox(QStringLiteral("Choices"), this);
    box->setAccessibleName(QStringLiteral("Choices"));
    // Kept so that refresh() can disable the whole group while there is no list.
    choices_ = box;
    box->setMaximumWidth(300);
    auto* form = new QFormLayout(box);

    sheet_ = new QComboBox(box);
    sheet_->setObjectName(QStringLiteral("sheet"));
    sheetLabel_ = new QLabel(QStringLiteral("Sh&eet:"), box);
    sheetLabel_->setBuddy(sheet_);
    form->addRow(sheetLabel_, sheet_);

    header_ = new QSpinBox(box);
    header_->setObjectName(QStringLiteral("headerRow"));
    // Zero means that the header row is found rather than given: fillChoices() puts a text in its
    // place, and applyChoices() turns it into an empty choice.
    header_->setRange(0, 1048576);
    auto* headerLabel = new QLabel(QStringLiteral("&Header row:"), box);
    headerLabel->setBuddy(header_);
    form->addRow(headerLabel, header_);

    marks_ = new QListWidget(box);
    marks_->setObjectName(QStringLiteral("markColumns"));
    marks_->setMinimumHeight(120);
    marks_->setAccessibleName(QStringLiteral("Mark columns"));
    // The columns chosen are the ones selected: a click, Space, or a screen
    // reader's toggle selects one more, or one less.
    marks_->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* marksLabel = new QLabel(QStringLiteral("&Mark columns (the selected ones):"), box);
    marksLabel->setBuddy(marks_);
    form->addRow(marksLabel);
    form->addRow(marks_);

    // Where the full marks come from, and the two that are typed or picked,
    // each with a label of its own that screen readers read with it.
    auto* fullMarkBox = new QGroupBox(QStringLiteral("Full mark"), box);
    fullMarkBox->setAccessibleName(QStringLiteral("Full mark"));
    auto* fullMarkForm = new QFormLayout(fullMarkBox);
    fullMarkFrom_ = new QButtonGroup(fullMarkBox);
    fromRow_ = new QRadioButton(QStringLiteral("From the &row of full marks"), fullMarkBox);
    fromRow_->setObjectName(QStringLiteral("fromRow"));
    fromNumber_ = new QRadioButton(QStringLiteral("One &number for every row"), fullMarkBox);
    fromNumber_->setObjectName(QStringLiteral("fromNumber"));
    fromColumn_ = new QRadioButton(QStringLiteral("Each row's own, from a &column"), fullMarkBox);
    fromColumn_->setObjectName(QStringLiteral("fromColumn"));
    // The buttons' ids are the values of the enum, so that fillChoices() can look a button up by
    // its source and applyChoices() can cast the checked id back. A new source needs a button
    // here.
    fullMarkFrom_->addButton(fromRow_, int(FullMarkChoice::Source::Row));
    fullMarkFrom_->addButton(fromNumber_, int(FullMarkChoice::Source::Number));
    fullMarkFrom_->addButton(fromColumn_, int(FullMarkChoice::Source::Column));
    fullMark_ = new QLineEdit(fullMarkBox);
    fullMark_->setObjectName(QStringLiteral("fullMark"));
    auto* numberLabel = new QLabel(QStringLiteral("F&ull mark:"), fullMarkBox);
    numberLabel->setBuddy(fullMark_);
    fullMarkColumn_ = new QComboBox(fullMarkBox);
    fullMarkColumn_->setObjectName(QStringLiteral("fullMarkColumn"));
    auto* columnLabel = new QLabel(QStringLiteral("Full mark co&lumn:"), fullMarkBox);
    columnLabel->setBuddy(fullMarkColumn_);
    fullMarkForm->addRow(fromRow_);
    fullMarkForm->addRow(fromNumber_);
    fullMarkForm->addRow(fromColumn_);
    fullMarkForm->addRow(numberLabel, fullMark_);
    fullMarkForm->addRow(columnLabel, fullMarkColumn_);
    form->addRow(fullMarkBox);

    connect(sheet_, &QComboBox::activated, this, [this] { applyChoices(); });
    // Typing 12 passes through 1, so the value waits for a pause before it is applied.
    connect(header_, &QSpinBox::valueChanged, this, [this] {
        if (!filling_) choicesDelay_.start();
    });
    connect(marks_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_) applyChoices();
    });
    // One change of button sends two signals, for the button switched off and for the one switched
    // on; taking the second alone applies the choice once.
    connect(fullMarkFrom_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && !filling_) applyChoices();
    });
    // Typing a full mark also picks its radio button. That is done under filling_, or the button's
    // signal would apply the first digit at once: 50 would be graded as 5 before the 0 is typed.
    connect(fullMark_, &QLineEdit::textEdited, this, [this] {
        if (filling_) return;
        if (!fromNumber_->isChecked()) {
            const bool wasFilling = filling_;
            filling_ = true;
            fromNumber_->setChecked(true);
            filling_ = wasFilling;
        }
        choicesDelay_.start();
    });
    // Enter, or leaving the box, ends the wait. Without a pending change nothing is applied, so
    // just tabbing through the box does not grade the list again.
    connect(fullMark_, &QLineEdit::editingFinished, this, [this] {
        if (choicesDelay_.isActive()) applyChoices();
    });
    // The radio button follows the column picked, silently, so that the single call below applies
    // source and column together.
    connect(fullMarkColumn_, &QComboBox::activated, this, [this] {
        if (filling_) return;
        filling_ = true;
        fromColumn_->setChecked(true);
        filling_ = false;
        applyChoices();
    });
    return box;
}

QWidget* ClassListWindow::buildSummary() {
    auto* box = new QGroupBox(QStringLiteral("Summary"), this);
    box->setAccessibleName(QStringLiteral("Summary"));
    auto* layout = new QVBoxLayout(box);
    summaryColumn_ = new QComboBox(box);
    summaryColumn_->setObjectName(QStringLiteral("summaryColumn"));
    summaryColumnLabel_ = new QLabel(QStringLiteral("Summary &of:"), box);
    summaryColumnLabel_->setBuddy(summaryColumn_);
    auto* column = new QHBoxLayout;
    column->addWidget(summaryColumnLabel_);
    column->addWidget(summaryColumn_, 1);
    summaryHeadline_ = new QLabel(box);
    summaryHeadline_->setObjectName(QStringLiteral("summaryHeadline"));
    summaryHeadline_->setWordWrap(true);
    auto* figures = new QHBoxLayout;
    counts_ = new QTableWidget(box);
    counts_->setObjectName(QStringLiteral("counts"));
    counts_->setAccessibleName(QStringLiteral("Rows of each grade and class"));
    counts_->setColumnCount(3);
    counts_->setHorizontalHeaderLabels(
        {QStringLiteral("Grade or class"), QStringLiteral("Rows"), QStringLiteral("Share")});
    counts_->verticalHeader()->hide();
    counts_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    counts_->verticalHeader()->setDefaultSectionSize(counts_->fontMetrics().height() + 4);
    counts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    counts_->setTabKeyNavigation(false);
    // Without this bar the columns must fit, which fillSummary() sees to by setting a minimum
    // width.
    counts_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    counts_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    chart_ = new GradeChart(box);
    chart_->setObjectName(QStringLiteral("chart"));
    figures->addWidget(counts_);
    figures->addWidget(chart_, 1);
    figures_ = new QLabel(box);
    figures_->setObjectName(QStringLiteral("figures"));
    figures_->setWordWrap(true);
    layout->addLayout(column);
    layout->addWidget(summaryHeadline_);
    layout->addLayout(figures, 1);
    layout->addWidget(figures_);
    // This signal also comes when the box is refilled; fillSummaryColumns() silences it and fills
    // the summary itself at the end.
    connect(summaryColumn_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) fillSummary();
    });
    return box;
}

// The keys are the platform's usual ones, and they work wherever the focus is in the window. They
// do not depend on the buttons, so saving can be asked for while its button is disabled;
// chooseSaveFile() checks for that.
void ClassListWindow::bindShortcuts() {
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, &ClassListWindow::chooseFile);
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, &ClassListWindow::chooseSaveFile);
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

// -- Opening ---------------------------------------------------------------------

void ClassListWindow::openFile(const QString& path) {
    show();
    raise();
    activateWindow();
    // Fetched anew because thresholdsChanged() passes over changes made while no list is open.
    session_->setThresholds(thresholds_());
    session_->open(ToUtf8(path));
    // Opening may already have ended, for example in a failure; the timer runs only when steps are
    // left.
    if (session_->busy()) reader_.start();
    refresh();
}

void ClassListWindow::chooseFile() {
    // The dialog starts in the folder of the open list; an empty folder leaves the start to Qt.
    const QString folder =
        session_->hasList() ? QFileInfo(FromUtf8(session_->path())).absolutePath() : QString();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open a class list"),
                                                      folder, QString::fromLatin1(kOpenFilters));
    // An empty path means that the dialog was cancelled, and the present list stays.
    if (!path.isEmpty()) openFile(path);
}

// Each tick works for about one slice and then refreshes, so that the progress moves. When step()
// returns true the timer stops first, and the refresh shows the end state.
void ClassListWindow::readOn() {
    if (session_->step(kReadingSlice)) reader_.stop();
    refresh();
}

void ClassListWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here never reaches dropEvent(), so the pointer already tells
    // that the content cannot be dropped.
    if (!LocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ClassListWindow::dropEvent(QDropEvent* event) {
    const QString path = LocalFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    openFile(path);
}

void ClassListWindow::keyPressEvent(QKeyEvent* event) {
    // Escape goes through the button, so both ways of stopping do the same. When nothing is being
    // read, the key is passed on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        session_->reading()) {
        stop_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// -- Showing ---------------------------------------------------------------------

void ClassListWindow::refresh() {
    const bool reading = session_->reading();
    status_->setText(FromUtf8(session_->status()));
    progress_->setVisible(session_->busy());
    if (const auto share = session_->progress()) {
        // The session's share is a fraction, the bar counts in hundredths: 0.256 becomes 25.
        progress_->setRange(0, 100);
        progress_->setValue(int(*share * 100));
    } else {
        progress_->setRange(0, 0);  // how far is not known: busy
    }
    stop_->setVisible(reading);
    const auto& message = session_->message();
    message_->setText(message ? FromUtf8(*message) : QString());
    message_->setVisible(message.has_value());
    save_->setEnabled(session_->graded());
    choices_->setEnabled(session_->hasList());
    // Rebuilding on every step of reading would be slow and would throw away the table's current
    // cell and selection again and again.
    if (session_->generation() != shownGeneration_) showList();
    announceOutcome();
}

// Once a grading ends, or a reading fails, screen readers are told: the
// summary, or why there is none.
void ClassListWindow::announceOutcome() {
    // Nothing is recorded while work goes on, so the outcome still counts as new when it ends.
    if (session_->busy()) return;
    const std::optional<std::string>& message = session_->message();
    // Gradings are told apart by their count, not by their text: grading again with the same
    // result is announced again.
    const bool graded = session_->gradings() != announcedGradings_;
    if (!graded && message == announcedMessage_) return;
    // Both are stored even if nothing is then said. A message that goes away is thereby forgotten,
    // and the same message is announced anew if it comes back.
    announcedGradings_ = session_->gradings();
    announcedMessage_ = message;
    if (session_->graded() && graded)
        announce(FromUtf8(session_->announcement()));
    else if (message)
        announce(FromUtf8(*message));
}

// Rebuilds everything that depends on the list. The generation is noted first, so that a refresh()
// reached from in here does not start the same rebuilding again. The model is reset before
// sizeColumns(), which can only size columns the header already knows.
void ClassListWindow::showList() {
    shownGeneration_ = session_->generation();
    setWindowTitle(FromUtf8(session_->title()));
    model_->refresh();
    fillChoices();
    fillNotes();
    fillSummaryColumns();
    sizeColumns();
    const QString path = FromUtf8(session_->path());
    // A new list is shown with the keyboard in its table.
    if (path != shownPath_) {
        // Only another path moves the focus. Grading the same file again leaves the keyboard where
        // it is, perhaps in the box being typed in.
        shownPath_ = path;
        table_->setFocus();
        // The model's reset has cleared the current cell, so the first one is chosen, provided the
        // list has a row.
        if (model_->rowCount() > 0 && !table_->currentIndex().isValid())
            table_->setCurrentIndex(model_->index(0, 0));
    }
    emit shown();
}

void ClassListWindow::fillChoices() {
    // Clearing and filling the controls sends their signals; without the flag applyChoices() would
    // read them half filled and overwrite the session's choices.
    filling_ = true;
    const listview::ListChoices& choices = session_->choices();

    sheet_->clear();
    const auto& sheets = session_->sheets();
    const bool workbook = session_->workbook();
    sheetLabel_->setVisible(workbook);
    sheet_->setVisible(workbook);
    int current = -1;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QString name = FromUtf8(sheets[i].name);
        // The bare name goes along as the item's data, because the text shown may end in "
        // (hidden)"; applyChoices() reads the data.
        sheet_->addItem(sheets[i].hidden ? name + QStringLiteral(" (hidden)") : name, name);
        // A sheet chosen by name wins; otherwise it is the first that is not hidden. With a hidden
        // sheet, then two visible ones, current becomes 1 and stays there, as the test for a
        // negative value fails at the third.
        const bool chosen =
            choices.sheet ? *choices.sheet == sheets[i].name : current < 0 && !sheets[i].hidden;
        if (chosen) current = int(i);
    }
    // The sheets' names are not known yet, so a single entry with empty data tells which sheet
    // will be used.
    if (sheets.empty() && workbook)
        sheet_->addItem(QStringLiteral("the first that is not hidden"), QString());
    sheet_->setCurrentIndex(std::max(current, 0));

    const auto line = session_->headerLine();
    // A spin box shows this text in place of its lowest value, here 0, so the line that was found
    // can be read without being a choice.
    header_->setSpecialValueText(line ? QStringLiteral("found: line %1").arg(*line)
                                      : QStringLiteral("found"));
    header_->setValue(int(choices.headerLine.value_or(0)));

    marks_->clear();
    fullMarkColumn_->clear();
    // Item i of both controls is column i of the list. applyChoices() relies on this when it turns
    // item numbers back into columns.
    const std::vector<std::string> names = session_->headerNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(FromUtf8(names[i]), marks_);
        item->setSelected(std::find(choices.marks.begin(), choices.marks.end(), i) !=
                          choices.marks.end());
        fullMarkColumn_->addItem(FromUtf8(names[i]));
    }
    if (!choices.marks.empty() && choices.marks.front() < names.size())
        marks_->setCurrentRow(int(choices.marks.front()), QItemSelectionModel::NoUpdate);

    const auto rowLine = session_->fullMarkRowLine();
    fromRow_->setText(rowLine
                          ? QStringLiteral("From the &row of full marks (line %1)").arg(*rowLine)
                          : QStringLiteral("From the &row of full marks"));
    fullMarkFrom_->button(int(choices.fullMark.source))->setChecked(true);
    const QString number = FromUtf8(choices.fullMark.number);
    // Setting the text moves the cursor to its end, which would disturb someone editing in the
    // middle, so an equal text is left alone.
    if (fullMark_->text() != number) fullMark_->setText(number);
    // A column beyond the headers of this list cannot be shown, and the box keeps the entry it
    // has.
    if (choices.fullMark.column < names.size())
        fullMarkColumn_->setCurrentIndex(int(choices.fullMark.column));
    filling_ = false;
}

void ClassListWindow::fillNotes() {
    notes_->clear();
    for (const classlist::OutcomeNote& note : session_->notes()) {
        auto* item = new QListWidgetItem(FromUtf8(note.text), notes_);
        if (note.mayBeWrong) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setToolTip(QStringLiteral("Rows that may be graded wrong, or not at all"));
        }
    }
}

void ClassListWindow::fillSummaryColumns() {
    // The choice is kept by position over the rebuild. If the third column was shown and only two
    // are left, the first is shown.
    const int chosen = summaryColumn_->currentIndex();
    filling_ = true;
    summaryColumn_->clear();
    const std::vector<classlist::ColumnSummary> summaries = session_->summaries();
    for (const classlist::ColumnSummary& summary : summaries)
        summaryColumn_->addItem(FromUtf8(summary.markColumn));
    summaryColumn_->setCurrentIndex(chosen >= 0 && chosen < int(summaries.size()) ? chosen : 0);
    filling_ = false;
    // Called outright, since the signal was silenced and the figures may be new even where the
    // position is the same.
    fillSummary();
}

void ClassListWindow::fillSummary() {
    const std::vector<classlist::ColumnSummary> summaries = session_->summaries();
    // With a single mark column there is nothing to choose between.
    summaryColumn_->setVisible(summaries.size() > 1);
    summaryColumnLabel_->setVisible(summaries.size() > 1);
    const int at = summaryColumn_->currentIndex();
    // The rows are appended one by one below, so the old ones must go first, also when there is no
    // summary to show.
    counts_->setRowCount(0);
    if (at < 0 || at >= int(summaries.size())) {
        summaryHeadline_->clear();
        figures_->clear();
        chart_->setSummary({}, std::nullopt);
        return;
    }
    const classlist::ColumnSummary& shown = summaries[std::size_t(at)];
    const classlist::Summary& figures = shown.figures;
    const std::string text = classlist::SummaryText(shown.markColumn, figures);
    // The headline is the summary's first line; if it has no line break, find() gives npos and the
    // whole text is taken.
    summaryHeadline_->setText(FromUtf8(text.substr(0, text.find('\n'))));
    figures_->setText(QStringLiteral("Percentage: ") +
                      FromUtf8(classlist::PercentageFigures(figures)));
    chart_->setSummary(FromUtf8(shown.markColumn), figures);
    // Shares are of the graded rows: 6 of 24 gives 25 percent. With no graded rows the share is 0,
    // which avoids dividing zero by zero.
    const auto addRow = [this, &figures](const QString& name, std::size_t count) {
        const int row = counts_->rowCount();
        counts_->insertRow(row);
        const double share =
            figures.graded == 0 ? 0 : 100.0 * double(count) / double(figures.graded);
        counts_->setItem(row, 0, new QTableWidgetItem(name));
        counts_->setItem(row, 1, new QTableWidgetItem(QString::number(count)));
        counts_->setItem(row, 2, new QTableWidgetItem(FromUtf8(classlist::PercentText(share))));
    };
    // Both loops include their upper bound, the entry for the failing grade and the one for no
    // class, so the arrays of figures hold one entry more than the constants say.
    for (std::size_t row = 0; row <= grading::kPassingGradeCount; ++row)
        addRow(Letter(row), figures.grades[row]);
    for (std::size_t band = 0; band <= grading::kClassBandCount; ++band)
        addRow(ClassName(band), figures.classes[band]);
    counts_->resizeColumnsToContents();
    // Room for the columns, the vertical scroll bar and the frame on both sides: 180, 16 and a
    // frame of 1 make 198 pixels.
    counts_->setMinimumWidth(counts_->horizontalHeader()->length() +
                             counts_->verticalScrollBar()->sizeHint().width() +
                             2 * counts_->frameWidth());
}

// Runs whenever the list is shown anew, so widths the user has dragged are set again too. A header
// 60 pixels wide asks for 84 and a cell of 100 for 112, so the column gets 112; a cell of 400 is
// cut to 320.
void ClassListWindow::sizeColumns() {
    const QFontMetrics metrics(table_->font());
    const std::size_t rows = std::min(kRowsMeasured, session_->rowCount());
    for (std::size_t column = 0; column < session_->columnCount(); ++column) {
        int width = metrics.horizontalAdvance(FromUtf8(session_->columnName(column))) + 24;
        for (std::size_t row = 0; row < rows; ++row)
            width = std::max(width,
                             metrics.horizontalAdvance(FromUtf8(session_->text(row, column))) + 12);
        table_->horizontalHeader()->resizeSection(int(column), std::min(width, kWidestColumn));
    }
}

// -- Choosing and saving ---------------------------------------------------------

void ClassListWindow::applyChoices() {
    // All controls are read below, so a grading still waiting for a pause would only repeat this
    // one.
    choicesDelay_.stop();
    if (!session_->hasList()) return;
    // Starts from the session's own choices, so that what is not set below, such as a sheet never
    // chosen, stays as it was.
    listview::ListChoices choices = session_->choices();
    const QString sheet = sheet_->currentData().toString();
    if (session_->workbook() && !session_->sheets().empty()) {
        const auto& sheets = session_->sheets();
        const auto firstVisible = std::find_if(sheets.begin(), sheets.end(),
                                               [](const listview::Sheet& s) { return !s.hidden; });
        // The sheet shown by default is not made a choice. While none is stored, the first visible
        // sheet leaves it empty; once the user has picked another, going back to the first stores
        // its name.
        const bool isDefault =
            firstVisible != sheets.end() && FromUtf8(firstVisible->name) == sheet && !choices.sheet;
        if (!isDefault) choices.sheet = ToUtf8(sheet);
    }
    choices.headerLine =
        header_->value() == 0 ? std::nullopt : std::optional<std::size_t>(header_->value());
    // Collected from top to bottom, so the mark columns come in the list's order, not in the order
    // they were clicked.
    choices.marks.clear();
    for (int i = 0; i < marks_->count(); ++i)
        if (marks_->item(i)->isSelected()) choices.marks.push_back(std::size_t(i));
    choices.fullMark.source = FullMarkChoice::Source(fullMarkFrom_->checkedId());
    // Number and column are stored whichever source is checked, so switching the source and back
    // does not lose them.
    choices.fullMark.number = ToUtf8(fullMark_->text());
    // An empty box has index -1, which would turn into a huge column number.
    choices.fullMark.column = std::size_t(std::max(fullMarkColumn_->currentIndex(), 0));
    session_->choose(std::move(choices));
    // A choice can call for more work in steps, which the timer then carries on as after opening.
    if (session_->busy()) reader_.start();
    refresh();
}

// Meant to be called on each change of the thresholds; the wait gathers quick changes. Without a
// list there is nothing to grade, and openFile() fetches the thresholds itself.
void ClassListWindow::thresholdsChanged() {
    if (session_->hasList()) thresholdsDelay_.start();
}

void ClassListWindow::chooseSaveFile() {
    // The keyboard shortcut gets here even when the button is disabled, so the reason is announced
    // instead of opening a dialog.
    if (!session_->graded()) {
        announce(FromUtf8(session_->message().value_or(listview::kNothingToSave)));
        return;
    }
    const QFileInfo list(FromUtf8(session_->path()));
    // The copy is offered in the list's own format where that can be written: "Marks.XLSX"
    // suggests xlsx, while a .txt or .tsv list suggests csv.
    QString suffix = list.suffix().toLower();
    if (suffix != u"xlsx" && suffix != u"ods") suffix = QStringLiteral("csv");
    // Only the last ending is taken off the name, so "term.1.csv" becomes "term.1-graded.csv" in
    // the same folder.
    QFileDialog dialog(
        this, QStringLiteral("Save the graded class list"),
        list.absolutePath() + u'/' + list.completeBaseName() + QStringLiteral("-graded.") + suffix);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const SaveFormat& format : kSaveFormats) filters << QString::fromLatin1(format.filter);
    dialog.setNameFilters(filters);
    // The filter and the suffix must agree from the start, because filterSelected tells only of
    // later picks.
    for (const SaveFormat& format : kSaveFormats)
        if (suffix == QLatin1String(format.suffix)) {
            dialog.selectNameFilter(QString::fromLatin1(format.filter));
            dialog.setDefaultSuffix(suffix);
        }
    // A name typed without an ending gets the one of the filter picked. The dialog is also the
    // connection's context, so the lambda never outlives what it refers to.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        for (const SaveFormat& format : kSaveFormats)
            if (filter == QLatin1String(format.filter))
                dialog.setDefaultSuffix(QString::fromLatin1(format.suffix));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    save(dialog.selectedFiles().first());
}

void ClassListWindow::save(const QString& path) {
    const auto saved = session_->save(ToUtf8(path));
    // Success and failure both carry a text for the user, so one string serves the status line and
    // the announcement.
    const QString said = FromUtf8(saved ? *saved : saved.error());
    status_->setText(said);
    if (!saved) {
        // Written straight into the label, and so is the status above: the next refresh() replaces
        // both with what the session says.
        message_->setText(said);
        message_->setVisible(true);
    }
    announce(said);
}

void ClassListWindow::announce(const QString& text) {
    announcer_->announce(text);
}

}  // namespace kestavo
