/*
 * Paints an owner-drawn button from the item state it is handed, back to front: face and edge,
 * picture, caption, then the focus ring, which must come last to lie over the frame. Nothing is
 * kept between calls, so each call repaints the whole button. The ring can also be drawn alone, as
 * the main window does over its edit boxes and standard buttons.
 */
#include "win32/graphical_button.h"

#include <string>
#include "win32/theme.h"

namespace kestavo::win32 {
namespace {

// The classic raised edge, or the sunken one while pressed.
void DrawFrame(HDC dc, RECT rect, bool pressed, const RgbColour& face) {
    const HBRUSH brush = CreateSolidBrush(ToColorRef(face));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    // BF_RECT without BF_MIDDLE draws the edges alone, so the face is filled first; filled
    // afterwards, it would cover them.
    DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void DrawCentred(HDC dc, const RECT& content, const Picture& picture, unsigned dpi) {
    const SIZE size = NaturalSize(picture, dpi);
    // A picture larger than the content gets a negative offset and is cropped about equally on
    // both sides by the clip below.
    const int x = content.left + (content.right - content.left - size.cx) / 2;
    const int y = content.top + (content.bottom - content.top - size.cy) / 2;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
    DrawPicture(dc, picture, x, y, dpi);
    RestoreDC(dc, saved);
}

void DrawCaption(HDC dc, HWND button, RECT content, const RgbColour& text) {
    const int length = GetWindowTextLengthW(button);
    if (length == 0) return;
    // One extra unit holds the terminating null; the resize then trims to the length actually
    // copied.
    std::wstring caption(std::size_t(length) + 1, L'\0');
    caption.resize(std::size_t(GetWindowTextW(button, caption.data(), length + 1)));
    const int saved = SaveDC(dc);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(text));
    // DT_VCENTER works only with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as itself.
    DrawTextW(dc, caption.c_str(), int(caption.size()), &content,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
}

// One band of the ring, `width` pixels inside `outside`.
void DrawBand(HDC dc, const RECT& outside, int width, const RgbColour& colour) {
    const HBRUSH brush = CreateSolidBrush(ToColorRef(colour));
    // The side strips run between the top and bottom ones, so no corner is filled twice.
    const RECT sides[] = {
        {outside.left, outside.top, outside.right, outside.top + width},
        {outside.left, outside.bottom - width, outside.right, outside.bottom},
        {outside.left, outside.top + width, outside.left + width, outside.bottom - width},
        {outside.right - width, outside.top + width, outside.right, outside.bottom - width},
    };
    for (const RECT& side : sides) FillRect(dc, &side, brush);
    DeleteObject(brush);
}

}  // namespace

void DrawGraphicalButton(const DRAWITEMSTRUCT& item, const GraphicalFace& face) {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const RECT& rect = item.rcItem;
    DrawFrame(item.hDC, rect, pressed, face.face);

    // The content moves one pixel down and right while pressed, as on a
    // classic button face.
    const int shift = pressed ? 1 : 0;
    // The inset of 2 spares the edge. From 0 to 100, content spans 2 to 98, or 3 to 99 pressed:
    // moved, not resized.
    const RECT content{rect.left + 2 + shift, rect.top + 2 + shift, rect.right - 2 + shift,
                       rect.bottom - 2 + shift};
    // Without a pressed picture, the normal one stays, merely shifted.
    const Picture& shown = pressed && face.pressedPicture ? face.pressedPicture : face.picture;
    if (shown) DrawCentred(item.hDC, content, shown, face.dpi);
    DrawCaption(item.hDC, item.hwndItem, content, face.text);
    // Always when focused, as graphical buttons show it: keyboard users see
    // where the focus is from the first moment.
    if (item.itemState & ODS_FOCUS) DrawFocusRing(item.hDC, rect, face.ring, face.dpi);
}

void DrawFocusRing(HDC dc, const RECT& rect, const FocusRing& ring, unsigned dpi) {
    const int width = MulDiv(kFocusBandPixels, int(dpi), USER_DEFAULT_SCREEN_DPI);
    DrawBand(dc, rect, width, ring.outer);
    if (ring.inner) {
        // The second band starts where the first ends, so a two-colour ring is twice `width`
        // thick.
        const RECT inside{rect.left + width, rect.top + width, rect.right - width,
                          rect.bottom - width};
        DrawBand(dc, inside, width, *ring.inner);
    }
}

}  // namespace kestavo::win32
