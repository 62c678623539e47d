/*
 * Gives screen readers names and descriptions for controls through the accessibility property
 * service, and speaks results as UI Automation notifications or, without those, through a live
 * region. The constructor obtains both services at run time and leaves a null pointer for what it
 * cannot get; the methods test those pointers and skip the step. Controls given a property are
 * remembered in annotated_, so that the destructor can clear the properties again. makeAnnouncer
 * has to come before announce for the live region to work.
 */
#include "win32/accessibility.h"

#include "win32/utf16.h"
#include "window/window_texts.h"

#include <initguid.h>  // the GUIDs of oleacc.h defined here

#include <oleacc.h>
#include <oleauto.h>

#include <algorithm>
#include <array>
#include <string>

namespace kestavo::win32 {
namespace {

// From UIAutomationCore.h of Windows 10 1709, which MinGW's headers lack.
constexpr int kNotificationKindActionCompleted = 2;
constexpr int kNotificationProcessingImportantMostRecent = 1;
constexpr wchar_t kActivityId[] = L"Kestavo.CommandResult";
// UI Automation's LiveSetting property, and its value Polite, of
// UIAutomationCoreApi.h and UIAutomationCore.h, which MinGW's headers lack.
constexpr GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kPolite = 1;

// A BSTR for the length of one call.
class OwnedBstr {
  public:
    explicit OwnedBstr(const std::wstring& text)
        : bstr_(SysAllocStringLen(text.data(), UINT(text.size()))) {}
    ~OwnedBstr() { SysFreeString(bstr_); }
    // A copy would hold the same pointer, and both destructors would free it.
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    BSTR get() const { return bstr_; }

  private:
    BSTR bstr_;
};

template <class Function>
Function Lookup(HMODULE module, const char* name) {
    return module == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

Accessibility::Accessibility() {
    CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                     reinterpret_cast<void**>(&services_));
    // Looked up, not linked: the program starts on a Windows without it.
    automation_ = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    hostProvider_ = Lookup<HostProviderFromHwnd>(automation_, "UiaHostProviderFromHwnd");
    raiseNotification_ = Lookup<RaiseNotificationEvent>(automation_, "UiaRaiseNotificationEvent");
    // Both functions are needed to notify, so announce and announces() can test raiseNotification_
    // alone.
    if (hostProvider_ == nullptr) raiseNotification_ = nullptr;
}

Accessibility::~Accessibility() {
    if (services_ != nullptr) {
        // All three properties are cleared on each control, whichever of them it was given, and
        // this has to come before services_ is released.
        for (const HWND control : annotated_) {
            std::array<MSAAPROPID, 3> properties{PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION,
                                                 kLiveSettingProperty};
            services_->ClearHwndProps(control, DWORD(OBJID_CLIENT), CHILDID_SELF, properties.data(),
                                      int(properties.size()));
        }
        services_->Release();
    }
    if (automation_ != nullptr) FreeLibrary(automation_);
}

void Accessibility::annotate(HWND control, const GUID& property, const VARIANT& value) {
    if (services_ == nullptr) return;
    services_->SetHwndProp(control, DWORD(OBJID_CLIENT), CHILDID_SELF, property, value);
    annotated_.push_back(control);
}

void Accessibility::makeAnnouncer(HWND control) {
    announcer_ = control;
    // With notifications at hand the control stays a plain label; as a live region too, it could
    // have a result read twice.
    if (announces()) return;
    VARIANT polite;
    VariantInit(&polite);
    polite.vt = VT_I4;
    polite.lVal = kPolite;
    annotate(control, kLiveSettingProperty, polite);
}

void Accessibility::annotate(HWND control, const char* name, const char* description) {
    if (services_ == nullptr) return;
    // Null skips the property, while an empty text is passed on as a value of its own.
    const auto set = [&](const MSAAPROPID& property, const char* text) {
        if (text == nullptr) return;
        services_->SetHwndPropStr(control, DWORD(OBJID_CLIENT), CHILDID_SELF, property,
                                  Utf16(text).c_str());
    };
    set(PROPID_ACC_NAME, name);
    set(PROPID_ACC_DESCRIPTION, description);
    if (std::find(annotated_.begin(), annotated_.end(), control) == annotated_.end())
        annotated_.push_back(control);
}

void Accessibility::name(HWND control, std::string_view text) {
    if (services_ == nullptr) return;
    services_->SetHwndPropStr(control, DWORD(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                              Utf16(SpokenText(text)).c_str());
    if (std::find(annotated_.begin(), annotated_.end(), control) == annotated_.end())
        annotated_.push_back(control);
}

// Puts the text in the announcer first, on either path, then raises the live region event or the
// notification. A window without a provider gets no notification, but the announcer already holds
// the text.
void Accessibility::announce(HWND window, std::string_view text) {
    const std::wstring said = Utf16(text);
    if (announcer_ != nullptr) SetWindowTextW(announcer_, said.c_str());
    if (raiseNotification_ == nullptr) {
        if (announcer_ != nullptr)
            NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, announcer_, OBJID_CLIENT, CHILDID_SELF);
        return;
    }
    IUnknown* provider = nullptr;
    if (FAILED(hostProvider_(window, &provider)) || provider == nullptr) return;
    // The strings are owned here and freed on return; the provider's reference is given back by
    // hand.
    const OwnedBstr spoken(said), activity(kActivityId);
    raiseNotification_(provider, kNotificationKindActionCompleted,
                       kNotificationProcessingImportantMostRecent, spoken.get(), activity.get());
    provider->Release();
}

}  // namespace kestavo::win32
