/*
 * Clicks a focused button on Return and Enter and leaves other keys and key combinations to
 * QPushButton.
 */
#include "qt/push_button.h"

#include <QKeyEvent>

namespace kestavo {

PushButton::PushButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    const bool pressKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which must not count as a held modifier.
    const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
    if (pressKey && others == Qt::NoModifier) {
        // Held down, the key presses once, as Space does.
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace kestavo
