#include "qt/information_box.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <algorithm>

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

}  // namespace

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

}  // namespace kestavo
