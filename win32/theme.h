#pragma once

// The desktop theme's colours by role, as Windows gives them.

#include "window/colours.h"
#include "window/layout.h"

#include <windows.h>

namespace kestavo::win32 {

// The theme as it is now (GetSysColor); read again on WM_SYSCOLORCHANGE.
Theme CurrentTheme();

inline COLORREF ToColorRef(RgbColour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

}  // namespace kestavo::win32
