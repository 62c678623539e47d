#pragma once

#include "qt/focus_ring.h"

#include <QPushButton>

namespace kestavo {

// A push button that Return and Enter (the keypad's too) press while it has
// the focus, as Space does: what users of the desktop this program comes
// from expect of a focused button. In a text box these keys press the
// window's default button (kDefaultButton). With the focus it shows the
// window's focus ring over the style's own mark, which hardly shows.
class PushButton : public QPushButton, public FocusRingHolder {
    Q_OBJECT

  public:
    explicit PushButton(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestavo
