#pragma once

#include "grading/grade_scale.h"
#include "grading/grading_rules.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <cstddef>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;

namespace kestavo {

class Announcer;
struct ControlRow;

// The one window: its panels, labels, text boxes and buttons as laid out in
// the layout tables (ui/layout.cpp). The commands behind its six buttons
// live in ui/window_commands.cpp.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // The result labels, in the order the grading writes them.
    enum ResultField : std::size_t { Percentage, Grade, Cgpa, Comment, Class, kResultFieldCount };

    explicit MainWindow(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    using ControlsByName = std::map<std::string_view, QWidget*>;

    void buildFrame();
    ControlsByName buildControls();
    void keepCommandControls(const ControlsByName& controls);
    // The scale's default lowest marks into the threshold boxes: at start and on Reset.
    void writeDefaultThresholds();
    void bindCommands(const ControlsByName& controls);
    // The colours of the tables again, from the theme as it is now.
    void recolour();
    // What a screen reader says of a command's result.
    void announceGrading(const grading::GradingOutcome& outcome);

    // The commands, one per button.
    void gradeCommand();
    void clearCommand();
    void resetCommand();
    void outCommand();
    void studioInformationCommand();
    void programmerInformationCommand();

    QImage banner_;
    // Each control with its row, containers before what they hold.
    std::vector<std::pair<const ControlRow*, QWidget*>> rows_;
    // The controls whose texts the commands read and write.
    QLineEdit* markBox_ = nullptr;
    QLineEdit* fullMarkBox_ = nullptr;
    std::array<QLineEdit*, grading::kPassingGradeCount> thresholdBoxes_{};  // cascade order
    std::array<QLabel*, kResultFieldCount> resultLabels_{};
    std::array<QLabel*, kResultFieldCount> captionLabels_{};  // beside each result label
    Announcer* announcer_ = nullptr;
};

}  // namespace kestavo
