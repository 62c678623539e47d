// The commands behind the window's six buttons.
#include "ui/main_window.h"

#include "grading/grading.h"
#include "ui/web_addresses.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <string>

namespace kestavo {
namespace {

// QMessageBox breaks a text wider than half the screen (500 pixels at most)
// onto further lines; a label at least as wide as its text keeps it on one
// line, up to the width of the screen.
void KeepOnOneLine(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) return;
    label->ensurePolished();
    const int margins = 2 * box.style()->pixelMetric(QStyle::PM_LayoutLeftMargin) + 2;
    const int screenWidth = box.screen()->availableGeometry().width();
    label->setMinimumWidth(
        std::min(label->fontMetrics().horizontalAdvance(label->text()) + 1, screenWidth - margins));
}

void ShowInformation(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // "&" as it stands, no address as a link
    KeepOnOneLine(box);
    box.exec();
}

// A result label's text is its accessible name; QLabel::setText (unlike
// QLabel::clear) tells assistive tools that the name changed.
void ShowResult(QLabel* label, const QString& text) {
    label->setText(text);
}

void ShowResult(QLabel* label, const std::string& text) {
    ShowResult(label, QString::fromStdString(text));
}

// QLineEdit::clear() keeps the removed text in the box's undo history, so
// a cleared mark would come back with Ctrl+Z and a cleared paste would stay
// in memory; setting the empty text drops the history with it.
void EmptyBox(QLineEdit* box) {
    box->setText(QString());
}

}  // namespace

void MainWindow::gradeCommand() {
    grading::GradingInput input;
    input.markText = markBox_->text().toStdString();
    input.fullMarkText = fullMarkBox_->text().toStdString();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        input.thresholdTexts[row] = thresholdBoxes_[row]->text().toStdString();

    const grading::GradingOutcome outcome = grading::EvaluateGrading(input);
    if (outcome.percentageDisplay)
        ShowResult(resultLabels_[Percentage], *outcome.percentageDisplay);
    if (!outcome.grade) {
        // Nothing to grade: the other results stay, and the press is not lost silently.
        QApplication::beep();
        return;
    }
    ShowResult(resultLabels_[Grade], outcome.grade->gradeLetter);
    ShowResult(resultLabels_[Cgpa], outcome.grade->cgpaText);
    ShowResult(resultLabels_[Comment], outcome.grade->comment);
    ShowResult(resultLabels_[Class], outcome.grade->classText);
}

void MainWindow::clearCommand() {
    EmptyBox(markBox_);
    EmptyBox(fullMarkBox_);
    for (const ResultField field : {Grade, Cgpa, Percentage, Class, Comment})
        ShowResult(resultLabels_[field], QString());
}

void MainWindow::resetCommand() {
    writeDefaultThresholds();
}

void MainWindow::outCommand() {
    QCoreApplication::exit(0);
}

void MainWindow::studioInformationCommand() {
    ShowInformation(
        this, QStringLiteral("Studio iNFO. : Talvane - %1").arg(QLatin1String(kStudioHost)),
        QStringLiteral("Software Studio : Talvane. For More Details See Here : https://%1")
            .arg(QLatin1String(kStudioHost)));
}

void MainWindow::programmerInformationCommand() {
    ShowInformation(
        this,
        QStringLiteral("Programmer iNFO. : Morvessa - %1").arg(QLatin1String(kProgrammerHost)),
        QStringLiteral(
            "Software Programmer & Designer : Jalvesk. For More Details See Here : https://%1")
            .arg(QLatin1String(kProgrammerHost)));
}

}  // namespace kestavo
