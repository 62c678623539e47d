/*
 * Shows a short text under a box in a tracking tooltip that it places and switches on and off
 * itself. create makes the tooltip with one tool; show replaces the tool's text, moves it,
 * activates it and starts a timer. hide and the timer end in the same callback, and without a
 * tooltip window show does nothing.
 */
#include "win32/box_note.h"

#include <commctrl.h>

#include <string>

namespace kestavo::win32 {
namespace {

constexpr UINT_PTR kTool = 1;
constexpr UINT_PTR kHideTimer = 1;
constexpr UINT kShownMilliseconds = 10'000;

// The one tool of the tooltip, placed where the note is to show.
TTTOOLINFOW Tool(HWND tip, wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = GetWindow(tip, GW_OWNER);
    tool.uId = kTool;
    tool.lpszText = text;
    return tool;
}

// Serves as the timer's callback and is called directly by hide; killing the timer first makes a
// repeating timer fire once.
void CALLBACK HideAfterAWhile(HWND tip, UINT, UINT_PTR timer, DWORD) {
    KillTimer(tip, timer);
    TTTOOLINFOW tool = Tool(tip, nullptr);
    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

void BoxNote::create(HWND window) {
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0, window, nullptr,
                           nullptr, nullptr);
    if (tip_ == nullptr) return;
    TTTOOLINFOW tool = Tool(tip_, const_cast<wchar_t*>(L""));
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void BoxNote::show(HWND box, std::wstring_view text) {
    if (tip_ == nullptr) return;
    std::wstring shown(text);
    TTTOOLINFOW tool = Tool(tip_, shown.data());
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    RECT place;
    GetWindowRect(box, &place);
    SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(place.left, place.bottom));
    SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    // A second show with the same timer id restarts the wait instead of adding a timer.
    SetTimer(tip_, kHideTimer, kShownMilliseconds, HideAfterAWhile);
    showing_ = true;
}

void BoxNote::hide() {
    if (!showing_) return;
    showing_ = false;
    HideAfterAWhile(tip_, 0, kHideTimer, 0);
}

}  // namespace kestavo::win32
