#pragma once

// The desktop theme's colours by role, as Windows gives them.

#include "window/colours.h"
#include "window/layout.h"

#include <windows.h>

namespace kestavo::win32 {

// The theme as it is now (GetSysColor); read again on WM_SYSCOLORCHANGE.
Theme CurrentTheme();

// More contrast where Windows' high-contrast setting is on
// (SPI_GETHIGHCONTRAST), or where the system's colours are a high-contrast
// scheme's (IsHighContrastTheme: a scheme chosen without the setting, and
// wine, which keeps no such setting); read again when either changes.
Contrast CurrentContrast(const Theme& theme);

inline COLORREF ToColorRef(RgbColour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

}  // namespace kestavo::win32
