// The commands behind the window's six buttons.
#include "ui/main_window.h"

#include "grading/grading.h"
#include "ui/web_addresses.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <string_view>

namespace kestavo {
namespace {

void ShowInformation(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // "&" as it stands, no address as a link
    box.exec();
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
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
        resultLabels_[Percentage]->setText(FromStd(*outcome.percentageDisplay));
    if (!outcome.grade) {
        // Nothing to grade: the other results stay, and the press is not lost silently.
        QApplication::beep();
        return;
    }
    resultLabels_[Grade]->setText(FromStd(outcome.grade->gradeLetter));
    resultLabels_[Cgpa]->setText(FromStd(outcome.grade->cgpaText));
    resultLabels_[Comment]->setText(FromStd(outcome.grade->comment));
    resultLabels_[Class]->setText(FromStd(outcome.grade->classText));
}

void MainWindow::clearCommand() {
    markBox_->clear();
    fullMarkBox_->clear();
    for (const ResultField field : {Grade, Cgpa, Percentage, Class, Comment})
        resultLabels_[field]->clear();
}

void MainWindow::resetCommand() {
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row) {
        const std::string_view text = scale.passingRows[row].defaultLowestMark;
        thresholdBoxes_[row]->setText(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

void MainWindow::outCommand() {
    QCoreApplication::exit(0);
}

void MainWindow::studioInformationCommand() {
    ShowInformation(this, tr("Studio iNFO. : Talvane - %1").arg(QLatin1String(kStudioHost)),
                    tr("Software Studio : Talvane. For More Details See Here : https://%1")
                        .arg(QLatin1String(kStudioHost)));
}

void MainWindow::programmerInformationCommand() {
    ShowInformation(
        this, tr("Programmer iNFO. : Morvessa - %1").arg(QLatin1String(kProgrammerHost)),
        tr("Software Programmer & Designer : Jalvesk. For More Details See Here : https://%1")
            .arg(QLatin1String(kProgrammerHost)));
}

}  // namespace kestavo
