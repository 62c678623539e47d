// Reads the Kestavo window from outside, as a test client: a console
// program in the same wine prefix that prints what another program sees of
// the window through the ordinary Win32 calls, as one JSON object.
//
//   probe window   the main window: title, client size, every control's
//                  id, class, text, rectangle (in its container and in the
//                  client area), style bits, and the focused control
//   probe boxes    the message boxes the program shows: title, texts, buttons
//   probe tips     the tooltips the program shows: text and rectangle
//   probe clip N   puts N characters, "1234567890" over and over, on the
//                  clipboard
//   probe settext ID N
//                  sets the text of the window's control ID to N such
//                  characters through WM_SETTEXT, as assistive tools do
//   probe clipboard
//                  the text on the clipboard
//   probe extent DPI FAMILY POINTS TEXT [FAMILY POINTS TEXT...]
//                  each text's width and height in pixels
//                  (GetTextExtentPoint32W) in the bold font of that family
//                  and size at DPI, as the window makes its fonts (the
//                  height in pixels rounded down)
//   probe syscolor INDEX RRGGBB [INDEX RRGGBB...]
//                  sets system colours at once (SetSysColors), as a colour
//                  scheme does, and prints the ones they had
//   probe contrast on|off
//                  turns Windows' high-contrast setting on or off, telling
//                  every window (SPI_SETHIGHCONTRAST)
//   probe list     the class-list window: title, client area, the focused
//                  control, and every control as for the main window, with
//                  a list box's and a combo box's items and the chosen ones,
//                  and a list view's style, columns and rows (LVM_GETITEMTEXT
//                  into the program's own memory, as a list view answers only
//                  there) and what MSAA makes of it
//   probe drop FILE
//                  drops FILE on the main window, as Explorer does: a
//                  WM_DROPFILES whose DROPFILES block is in the program's memory
//
// Exit status 0 when the window was found, 1 when it was not.
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kWindowClass[] = L"Kestavo";
constexpr wchar_t kListClass[] = L"KestavoClassList";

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

// The visible top-level windows of a class on the program's thread.
std::vector<HWND> ShownOfClass(HWND main, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumThreadWindows(
        GetWindowThreadProcessId(main, nullptr),
        [](HWND window, LPARAM data) {
            auto* search = reinterpret_cast<Search*>(data);
            if (ClassOf(window) == search->className && IsWindowVisible(window))
                search->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The message boxes are top-level dialogs of the program's thread.
int PrintBoxes(HWND main) {
    std::printf("{\"boxes\": [");
    const char* separator = "";
    for (const HWND box : ShownOfClass(main, L"#32770")) {
        std::printf("%s\n {\"title\": %s, \"owner\": %s, \"foreground\": %s, \"texts\": [",
                    separator, Quoted(TextOf(box)).c_str(),
                    GetWindow(box, GW_OWNER) == main ? "true" : "false",
                    GetForegroundWindow() == box ? "true" : "false");
        std::string texts, buttons, places;
        for (const HWND control : Descendants(box)) {
            const std::wstring kind = ClassOf(control);
            if (!IsWindowVisible(control)) continue;
            std::string& list = kind == L"Button" ? buttons : texts;
            if (kind != L"Button" && kind != L"Static") continue;
            const std::wstring text = TextOf(control);
            if (kind == L"Static" && text.empty()) continue;  // the place of an icon
            list += (list.empty() ? "" : ", ") + Quoted(text);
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

// A tooltip gives the text it shows to WM_GETTEXT.
int PrintTips(HWND main) {
    std::printf("{\"tips\": [");
    const char* separator = "";
    for (const HWND tip : ShownOfClass(main, L"tooltips_class32")) {
        std::printf("%s\n {\"text\": %s, \"rect\": %s}", separator, Quoted(TextOf(tip)).c_str(),
                    RectJson(RectIn(tip, HWND_DESKTOP)).c_str());
        separator = ",";
    }
    std::printf("\n]}\n");
    return 0;
}

std::wstring Digits(std::size_t count) {
    std::wstring text;
    text.reserve(count);
    while (text.size() < count) text += L"1234567890";
    text.resize(count);
    return text;
}

// Rendered at once, so that the text stays on the clipboard after the probe
// has ended.
int PutOnClipboard(std::size_t count) {
    const std::wstring text = Digits(count);
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr || !OpenClipboard(nullptr)) return 1;
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    EmptyClipboard();
    const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    std::printf("{\"clipboard\": %zu}\n", count);
    return put ? 0 : 1;
}

int SetText(HWND main, int id, std::size_t count) {
    HWND control = nullptr;
    for (const HWND child : Descendants(main))
        if (GetDlgCtrlID(child) == id) control = child;
    if (control == nullptr) return 1;
    const std::wstring text = Digits(count);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &result);
    std::printf("{\"set\": %s}\n", result ? "true" : "false");
    return 0;
}

int PrintClipboard() {
    std::wstring text;
    if (OpenClipboard(nullptr)) {
        if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = locked;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    std::printf("{\"clipboard\": %s}\n", Quoted(text).c_str());
    return 0;
}

int PrintExtents(int argc, wchar_t** argv) {
    const int dpi = int(std::wcstol(argv[2], nullptr, 10));
    const HDC dc = GetDC(nullptr);
    std::printf("{\"extents\": [");
    for (int at = 3; at + 2 < argc; at += 3) {
        const double points = std::wcstod(argv[at + 1], nullptr);
        const HFONT font = CreateFontW(-int(points * dpi / 72.0), 0, 0, 0, FW_BOLD, FALSE, FALSE,
                                       FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, argv[at]);
        const HGDIOBJ kept = SelectObject(dc, font);
        const std::wstring text = argv[at + 2];
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        SelectObject(dc, kept);
        DeleteObject(font);
        std::printf("%s[%ld, %ld]", at == 3 ? "" : ", ", size.cx, size.cy);
    }
    std::printf("]}\n");
    ReleaseDC(nullptr, dc);
    return 0;
}

// Pairs of a system colour's index and RRGGBB, set at once.
int SetSystemColours(int argc, wchar_t** argv) {
    std::vector<INT> elements;
    std::vector<COLORREF> colours;
    std::printf("{\"before\": [");
    for (int at = 2; at + 1 < argc; at += 2) {
        const int index = int(std::wcstol(argv[at], nullptr, 10));
        const unsigned long rrggbb = std::wcstoul(argv[at + 1], nullptr, 16);
        const COLORREF before = GetSysColor(index);
        std::printf("%s[%d, \"%02X%02X%02X\"]", at == 2 ? "" : ", ", index, GetRValue(before),
                    GetGValue(before), GetBValue(before));
        elements.push_back(index);
        colours.push_back(RGB(rrggbb >> 16 & 0xFF, rrggbb >> 8 & 0xFF, rrggbb & 0xFF));
    }
    std::printf("]}\n");
    return SetSysColors(int(elements.size()), elements.data(), colours.data()) ? 0 : 1;
}

int SetHighContrast(bool on) {
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    setting.dwFlags = on ? HCF_HIGHCONTRASTON : 0;
    const BOOL set =
        SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof setting, &setting, SPIF_SENDCHANGE);
    HIGHCONTRASTW now{};
    now.cbSize = sizeof now;
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof now, &now, 0);
    std::printf("{\"high_contrast\": %s}\n", (now.dwFlags & HCF_HIGHCONTRASTON) ? "true" : "false");
    return set ? 0 : 1;
}

// Memory in another process, for the messages of common controls, which
// Windows carries across processes as bare pointers.
class RemoteBlock {
  public:
    RemoteBlock(HWND window, std::size_t bytes) : bytes_(bytes) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
        if (process_ != nullptr)
            address_ = static_cast<char*>(
                VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~RemoteBlock() {
        if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_ != nullptr) CloseHandle(process_);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    bool ok() const { return address_ != nullptr; }
    char* at(std::size_t offset) const { return address_ + offset; }
    bool write(std::size_t offset, const void* data, std::size_t size) const {
        return WriteProcessMemory(process_, address_ + offset, data, size, nullptr);
    }
    bool read(std::size_t offset, void* data, std::size_t size) const {
        return ReadProcessMemory(process_, address_ + offset, data, size, nullptr);
    }

  private:
    HANDLE process_ = nullptr;
    char* address_ = nullptr;
    std::size_t bytes_;
};

constexpr std::size_t kTextRoom = 1024;  // characters of a cell read

std::wstring RemoteText(const RemoteBlock& block, std::size_t offset) {
    std::wstring text(kTextRoom, L'\0');
    block.read(offset, text.data(), kTextRoom * sizeof(wchar_t));
    text.resize(std::wcslen(text.c_str()));
    return text;
}

std::string ListViewJson(HWND view) {
    RemoteBlock block(view, sizeof(LVITEMW) + sizeof(LVCOLUMNW) + kTextRoom * sizeof(wchar_t) + 64);
    if (!block.ok()) return "null";
    const std::size_t textAt = 128;
    const HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    const int columns = int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    std::string json = "{\"columns\": [";
    for (int column = 0; column < columns; ++column) {
        LVCOLUMNW asked{};
        asked.mask = LVCF_TEXT;
        asked.pszText = reinterpret_cast<wchar_t*>(block.at(textAt));
        asked.cchTextMax = int(kTextRoom);
        const wchar_t none = L'\0';
        block.write(textAt, &none, sizeof none);
        block.write(0, &asked, sizeof asked);
        SendMessageW(view, LVM_GETCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(block.at(0)));
        json += (column ? ", " : "") + Quoted(RemoteText(block, textAt));
    }
    const int rows = int(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    json += "], \"count\": " + std::to_string(rows) + ", \"rows\": [";
    for (int row = 0; row < std::min(rows, 500); ++row) {
        json += row ? ",\n   [" : "\n   [";
        for (int column = 0; column < columns; ++column) {
            LVITEMW asked{};
            asked.iSubItem = column;
            asked.pszText = reinterpret_cast<wchar_t*>(block.at(textAt));
            asked.cchTextMax = int(kTextRoom);
            block.write(0, &asked, sizeof asked);
            const LRESULT length = SendMessageW(view, LVM_GETITEMTEXTW, WPARAM(row),
                                                reinterpret_cast<LPARAM>(block.at(0)));
            std::wstring text = RemoteText(block, textAt);
            text.resize(std::min(text.size(), std::size_t(length)));
            json += (column ? ", " : "") + Quoted(text);
        }
        json += "]";
    }
    const LONG style = GetWindowLongW(view, GWL_STYLE);
    json += std::string("], \"report\": ") +
            ((style & LVS_TYPEMASK) == LVS_REPORT ? "true" : "false") +
            ", \"owner_data\": " + ((style & LVS_OWNERDATA) ? "true" : "false");
    // What MSAA clients, screen readers among them, are given.
    IAccessible* accessible = nullptr;
    long role = -1, children = -1;
    if (SUCCEEDED(AccessibleObjectFromWindow(view, DWORD(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&accessible))) &&
        accessible != nullptr) {
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT got;
        VariantInit(&got);
        if (SUCCEEDED(accessible->get_accRole(self, &got)) && got.vt == VT_I4) role = got.lVal;
        accessible->get_accChildCount(&children);
        accessible->Release();
    }
    return json + ", \"msaa_role\": " + std::to_string(role) +
           ", \"msaa_children\": " + std::to_string(children) + "}";
}

// A list box's or a combo box's items, which Windows carries across processes.
std::string ItemsJson(HWND control, bool combo) {
    const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT length = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT text = combo ? CB_GETLBTEXT : LB_GETTEXT;
    std::string items = "[", chosen = "[";
    const int items_ = int(SendMessageW(control, count, 0, 0));
    for (int i = 0; i < items_; ++i) {
        std::wstring item(std::size_t(SendMessageW(control, length, WPARAM(i), 0)) + 1, L'\0');
        item.resize(std::size_t(
            SendMessageW(control, text, WPARAM(i), reinterpret_cast<LPARAM>(item.data()))));
        items += (i ? ", " : "") + Quoted(item);
        const bool on = combo ? SendMessageW(control, CB_GETCURSEL, 0, 0) == i
                              : SendMessageW(control, LB_GETSEL, WPARAM(i), 0) > 0;
        if (on) chosen += (chosen.size() > 1 ? ", " : "") + std::to_string(i);
    }
    const std::string caret =
        combo ? ""
              : ", \"caret\": " + std::to_string(SendMessageW(control, LB_GETCARETINDEX, 0, 0));
    return "\"items\": " + items + "], \"chosen\": " + chosen + "]" + caret;
}

int PrintList(HWND list) {
    RECT client;
    GetClientRect(list, &client);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    const HWND focus = FocusOf(list);
    std::printf(
        "{\"title\": %s, \"client\": [%ld, %ld], \"origin\": [%ld, %ld], \"visible\": %s, "
        "\"foreground\": %s, \"focus\": %d,\n \"controls\": [",
        Quoted(TextOf(list)).c_str(), client.right, client.bottom, origin.x, origin.y,
        IsWindowVisible(list) ? "true" : "false", GetForegroundWindow() == list ? "true" : "false",
        focus && IsChild(list, focus) ? GetDlgCtrlID(focus) : -1);
    const char* separator = "\n";
    for (const HWND control : Descendants(list)) {
        if (GetParent(control) != list) continue;
        const std::wstring kind = ClassOf(control);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        std::string extra;
        if (kind == L"SysListView32") extra = ", \"table\": " + ListViewJson(control);
        if (kind == L"ListBox") extra = ", " + ItemsJson(control, false);
        if (kind == L"ComboBox") extra = ", " + ItemsJson(control, true);
        std::printf(
            "%s  {\"id\": %d, \"class\": %s, \"text\": %s, \"in_client\": %s, \"tabstop\": %s, "
            "\"visible\": %s, \"enabled\": %s%s}",
            separator, GetDlgCtrlID(control), Quoted(kind).c_str(), Quoted(TextOf(control)).c_str(),
            RectJson(RectIn(control, list)).c_str(), (style & WS_TABSTOP) ? "true" : "false",
            IsWindowVisible(control) ? "true" : "false",
            IsWindowEnabled(control) ? "true" : "false", extra.c_str());
        separator = ",\n";
    }
    std::printf("\n]}\n");
    return 0;
}

// A DROPFILES block with one file, made in the program's memory: the
// program reads it there, as it reads one Explorer hands it.
int DropFile(HWND main, const std::wstring& path) {
    const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    RemoteBlock* block = new RemoteBlock(main, bytes);  // the program frees it with DragFinish
    if (!block->ok()) return 1;
    DROPFILES head{};
    head.pFiles = sizeof head;
    head.fWide = TRUE;
    std::vector<char> data(bytes, 0);
    std::memcpy(data.data(), &head, sizeof head);
    std::memcpy(data.data() + sizeof head, path.c_str(), path.size() * sizeof(wchar_t));
    block->write(0, data.data(), bytes);
    const bool posted = PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(block->at(0)), 0);
    std::printf("{\"dropped\": %s}\n", posted ? "true" : "false");
    return posted ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring what = argc > 1 ? argv[1] : L"window";
    if (what == L"clip" && argc > 2) return PutOnClipboard(std::wcstoul(argv[2], nullptr, 10));
    if (what == L"clipboard") return PrintClipboard();
    if (what == L"extent" && argc > 5) return PrintExtents(argc, argv);
    if (what == L"syscolor" && argc > 3) return SetSystemColours(argc, argv);
    if (what == L"contrast" && argc > 2) return SetHighContrast(std::wstring(argv[2]) == L"on");
    if (what == L"list") {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // for MSAA's objects
        const HWND list = FindWindowW(kListClass, nullptr);
        if (list == nullptr) {
            std::printf("{\"error\": \"no window\"}\n");
            return 1;
        }
        return PrintList(list);
    }
    const HWND main = FindWindowW(kWindowClass, nullptr);
    if (main == nullptr) {
        std::printf("{\"error\": \"no window\"}\n");
        return 1;
    }
    if (what == L"boxes") return PrintBoxes(main);
    if (what == L"tips") return PrintTips(main);
    if (what == L"drop" && argc > 2) return DropFile(main, argv[2]);
    if (what == L"settext" && argc > 3)
        return SetText(main, int(std::wcstol(argv[2], nullptr, 10)),
                       std::wcstoul(argv[3], nullptr, 10));
    return PrintWindow(main);
}
