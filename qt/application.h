#pragma once

// What the whole process needs before the window is built. The program and
// the window tests call it alike, so that the tests start the window as
// the program does.

namespace kestavo {

// Call once the QApplication exists and before the first window is made:
// registers how assistive tools see the window, maps the window's font
// families onto installed ones, and gives the desktop the id of the
// program's desktop entry. Safe to call more than once.
void PrepareApplication();

}  // namespace kestavo
