#pragma once

#include <QPushButton>

namespace kestavo {

// A push button that Return and Enter (the keypad's too) press while it has
// the focus, as Space does: what users of the desktop this program comes
// from expect of a focused button. It is still no default button: in a text
// box these keys press nothing.
class PushButton : public QPushButton {
    Q_OBJECT

  public:
    explicit PushButton(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kestavo
