// The commands behind the window's six buttons.
#include "ui/main_window.h"

#include "grading/grading.h"
#include "ui/announcer.h"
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
    // The window is as it was before the box: active, with its focus where
    // it was. A desktop's window manager does this itself; without one the
    // keyboard would go nowhere once the box is gone.
    if (parent != nullptr) parent->activateWindow();
}

// A result label's text is its accessible name, which assistive tools
// read when they review the window; the announcer speaks the results.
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
    if (outcome.grade) {
        ShowResult(resultLabels_[Grade], outcome.grade->gradeLetter);
        ShowResult(resultLabels_[Cgpa], outcome.grade->cgpaText);
        ShowResult(resultLabels_[Comment], outcome.grade->comment);
        ShowResult(resultLabels_[Class], outcome.grade->classText);
    } else {
        // Nothing to grade: the other results stay, and the press is not lost silently.
        QApplication::beep();
    }
    announceGrading(outcome);
}

// The results as the window reads, top to bottom, each after its caption's
// words: "Your Grade: D+. CGPA: 1.30. Mark In Percent: 66.67 %. ...".
void MainWindow::announceGrading(const grading::GradingOutcome& outcome) {
    const auto said = [this](ResultField field) {
        QString caption = captionLabels_[field]->text().simplified();
        if (caption.endsWith(u':')) caption.chop(1);
        return caption.trimmed() + QStringLiteral(": ") + resultLabels_[field]->text() +
               QStringLiteral(". ");
    };
    QString text;
    if (outcome.grade) {
        for (const ResultField field : {Grade, Cgpa, Percentage, Class, Comment})
            text += said(field);
    } else {
        if (outcome.percentageDisplay) text += said(Percentage);
        text += QStringLiteral("The marks could not be graded.");
    }
    announcer_->announce(text.trimmed());
}

void MainWindow::clearCommand() {
    EmptyBox(markBox_);
    EmptyBox(fullMarkBox_);
    for (const ResultField field : {Grade, Cgpa, Percentage, Class, Comment})
        ShowResult(resultLabels_[field], QString());
    announcer_->announce(QStringLiteral("The marks and the results are cleared."));
}

void MainWindow::resetCommand() {
    writeDefaultThresholds();
    announcer_->announce(QStringLiteral("The usual lowest marks of the grades are back."));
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
