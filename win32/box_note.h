#pragma once

// The note shown beside a text box, as a tooltip is: what the box left out
// of a paste. It goes after ten seconds, at the next key or click, or when
// the window is no longer active.

#include <windows.h>

#include <string_view>

namespace kestavo::win32 {

class BoxNote {
  public:
    // A tooltip of the window's; nothing where none can be made.
    void create(HWND window);
    // Shows the text below the box's bottom-left corner.
    void show(HWND box, std::wstring_view text);
    void hide();

  private:
    HWND tip_ = nullptr;
    bool showing_ = false;
};

}  // namespace kestavo::win32
