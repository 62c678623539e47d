#pragma once

// The commands behind the window's six buttons, on any window that offers
// what WindowView does. Each command reads and sets texts, shows a box or
// ends the program; none moves the focus or keeps anything of its own.

#include "window/control_names.h"
#include "window/window_view.h"

#include <array>

namespace kestavo {

class WindowCommands {
  public:
    explicit WindowCommands(WindowView& view) : view_(view) {}

    // "Your Grade": grades the boxes' texts and shows the results. A request
    // that gives no grade empties every result that it does not give (no
    // result of an earlier request stands beside it: its percentage, where
    // it has one, alone), says in the status label that the marks could not
    // be graded, and beeps.
    void grade();
    // "Clear": empties the two mark boxes, the five results and the status.
    void clear();
    // "Reset": the scale's default lowest marks into the threshold boxes.
    void reset();
    // "Out !": ends the program.
    void out();
    // The two picture buttons: the studio's and the programmer's information.
    void studioInformation();
    void programmerInformation();

  private:
    WindowView& view_;
};

// The scale's default lowest marks into the threshold boxes, as the window
// starts and as "Reset" does.
void WriteDefaultThresholds(WindowView& view);

// The button that Enter presses while the focus is in a text box, the
// window's default button.
inline constexpr ButtonName kDefaultButton = "cmdGrade";

// Each button with its command; a view binds every press of the button to it.
struct CommandBinding {
    ButtonName button;
    void (WindowCommands::*command)();
};

inline constexpr std::array<CommandBinding, 6> kCommandBindings{{
    {"cmdGrade", &WindowCommands::grade},
    {"cmdClear", &WindowCommands::clear},
    {"cmdReset", &WindowCommands::reset},
    {"cmdOut", &WindowCommands::out},
    {"cmdTalvane", &WindowCommands::studioInformation},
    {"cmdMorvessa", &WindowCommands::programmerInformation},
}};

}  // namespace kestavo
