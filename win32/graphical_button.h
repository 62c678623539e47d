#pragma once

// The face of a button in the graphical style, drawn by the window
// (an owner-drawn button): filled with the button's own colour, its picture
// or caption centred, the pressed picture while the button is held down.

#include "win32/pictures.h"
#include "window/colours.h"
#include "window/layout.h"

#include <windows.h>

#include <string>

namespace kestavo::win32 {

struct GraphicalFace {
    RgbColour face;
    RgbColour text;
    Picture picture;         // none for a captioned button
    Picture pressedPicture;  // shown while held down
    FocusRing ring;          // while it has the focus
    unsigned dpi = USER_DEFAULT_SCREEN_DPI;
};

// Draws the button that WM_DRAWITEM names.
void DrawGraphicalButton(const DRAWITEMSTRUCT& item, const GraphicalFace& face);

// The focus ring of window/colours.h along the inside of `rect`, its bands
// kFocusBandPixels wide at 96 dots per inch and as much wider at `dpi`.
void DrawFocusRing(HDC dc, const RECT& rect, const FocusRing& ring, unsigned dpi);

}  // namespace kestavo::win32
