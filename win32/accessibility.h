#pragma once

// How screen readers meet the window beyond what they read of the standard
// controls themselves: names and descriptions where a control's own text
// does not say what it is, and the spoken result of each command.

#include <windows.h>

#include <oaidl.h>
#include <unknwn.h>
#include <wtypes.h>

#include <string_view>
#include <vector>

struct IAccPropServices;

namespace kestavo::win32 {

class Accessibility {
  public:
    // Needs COM on this thread (main initialises it); without COM, or on a
    // Windows without what a step needs, that step does nothing.
    Accessibility();
    ~Accessibility();
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // The name and description screen readers give the control (Windows'
    // dynamic annotation); a null text leaves the control's own.
    void annotate(HWND control, const char* name, const char* description);
    // The name screen readers give a label whose text changes: its text with
    // the grades' signs spoken as words (SpokenText).
    void name(HWND control, std::string_view text);
    // Makes the control, hidden, the window's announcer: its text is the
    // last thing announced. Where Windows has no notifications, it is a
    // live region, which screen readers read whenever its text changes.
    void makeAnnouncer(HWND control);
    // Says the text as the result of an action of the window (a UI
    // Automation notification, Windows 10 1709 and later; the announcer's
    // live region before).
    void announce(HWND window, std::string_view text);
    // Whether announcements reach screen readers on this Windows.
    bool announces() const { return raiseNotification_ != nullptr; }

  private:
    // A window's UI Automation provider, an IRawElementProviderSimple, is
    // held as the IUnknown it is.
    using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IUnknown**);
    using RaiseNotificationEvent = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);

    void annotate(HWND control, const GUID& property, const VARIANT& value);

    IAccPropServices* services_ = nullptr;
    std::vector<HWND> annotated_;
    HWND announcer_ = nullptr;
    HMODULE automation_ = nullptr;
    HostProviderFromHwnd hostProvider_ = nullptr;
    RaiseNotificationEvent raiseNotification_ = nullptr;
};

}  // namespace kestavo::win32
