/*
 * Draws one bar per grade from a stored summary and puts the same counts into words for assistive
 * tools. setSummary keeps a copy of the summary, rebuilds the accessible name and description and
 * schedules a repaint, and paintEvent later reads that copy. Letters, description and bars share
 * one index, passing grades first and the failing one last, so the summary's counts must keep that
 * order.
 */
#include "qt/grade_chart.h"

#include "grading/grade_scale.h"
#include "listview/list_texts.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace kestavo {
namespace {

constexpr std::size_t kBars = grading::kPassingGradeCount + 1;  // A+ to D, and F

QString Letter(std::size_t bar) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    // The failing grade has a row of its own, so the last index must not reach passingRows.
    const std::string_view letter =
        bar < grading::kPassingGradeCount ? scale.passingRows[bar].letter : scale.failingRow.letter;
    return QString::fromUtf8(letter.data(), qsizetype(letter.size()));
}

}  // namespace

GradeChart::GradeChart(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Grades"));
}

QSize GradeChart::sizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("A+ ")) * int(kBars),
            fontMetrics().height() * 8};
}

QSize GradeChart::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("A+")) * int(kBars),
            fontMetrics().height() * 5};
}

void GradeChart::setSummary(const QString& column,
                            const std::optional<classlist::Summary>& summary) {
    summary_ = summary;
    setAccessibleName(column.isEmpty() ? QStringLiteral("Grades")
                                       : QStringLiteral("Grades of ") + column);
    QString description;
    // Without a summary the description stays empty, which clears an earlier one.
    if (summary_)
        for (std::size_t bar = 0; bar < kBars; ++bar)
            description += (bar == 0 ? QString() : QStringLiteral("; ")) +
                           QString::fromStdString(listview::BarDescription(
                               Letter(bar).toStdString(), summary_->grades[bar], summary_->graded));
    setAccessibleDescription(description);
    update();
}

void GradeChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    if (!summary_) return;
    const int line = fontMetrics().height();
    const int slot = width() / int(kBars);
    const int top = line + 2, bottom = height() - line - 2;
    // Starting at 1 avoids dividing by zero when every count is zero.
    std::size_t largest = 1;
    for (const std::size_t count : summary_->grades) largest = std::max(largest, count);
    for (std::size_t bar = 0; bar < kBars; ++bar) {
        const int left = int(bar) * slot;
        const std::size_t count = summary_->grades[bar];
        // With 64 pixels to fill and a largest count of 12, a count of 3 stands 16 tall.
        const int tall = int(double(bottom - top) * double(count) / double(largest));
        const QRect column(left + slot / 6, bottom - tall, slot - slot / 3, tall);
        painter.fillRect(column, colours.color(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(QRect(left, bottom - tall - line - 1, slot, line), Qt::AlignCenter,
                         QString::number(count));
        painter.drawText(QRect(left, bottom + 2, slot, line), Qt::AlignCenter, Letter(bar));
    }
    painter.drawLine(0, bottom, width(), bottom);
}

}  // namespace kestavo
