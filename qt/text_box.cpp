/*
 * Runs a line edit whose selection changes are put off until the focus change has been told, and
 * which reports text cut at its capacity. The two focus handlers give QLineEdit a changed focus
 * reason, so that it leaves the selection alone, and queue the selecting or deselecting on the
 * event loop. leftSelection_ holds the selection at the time of leaving, and toldSelection chooses
 * between it and the live one.
 */
#include "qt/text_box.h"

#include "qt/announcer.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMetaObject>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace kestavo {
namespace {

bool SelectsOnFocus(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

bool DeselectsOnLeaving(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kTextBoxCapacity);
    // A new text has no selection of its own to keep.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus()) leftSelection_.reset();
    });
    // The boxes have no validator and no input mask: input is rejected only
    // where it does not fit, typed or pasted, dropped or composed.
    connect(this, &QLineEdit::inputRejected, this, &TextBox::tellCut);
}

void TextBox::takeText(const QString& text) {
    setText(text);
    // The text as given is measured, since after setText the box itself holds no more than
    // maxLength().
    if (text.size() > maxLength()) tellCut();
}

// With a beep, beside the box, and to screen readers through the window's
// announcer.
void TextBox::tellCut() {
    const QString told = QString::fromUtf8(kBoxCutAnnouncement);
    QApplication::beep();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), told, this);
    if (auto* announcer = window()->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly))
        announcer->announce(told);
}

std::optional<TextBox::Selection> TextBox::ownSelection() const {
    if (!hasSelectedText()) return std::nullopt;
    return Selection{selectionStart(), selectionLength()};
}

std::optional<TextBox::Selection> TextBox::toldSelection() const {
    return hasFocus() ? ownSelection() : leftSelection_;
}

void TextBox::focusInEvent(QFocusEvent* event) {
    if (!SelectsOnFocus(event->reason()) || hasSelectedText()) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // OtherFocusReason is not among the reasons for which QLineEdit selects its text.
    QFocusEvent withoutSelecting(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&withoutSelecting);
    QMetaObject::invokeMethod(
        this,
        [this] {
            // By the time this runs the focus may have moved on, or a selection may have been
            // made; both are then left as they are.
            if (hasFocus() && !hasSelectedText()) selectAll();
        },
        Qt::QueuedConnection);
}

void TextBox::focusOutEvent(QFocusEvent* event) {
    if (!DeselectsOnLeaving(event->reason())) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    // Taken first, while the selection still stands; the queued deselect below would leave nothing
    // to keep.
    leftSelection_ = ownSelection();
    // As QLineEdit does for a popup: all but the deselecting.
    QFocusEvent keepingSelection(event->type(), Qt::PopupFocusReason);
    QLineEdit::focusOutEvent(&keepingSelection);
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If the focus has come back before this runs, the selection stays.
            if (!hasFocus()) deselect();
        },
        Qt::QueuedConnection);
}

void TextBox::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    PaintFocusRing(painter, rect(), focusRing());
}

QRect TextBox::characterRect(int offset) const {
    const QString all = text();
    if (offset < 0 || offset >= all.size()) return {};
    const QFontMetrics metrics(font());
    const QRect area = contentsRect().marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    const int width = metrics.horizontalAdvance(all);
    int start = area.left();
    if (alignment() & Qt::AlignRight) start = area.right() - width;
    // With the centre at x = 50 and a text 30 wide, the text starts at 35; a character after 12
    // pixels of text then stands at 47.
    if (alignment() & Qt::AlignHCenter) start = area.center().x() - width / 2;
    const int x = start + metrics.horizontalAdvance(all.left(offset));
    return QRect(x, area.center().y() - metrics.height() / 2,
                 metrics.horizontalAdvance(all.at(offset)), metrics.height());
}

}  // namespace kestavo
