// Kestavo on Windows: creates the window, shows it and runs its messages on
// this one thread until the window is closed or "Out !" is pressed.
#include "win32/accessibility.h"
#include "win32/main_window.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

namespace {

// The class list the program was started with: its one argument, from the
// command line as UTF-16 (a file association passes "%1").
std::wstring ListToOpen() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return {};
    std::wstring path = count > 1 ? arguments[1] : L"";
    LocalFree(arguments);
    return path;
}

int RunWindow(HINSTANCE instance, int showCommand) {
    kestavo::win32::Accessibility accessibility;
    kestavo::win32::MainWindow window(instance, accessibility);
    // No desktop to show it on (wine without a display, say): the program
    // ends at once with status 1, as the Linux one does.
    if (!window.exists()) return 1;
    window.show(showCommand);
    if (const std::wstring list = ListToOpen(); !list.empty()) window.openClassList(list);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.handleKeyboard(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // The common controls of the manifest's version 6, and COM for the
    // accessibility annotations, for the whole process.
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const int status = RunWindow(instance, showCommand);
    if (com) CoUninitialize();
    return status;
}
