#pragma once

#include "listview/choices.h"

#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace listview {
class ClassListSession;
}

namespace kestavo {

class Announcer;
class ClassListModel;
class GradeChart;

// The class-list view: a window of its own beside the grading window, a thin
// Qt view of a listview::ClassListSession. A list opened (by its button or
// Ctrl+O, by a file dropped on it, or from the command line) is read a few
// rows at a time from the event loop, with its progress shown and a button
// (or Escape) to stop it; then its choices, the graded table, the notes and
// the summary are shown, and Save (Ctrl+S) writes it as kestavo-grade does.
// The scale is the grading window's eleven boxes, as they stand.
class ClassListWindow : public QWidget {
    Q_OBJECT

  public:
    using ThresholdSource = std::function<listview::Thresholds()>;
    explicit ClassListWindow(ThresholdSource thresholds, QWidget* parent = nullptr);
    ~ClassListWindow() override;

    // Reads the list at `path`; the window shows it once it is read.
    void openFile(const QString& path);
    // Asks for a list to open.
    void chooseFile();
    // Asks for a file to save the graded list in, and saves it there.
    void chooseSaveFile();
    // The grading window's lowest marks have changed: the list is graded again.
    void thresholdsChanged();

    const listview::ClassListSession& session() const { return *session_; }
    QTableView* table() const { return table_; }

  signals:
    // The list is read and shown, graded or not.
    void shown();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildControls();
    QWidget* buildChoices();
    QWidget* buildSummary();
    void bindShortcuts();
    void readOn();
    void refresh();
    void showList();
    void fillChoices();
    void fillNotes();
    void fillSummaryColumns();
    void fillSummary();
    void announceOutcome();
    void sizeColumns();
    void applyChoices();
    void save(const QString& path);
    void announce(const QString& text);

    std::unique_ptr<listview::ClassListSession> session_;
    ThresholdSource thresholds_;
    ClassListModel* model_ = nullptr;
    Announcer* announcer_ = nullptr;
    QTimer reader_;
    QTimer choicesDelay_;
    QTimer thresholdsDelay_;
    std::size_t shownGeneration_ = 0;
    std::size_t announcedGradings_ = 0;
    std::optional<std::string> announcedMessage_;
    bool filling_ = false;  // the choices' widgets are being set, not changed by the user
    QString shownPath_;

    QPushButton* open_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* message_ = nullptr;
    QTableView* table_ = nullptr;

    QWidget* choices_ = nullptr;
    QLabel* sheetLabel_ = nullptr;
    QComboBox* sheet_ = nullptr;
    QSpinBox* header_ = nullptr;
    QListWidget* marks_ = nullptr;
    QButtonGroup* fullMarkFrom_ = nullptr;
    QRadioButton* fromRow_ = nullptr;
    QRadioButton* fromNumber_ = nullptr;
    QRadioButton* fromColumn_ = nullptr;
    QLineEdit* fullMark_ = nullptr;
    QComboBox* fullMarkColumn_ = nullptr;

    QListWidget* notes_ = nullptr;
    QLabel* summaryColumnLabel_ = nullptr;
    QComboBox* summaryColumn_ = nullptr;
    QLabel* summaryHeadline_ = nullptr;
    QTableWidget* counts_ = nullptr;
    GradeChart* chart_ = nullptr;
    QLabel* figures_ = nullptr;
};

}  // namespace kestavo
