#pragma once

// What the window's commands need of a window, whatever toolkit draws it.

#include "window/control_names.h"

#include <string>
#include <string_view>

namespace kestavo {

// A window built from the layout's tables, as the commands see it. Texts
// are UTF-8.
class WindowView {
  public:
    virtual ~WindowView() = default;

    // The text a box holds at this moment, unchanged.
    virtual std::string boxText(BoxName box) const = 0;
    // A control's new text, shown at once; a box's editing history goes with
    // its old text.
    virtual void setText(ControlName control, std::string_view text) = 0;
    // A short sound: a press that gave no grade is not lost silently.
    virtual void beep() = 0;
    // What a screen reader says of a command's result.
    virtual void announce(std::string_view text) = 0;
    // A modal box with a title, a one-line text and one OK button; returns
    // once the user has closed it.
    virtual void showInformation(std::string_view title, std::string_view text) = 0;
    // Ends the program at once.
    virtual void end() = 0;
};

}  // namespace kestavo
