// Reads the Kestavo window from outside, as a test client: a console
// program in the same wine prefix that prints what another program sees of
// the window through the ordinary Win32 calls, as one JSON object.
//
//   probe window   the main window: title, client size, every control's
//                  id, class, text, rectangle (in its container and in the
//                  client area), style bits, and the focused control
//   probe boxes    the message boxes the program shows: title, texts, buttons
//
// Exit status 0 when the window was found, 1 when it was not.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kWindowClass[] = L"Kestavo";

// Converts in two calls, the first measuring and the second writing. The length is passed
// explicitly, so no terminator is counted or written. Empty text returns early because
// WideCharToMultiByte fails for a length of zero.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

std::string Quoted(const std::wstring& text) {
    std::string out = "\"";
    for (const char c : Utf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Room for the six characters of the escape and the terminator.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A control of another process gives its text only to WM_GETTEXT.
std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    // Waits at most two seconds and gives up on a hung program, so the probe itself cannot hang.
    // The text then counts as empty.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return {};
    // One character more than the length, for the terminator that WM_GETTEXT writes.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    // The reported length may exceed what is really copied, and the copied count leaves out the
    // terminator, so the string is cut to that count.
    text.resize(copied);
    return text;
}

std::wstring ClassOf(HWND window) {
    // Zeroed, so a failed call gives an empty name.
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// The rectangle of a window in the client coordinates of another.
RECT RectIn(HWND window, HWND reference) {
    RECT rect;
    GetWindowRect(window, &rect);
    // A RECT has the layout of two POINTs, its top left and bottom right corners, hence the count
    // of 2. With HWND_DESKTOP as reference the screen coordinates stay as they are.
    MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Gives left, top, width and height, not the two corners: a rectangle from (10, 20) to (110, 45)
// becomes [10, 20, 100, 25].
std::string RectJson(const RECT& r) {
    char text[96];
    std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return text;
}

// EnumChildWindows also visits the children of children, so controls inside panels are included.
// The callback captures nothing and gets the vector through its LPARAM, which is valid because the
// enumeration ends before the function returns.
std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// GetFocus knows only the calling thread's focus, so the thread that owns the window is asked
// instead. cbSize must be set before the call. Null means that nothing there has the focus.
HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

unsigned long ProcessOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

int PrintWindow(HWND main) {
    RECT client;
    GetClientRect(main, &client);
    // The client area's top left corner, converted to screen coordinates below.
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    const HWND focus = FocusOf(main);
    std::printf(
        "{\"title\": %s, \"class\": %s, \"client\": [%ld, %ld], \"origin\": [%ld, %ld], "
        "\"foreground\": %s, \"process\": %lu,\n",
        Quoted(TextOf(main)).c_str(), Quoted(ClassOf(main)).c_str(), client.right, client.bottom,
        origin.x, origin.y, GetForegroundWindow() == main ? "true" : "false", ProcessOf(main));
    // -1 stands for no focused control.
    std::printf(" \"focus\": %d,\n \"controls\": [", focus ? GetDlgCtrlID(focus) : -1);
    const char* separator = "\n";
    for (const HWND control : Descendants(main)) {
        // Controls directly in the main window report parent 0, the others the id of their
        // container. "rect" is measured from that parent, "in_client" from the main window.
        const HWND parent = GetParent(control);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        std::printf(
            "%s  {\"id\": %d, \"parent\": %d, \"class\": %s, \"text\": %s, \"rect\": %s, "
            "\"in_client\": %s, \"tabstop\": %s, \"visible\": %s, \"enabled\": %s, "
            "\"style\": %lu}",
            separator, GetDlgCtrlID(control), parent == main ? 0 : GetDlgCtrlID(parent),
            Quoted(ClassOf(control)).c_str(), Quoted(TextOf(control)).c_str(),
            RectJson(RectIn(control, parent)).c_str(), RectJson(RectIn(control, main)).c_str(),
            (style & WS_TABSTOP) ? "true" : "false", IsWindowVisible(control) ? "true" : "false",
            IsWindowEnabled(control) ? "true" : "false", static_cast<unsigned long>(style));
        separator = ",\n";
    }
    std::printf("\n]}\n");
    return 0;
}

// The message boxes are top-level dialogs of the program's thread.
int PrintBoxes(HWND main) {
    // Carries the result list into the callback, which cannot capture.
    struct Search {
        DWORD thread;
        std::vector<HWND> boxes;
    } search{GetWindowThreadProcessId(main, nullptr), {}};
    EnumThreadWindows(
        search.thread,
        [](HWND window, LPARAM data) {
            // "#32770" is the system's class for dialogs, message boxes among them.
            if (ClassOf(window) == L"#32770" && IsWindowVisible(window))
                reinterpret_cast<Search*>(data)->boxes.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    std::printf("{\"boxes\": [");
    const char* separator = "";
    for (const HWND box : search.boxes) {
        std::printf("%s\n {\"title\": %s, \"owner\": %s, \"foreground\": %s, \"texts\": [",
                    separator, Quoted(TextOf(box)).c_str(),
                    GetWindow(box, GW_OWNER) == main ? "true" : "false",
                    GetForegroundWindow() == box ? "true" : "false");
        std::string texts, buttons, places;
        for (const HWND control : Descendants(box)) {
            const std::wstring kind = ClassOf(control);
            if (!IsWindowVisible(control)) continue;
            // The list is picked before the kind is fully checked; the next line drops whatever is
            // neither a button nor a static text.
            std::string& list = kind == L"Button" ? buttons : texts;
            if (kind != L"Button" && kind != L"Static") continue;
            const std::wstring text = TextOf(control);
            if (kind == L"Static" && text.empty()) continue;  // the place of an icon
            list += (list.empty() ? "" : ", ") + Quoted(text);
            // Added in step with buttons, so both arrays share their indexes. The places are in
            // screen coordinates, ready for a pointer click.
            if (kind == L"Button")
                places += (places.empty() ? "" : ", ") + RectJson(RectIn(control, HWND_DESKTOP));
        }
        std::printf("%s], \"buttons\": [%s], \"button_places\": [%s]}", texts.c_str(),
                    buttons.c_str(), places.c_str());
        separator = ",";
    }
    std::printf("\n]}\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Any argument other than "boxes" prints the main window, as does none.
    const std::wstring what = argc > 1 ? argv[1] : L"window";
    const HWND main = FindWindowW(kWindowClass, nullptr);
    if (main == nullptr) {
        // Even a failure prints one JSON object, so the reader can parse the output either way.
        std::printf("{\"error\": \"no window\"}\n");
        return 1;
    }
    if (what == L"boxes") return PrintBoxes(main);
    return PrintWindow(main);
}
