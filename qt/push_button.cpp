#include "qt/push_button.h"

#include <QKeyEvent>
#include <QPainter>

namespace kestavo {

PushButton::PushButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    const bool pressKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
    if (pressKey && others == Qt::NoModifier) {
        // Held down, the key presses once, as Space does.
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    // With a modifier it presses nothing, the default button neither.
    if (pressKey) {
        event->ignore();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PushButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    PaintFocusRing(painter, rect(), focusRing());
}

}  // namespace kestavo
