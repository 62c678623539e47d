#pragma once

#include "qt/focus_ring.h"
#include "window/window_texts.h"

#include <QLineEdit>

#include <optional>

namespace kestavo {

// A single-line text box that tells assistive tools of its selection in the
// order they need it. QLineEdit selects its text when Tab brings the focus,
// before the focus change is told, so a screen reader speaks the value of a
// box before its name: here the text is selected just after. And a screen
// reader says "unselected" whenever a box it has seen selected loses its
// selection, as every box does when the focus leaves: to assistive tools a
// box without the focus keeps the selection it had when the focus left (as
// GTK's boxes do), while on the screen it deselects as before.
//
// A box holds at most kTextBoxCapacity characters (UTF-16 units, as
// QLineEdit::maxLength counts them): Qt's line edit lays out and measures
// its whole text at every edit and at every blink of the cursor, which for a
// paste of 10 MB kept the window busy for minutes. What does not fit is left
// out, and the user is told.
//
// With the focus it shows the window's focus ring over the style's frame.
class TextBox : public QLineEdit, public FocusRingHolder {
    Q_OBJECT

  public:
    explicit TextBox(QWidget* parent = nullptr);

    // A whole text given by the user (through assistive tools), cut to the
    // box's capacity, and the user told when it is.
    void takeText(const QString& text);

    // Where a character of the text stands in the box; null past its end.
    QRect characterRect(int offset) const;

    struct Selection {
        int start;
        int length;
    };
    // The selection assistive tools are told of: the box's own while it has
    // the focus, else the one it had when the focus left it.
    std::optional<Selection> toldSelection() const;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<Selection> ownSelection() const;
    void tellCut();

    std::optional<Selection> leftSelection_;
};

}  // namespace kestavo
