#pragma once

#include "grading/grade_scale.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <cstddef>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestavo {

struct ControlSpec;
class PictureButton;

// The one window: its panels, labels, text boxes and buttons as laid out in
// the layout tables, and the commands behind the six buttons.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // The result labels, in the order the grading writes them.
    enum ResultField : std::size_t { Percentage, Grade, Cgpa, Comment, Class, kResultFieldCount };

    explicit MainWindow(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void buildFrame();
    QWidget* buildControl(const ControlSpec& spec, QWidget* container);
    void buildControls();
    // The scale's default lowest marks into the threshold boxes: at start and on Reset.
    void writeDefaultThresholds();
    void bindCommands();

    // The commands, one per button.
    void gradeCommand();
    void clearCommand();
    void resetCommand();
    void outCommand();
    void studioInformationCommand();
    void programmerInformationCommand();

    QImage banner_;
    QLineEdit* markBox_ = nullptr;
    QLineEdit* fullMarkBox_ = nullptr;
    std::array<QLineEdit*, grading::kPassingGradeCount> thresholdBoxes_{};  // cascade order
    std::array<QLabel*, kResultFieldCount> resultLabels_{};
    PictureButton* gradeButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* outButton_ = nullptr;
    PictureButton* studioButton_ = nullptr;
    PictureButton* programmerButton_ = nullptr;
};

}  // namespace kestavo
