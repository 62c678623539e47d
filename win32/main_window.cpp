#include "win32/main_window.h"

#include "grading/grade_scale.h"
#include "win32/resource_names.h"
#include "win32/theme.h"
#include "win32/utf16.h"
#include "window/results.h"
#include "window/window_texts.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

namespace kestavo::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"Kestavo";
constexpr wchar_t kPanelClass[] = L"KestavoPanel";
// A fixed size: no resizing or maximising; minimising changes nothing inside.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// A control's id is 100 plus its tab index, which is unique across the
// window: tools that read the window find each control by it. The
// announcer, no control of the tables, has the id before them.
constexpr int kFirstControlId = 100;
constexpr int kAnnouncerId = kFirstControlId - 1;

constexpr bool TabIndicesAreUnique() {
    std::array<bool, 256> seen{};
    const auto take = [&seen](const ControlRow& row) {
        if (row.tabIndex < 0 || row.tabIndex >= int(seen.size()) || seen[row.tabIndex])
            return false;
        return seen[row.tabIndex] = true;
    };
    for (const ControlRow& row : WindowControls())
        if (!take(row)) return false;
    for (const PanelContents& panel : PanelTables())
        for (const ControlRow& row : panel.controls)
            if (!take(row)) return false;
    return take(layout::kClassListButton);
}
static_assert(TabIndicesAreUnique(), "control ids are made from the tab indices");

// Twips to whole pixels at a DPI, to the nearest pixel (1440 twips an inch).
int Pixels(int twips, unsigned dpi) {
    return int((2 * std::int64_t(twips) * dpi + 1440) / 2880);
}

bool TakesFocus(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::Button ||
           kind == ControlKind::GraphicalButton || kind == ControlKind::PictureButton;
}

bool IsOwnerDrawn(ControlKind kind) {
    return kind == ControlKind::GraphicalButton || kind == ControlKind::PictureButton;
}

// The Win32 class of a row's kind, its styles and extended styles. A label
// does not wrap its text: a text wider than the label is cut at its edge.
struct WindowKind {
    const wchar_t* className;
    DWORD style;
    DWORD extendedStyle;
};

WindowKind KindOf(const ControlRow& row) {
    const Alignment align = row.alignment;
    switch (row.kind) {
        case ControlKind::Label:
            return {L"STATIC",
                    SS_NOPREFIX | (align == Alignment::Right    ? DWORD(SS_RIGHT)
                                   : align == Alignment::Centre ? DWORD(SS_CENTER)
                                                                : DWORD(SS_LEFTNOWORDWRAP)),
                    0};
        case ControlKind::TextBox:
            return {L"EDIT",
                    WS_TABSTOP | ES_AUTOHSCROLL |
                        (align == Alignment::Right    ? DWORD(ES_RIGHT)
                         : align == Alignment::Centre ? DWORD(ES_CENTER)
                                                      : DWORD(ES_LEFT)),
                    WS_EX_CLIENTEDGE};
        case ControlKind::Button:
            return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
        case ControlKind::GraphicalButton:
        case ControlKind::PictureButton:
            return {L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0};
        case ControlKind::Panel:
            break;
    }
    // Tab goes on into a panel's controls and out again.
    return {kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
}

// A container's controls in the order they are made, which is their
// z-order (the first on top) and the order in which Tab visits them: the
// focus stops and the panels by tab index, then the labels beneath them,
// so that text boxes and buttons are drawn over a label they overlap. A
// panel's stops follow one another in the tab order, so this is the order
// of the tab indices across the whole window.
std::vector<const ControlRow*> CreationOrder(std::span<const ControlRow> rows) {
    std::vector<const ControlRow*> order;
    for (const ControlRow& row : rows) order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [](const ControlRow* a, const ControlRow* b) {
        const bool aBelow = a->kind == ControlKind::Label, bBelow = b->kind == ControlKind::Label;
        if (aBelow != bBelow) return bBelow;
        return a->tabIndex < b->tabIndex;
    });
    return order;
}

// A double click on an owner-drawn button is two presses, as on any other
// button, not a press and a double-click notice.
LRESULT CALLBACK PressOnDoubleClick(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR) {
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    return DefSubclassProc(button, message, wParam, lParam);
}

SIZE FrameSize(unsigned dpi) {
    RECT frame{0, 0, Pixels(kClientWidthTwips, dpi), Pixels(kClientHeightTwips, dpi)};
    AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, 0, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// What assistive tools set as a box's whole text (WM_SETTEXT, which the
// edit box's own limit lets through) is cut to the box's capacity too, and
// the box tells its container as it tells a cut paste.
LRESULT CALLBACK HoldCapacity(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
    if (message != WM_SETTEXT || lParam == 0) return DefSubclassProc(box, message, wParam, lParam);
    const std::wstring_view text(reinterpret_cast<const wchar_t*>(lParam));
    if (text.size() <= std::size_t(kTextBoxCapacity))
        return DefSubclassProc(box, message, wParam, lParam);
    const std::wstring kept(text.substr(0, std::size_t(kTextBoxCapacity)));
    const LRESULT result =
        DefSubclassProc(box, message, wParam, reinterpret_cast<LPARAM>(kept.c_str()));
    SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), EN_MAXTEXT),
                 reinterpret_cast<LPARAM>(box));
    return result;
}

bool PutsNoteAway(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_LBUTTONDOWN ||
           message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_NCLBUTTONDOWN;
}

bool ModifierHeld() {
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

bool ControlAlone() {
    return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
}

// What may draw a control anew, in part or whole, outside WM_PAINT too: a
// push button draws its focus and its pressed state at once.
bool MayRedraw(UINT message) {
    switch (message) {
        case WM_PAINT:
        case WM_NCPAINT:
        case WM_SETFOCUS:
        case BM_SETSTATE:
        case BM_SETSTYLE:
        case WM_UPDATEUISTATE:
        case WM_ENABLE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_KEYDOWN:
        case WM_KEYUP:
            return true;
        default:
            return false;
    }
}

// Text on the clipboard, as Unicode.
void PutOnClipboard(HWND owner, const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) return;
    void* locked = GlobalLock(memory);
    if (locked == nullptr || !OpenClipboard(owner)) {
        GlobalFree(memory);
        return;
    }
    std::memcpy(locked, text.c_str(), bytes);
    GlobalUnlock(memory);
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    CloseClipboard();
}

// One of the eleven boxes of lowest marks, A+ down to D.
bool IsThresholdBox(std::string_view name) {
    for (const grading::GradeRow& row : grading::GetGradeScale().passingRows)
        if (row.thresholdBox == name) return true;
    return false;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, Accessibility& accessibility)
    : accessibility_(accessibility), theme_(CurrentTheme()), instance_(instance) {
    createFrame(instance);
    if (window_ == nullptr) return;
    createControls(instance);
    createAnnouncer(instance);
    note_.create(window_);
    bindCommands();
    annotate();
    recolour();
    layOut();
    WriteDefaultThresholds(*this);
    DragAcceptFiles(window_, TRUE);
}

MainWindow::~MainWindow() {
    classList_.reset();  // before the window that owns it
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    freeFonts();
    freeBrushes();
}

void MainWindow::createFrame(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // The program file's icon, the window's: Windows takes each size it
    // draws from the same icon resource.
    windowClass.hIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(KESTAVO_ICON), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(KESTAVO_ICON),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);

    WNDCLASSEXW panelClass{};
    panelClass.cbSize = sizeof panelClass;
    panelClass.lpfnWndProc = PanelProcedure;
    panelClass.hInstance = instance;
    panelClass.hCursor = windowClass.hCursor;
    panelClass.lpszClassName = kPanelClass;
    RegisterClassExW(&panelClass);

    // Created at the primary monitor's DPI, then sized for its own.
    const SIZE size = FrameSize(USER_DEFAULT_SCREEN_DPI);
    CreateWindowExW(0, kWindowClass, Utf16(kWindowTitle).c_str(), kWindowStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr, instance, this);
    dpi_ = GetDpiForWindow(window_);
}

void MainWindow::createControls(HINSTANCE instance) {
    controls_.reserve(40);
    // "Class list…" right after the control it follows in the tab order,
    // so that the design's controls keep theirs.
    std::vector<const ControlRow*> order = CreationOrder(WindowControls());
    const auto after = std::find_if(order.begin(), order.end(), [](const ControlRow* row) {
        return std::string_view(row->name) == layout::kClassListFocusAfter;
    });
    order.insert(after == order.end() ? after : after + 1, &layout::kClassListButton);
    for (const ControlRow* row : order) createControl(*row, window_, instance);
    for (const PanelContents& panel : PanelTables()) {
        const HWND container = find(panel.panel).handle;
        for (const ControlRow* row : CreationOrder(panel.controls))
            createControl(*row, container, instance);
    }
}

void MainWindow::createControl(const ControlRow& row, HWND container, HINSTANCE instance) {
    const WindowKind kind = KindOf(row);
    const HWND handle = CreateWindowExW(
        kind.extendedStyle, kind.className, Utf16(row.text).c_str(),
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kind.style, 0, 0, 0, 0, container,
        reinterpret_cast<HMENU>(INT_PTR(kFirstControlId + row.tabIndex)), instance, this);
    SetWindowPos(handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A typed or pasted text is cut at the capacity, counted in UTF-16
    // units, and the box sends EN_MAXTEXT.
    if (row.kind == ControlKind::TextBox) {
        SendMessageW(handle, EM_SETLIMITTEXT, WPARAM(kTextBoxCapacity), 0);
        SetWindowSubclass(handle, HoldCapacity, 0, 0);
    }
    if (IsOwnerDrawn(row.kind)) SetWindowSubclass(handle, PressOnDoubleClick, 0, 0);
    if (row.kind == ControlKind::TextBox || row.kind == ControlKind::Button)
        SetWindowSubclass(handle, ShowFocusRing, 0, reinterpret_cast<DWORD_PTR>(this));
    const char* containerName = container == window_ ? kWindowName : find(container)->row->name;
    controls_.push_back(
        {&row, handle, container, ContainerBackground(containerName), {}, {}, nullptr, nullptr});
}

// Hidden and last, it takes no focus and draws nothing.
void MainWindow::createAnnouncer(HINSTANCE instance) {
    const HWND announcer =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(INT_PTR(kAnnouncerId)), instance, nullptr);
    accessibility_.makeAnnouncer(announcer);
}

void MainWindow::bindCommands() {
    for (const CommandBinding& binding : kCommandBindings)
        for (Control& control : controls_)
            if (binding.button.view() == control.row->name) control.command = binding.command;
}

void MainWindow::annotate() {
    for (const AccessibleText& text : AccessibleTexts())
        accessibility_.annotate(find(text.control).handle, text.name, text.description);
    const AccessibleText& classList = layout::kClassListText;
    accessibility_.annotate(find(classList.control).handle, classList.name, classList.description);
}

void MainWindow::layOut() {
    freeFonts();
    for (const Control& control : controls_) {
        const ControlRow& row = *control.row;
        SetWindowPos(control.handle, nullptr, Pixels(row.left, dpi_), Pixels(row.top, dpi_),
                     Pixels(row.width, dpi_), Pixels(row.height, dpi_),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (row.kind == ControlKind::Panel) continue;
        const HFONT font = row.font.family != nullptr ? fontFor(row.font, true)
                                                      : fontFor(kWindowDefaultFont, false);
        SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    clipPanels();
    banner_ = LoadPicture(kBannerPicture, dpi_);
    const SIZE size = FrameSize(dpi_);
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A panel lies over the buttons of the window that it overlaps by a pixel
// (they come after it in the tab order, which is the order of the window's
// children): it leaves out their rectangles, so that each button, its focus
// ring too, shows whole.
void MainWindow::clipPanels() {
    for (const Control& panel : controls_) {
        if (panel.row->kind != ControlKind::Panel || panel.container != window_) continue;
        RECT area;
        GetWindowRect(panel.handle, &area);
        const HRGN shown = CreateRectRgn(0, 0, area.right - area.left, area.bottom - area.top);
        for (const Control& stop : controls_) {
            if (stop.container != window_ || !TakesFocus(stop.row->kind)) continue;
            RECT place, overlap;
            GetWindowRect(stop.handle, &place);
            if (!IntersectRect(&overlap, &place, &area)) continue;
            OffsetRect(&overlap, -area.left, -area.top);
            const HRGN covered = CreateRectRgnIndirect(&overlap);
            CombineRgn(shown, shown, covered, RGN_DIFF);
            DeleteObject(covered);
        }
        SetWindowRgn(panel.handle, shown, TRUE);  // the window owns the region now
    }
}

void MainWindow::recolour() {
    freeBrushes();
    theme_ = CurrentTheme();
    contrast_ = CurrentContrast(theme_);
    windowBrush_ = CreateSolidBrush(ToColorRef(kWindowBackground));
    for (Control& control : controls_) {
        control.colours = ResolveColours(*control.row, theme_, control.behind, contrast_);
        const RgbColour background = control.colours.background.value_or(
            control.row->kind == ControlKind::Label
                ? control.behind
                : theme_[RolesOf(control.row->kind).background]);
        control.brush = CreateSolidBrush(ToColorRef(background));
        control.ring = FocusRingFor(control.behind, background);
    }
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void MainWindow::show(int showCommand) {
    // Activation puts the focus back where it was, here on the first control.
    savedFocus_ = find(kFirstFocus).handle;
    ShowWindow(window_, showCommand);
    SetForegroundWindow(window_);
    SetFocus(savedFocus_);
    // The focus shows from the start, before any key is pressed.
    SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    UpdateWindow(window_);
}

bool MainWindow::handleKeyboard(MSG& message) {
    if (classList_ && classList_->handleKeyboard(message)) return true;
    if (PutsNoteAway(message.message)) note_.hide();
    if (message.message == WM_KEYDOWN && message.wParam == 'O' && ControlAlone()) {
        showClassList();
        return true;
    }
    // Enter presses a focused button once, as Space does; a held key
    // repeats nothing. IsDialogMessage would send it to no button.
    // In a box it runs the default button's command, the focus left in the
    // box (a click on the button would take it there).
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && !ModifierHeld()) {
        const Control* focused = find(GetFocus());
        if (focused != nullptr && TakesFocus(focused->row->kind)) {
            if ((HIWORD(message.lParam) & KF_REPEAT) == 0) {
                if (focused->row->kind == ControlKind::TextBox)
                    runCommand(find(kDefaultButton.view()).handle);
                else
                    SendMessageW(focused->handle, BM_CLICK, 0, 0);
            }
            return true;
        }
    }
    // In a box Ctrl+C copies the box's selection, as it always does.
    if (message.message == WM_KEYDOWN && message.wParam == 'C' && ControlAlone()) {
        const Control* focused = find(GetFocus());
        if (focused == nullptr || focused->row->kind != ControlKind::TextBox) {
            copyResults();
            return true;
        }
    }
    return IsDialogMessageW(window_, &message);
}

LRESULT CALLBACK MainWindow::WindowProcedure(HWND handle, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = handle;
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

// A panel paints its colour and hands what its controls tell it to the window.
LRESULT CALLBACK MainWindow::PanelProcedure(HWND handle, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(
            handle, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND: {
            const Control* panel = self->find(handle);
            RECT area;
            GetClientRect(handle, &area);
            if (panel != nullptr && panel->brush != nullptr)
                FillRect(reinterpret_cast<HDC>(wParam), &area, panel->brush);
            return 1;
        }
        case WM_COMMAND:
        case WM_DRAWITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return self->handleMessage(message, wParam, lParam);
        default:
            return DefWindowProcW(handle, message, wParam, lParam);
    }
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT area;
            GetClientRect(window_, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, windowBrush_);
            return 1;
        }
        case WM_PAINT:
            paint();
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return colourControl(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_DRAWITEM:
            drawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0)
                runCommand(reinterpret_cast<HWND>(lParam));
            if (HIWORD(wParam) == EN_MAXTEXT && lParam != 0)
                tellCut(reinterpret_cast<HWND>(lParam));
            // A lowest mark typed: the list is graded with it.
            if (HIWORD(wParam) == EN_CHANGE && classList_) {
                const Control* box = find(reinterpret_cast<HWND>(lParam));
                if (box != nullptr && IsThresholdBox(box->row->name))
                    classList_->thresholdsChanged();
            }
            return 0;
        case WM_DROPFILES: {
            const HDROP drop = reinterpret_cast<HDROP>(wParam);
            std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
            path.resize(DragQueryFileW(drop, 0, path.data(), UINT(path.size())));
            DragFinish(drop);
            if (!path.empty()) openClassList(path);
            return 0;
        }
        case WM_ACTIVATE:
            // The focus comes back to the control that had it, as in a dialog.
            // A modal box disables the window, which takes its focus away
            // before it is told: then the focus it had before stays saved.
            if (LOWORD(wParam) == WA_INACTIVE) {
                note_.hide();
                const HWND focus = GetFocus();
                if (focus != nullptr && IsChild(window_, focus)) savedFocus_ = focus;
            } else if (savedFocus_ != nullptr && IsWindow(savedFocus_)) {
                SetFocus(savedFocus_);
                return 0;
            }
            break;
        case WM_SYSCOLORCHANGE:
            recolour();
            return 0;
        case WM_SETTINGCHANGE:
            if (wParam == SPI_SETHIGHCONTRAST) recolour();
            break;
        case WM_GETDPISCALEDSIZE:
            *reinterpret_cast<SIZE*>(lParam) = FrameSize(unsigned(wParam));
            return TRUE;
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wParam);
            layOut();
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// The banner at its natural size in the top-left corner, beneath all
// controls, neither stretched nor tiled.
void MainWindow::paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window_, &paint);
    DrawPicture(dc, banner_, 0, 0, dpi_);
    EndPaint(window_, &paint);
}

LRESULT MainWindow::colourControl(HDC dc, HWND handle) {
    const Control* control = find(handle);
    if (control == nullptr) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    const ControlKind kind = control->row->kind;
    const KindRoles roles = RolesOf(kind);
    SetTextColor(dc, ToColorRef(control->colours.text.value_or(theme_[roles.text])));
    const RgbColour background = control->colours.background.value_or(
        kind == ControlKind::Label ? control->behind : theme_[roles.background]);
    SetBkColor(dc, ToColorRef(background));
    return reinterpret_cast<LRESULT>(control->brush);
}

void MainWindow::drawButton(const DRAWITEMSTRUCT& item) {
    const Control* control = find(item.hwndItem);
    if (control == nullptr) return;
    GraphicalFace face;
    face.face = control->colours.background.value_or(theme_[ThemeRole::Button]);
    face.text = control->colours.text.value_or(theme_[ThemeRole::ButtonText]);
    face.ring = control->ring;
    face.dpi = dpi_;
    for (const ButtonPictures& pictures : ButtonPictureTable()) {
        if (std::string_view(pictures.button) != control->row->name) continue;
        face.picture = LoadPicture(pictures.picture, dpi_);
        face.pressedPicture = LoadPicture(pictures.pressedPicture, dpi_);
    }
    DrawGraphicalButton(item, face);
}

void MainWindow::runCommand(HWND button) {
    const Control* control = find(button);
    if (control == nullptr) return;
    if (control->row == &layout::kClassListButton) showClassList();
    if (control->command != nullptr) (commands_.*(control->command))();
}

ClassListWindow& MainWindow::classList() {
    if (!classList_)
        classList_ =
            std::make_unique<ClassListWindow>(instance_, window_, [this] { return thresholds(); });
    return *classList_;
}

listview::Thresholds MainWindow::thresholds() const {
    listview::Thresholds texts;
    const auto& rows = grading::GetGradeScale().passingRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HWND box = find(rows[i].thresholdBox).handle;
        const int length = GetWindowTextLengthW(box);
        std::wstring text(std::size_t(length) + 1, L'\0');
        text.resize(std::size_t(GetWindowTextW(box, text.data(), length + 1)));
        texts[i] = Utf8(text);
    }
    return texts;
}

void MainWindow::showClassList() {
    classList().showAndAsk();
}

void MainWindow::openClassList(const std::wstring& path) {
    classList().openFile(path);
}

void MainWindow::copyResults() {
    std::array<std::string, kResultCount> shown;
    for (std::size_t row = 0; row < kResultCount; ++row) {
        const HWND label = find(kResultRows[row].label.view()).handle;
        const int length = GetWindowTextLengthW(label);
        std::wstring text(std::size_t(length) + 1, L'\0');
        text.resize(std::size_t(GetWindowTextW(label, text.data(), length + 1)));
        shown[row] = Utf8(text);
    }
    const std::string lines = ResultLines(shown, "\r\n");
    if (lines.empty()) {
        announce(kNothingToCopyAnnouncement);
        return;
    }
    PutOnClipboard(window_, Utf16(lines));
    announce(kCopiedAnnouncement);
}

LRESULT CALLBACK MainWindow::ShowFocusRing(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR window) {
    const LRESULT result = DefSubclassProc(handle, message, wParam, lParam);
    // Gone with the focus: the frame and the face drawn again without it.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
        RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
    if (MayRedraw(message) && GetFocus() == handle)
        reinterpret_cast<MainWindow*>(window)->drawFocusRing(handle);
    return result;
}

// Over the whole control, an edit box's sunken edge included.
void MainWindow::drawFocusRing(HWND handle) {
    const Control* control = find(handle);
    if (control == nullptr) return;
    RECT area;
    GetWindowRect(handle, &area);
    OffsetRect(&area, -area.left, -area.top);
    const HDC dc = GetWindowDC(handle);
    DrawFocusRing(dc, area, control->ring, dpi_);
    ReleaseDC(handle, dc);
}

void MainWindow::tellCut(HWND box) {
    beep();
    note_.show(box, Utf16(kBoxCutAnnouncement));
    announce(kBoxCutAnnouncement);
}

MainWindow::Control* MainWindow::find(HWND handle) {
    for (Control& control : controls_)
        if (control.handle == handle) return &control;
    return nullptr;
}

const MainWindow::Control& MainWindow::find(std::string_view name) const {
    for (const Control& control : controls_)
        if (name == control.row->name) return control;
    // Names are checked against the tables as the program is compiled.
    std::abort();
}

HFONT MainWindow::fontFor(const FontChoice& choice, bool bold) {
    for (const Font& font : fonts_)
        if (font.family == choice.family && font.points == choice.points && font.bold == bold)
            return font.handle;
    // The pixel height rounds down (19 pixels for 9.75 points at 144 dots
    // per inch, not 20), so that no text grows past the label that the
    // design gave it, whose width scales exactly.
    const int height = -int(std::floor(choice.points * dpi_ / 72.0));
    const HFONT handle =
        CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, Utf16(choice.family).c_str());
    fonts_.push_back({choice.family, choice.points, bold, handle});
    return handle;
}

void MainWindow::freeFonts() {
    for (const Font& font : fonts_) DeleteObject(font.handle);
    fonts_.clear();
}

void MainWindow::freeBrushes() {
    if (windowBrush_ != nullptr) DeleteObject(windowBrush_);
    windowBrush_ = nullptr;
    for (Control& control : controls_) {
        if (control.brush != nullptr) DeleteObject(control.brush);
        control.brush = nullptr;
    }
}

std::string MainWindow::boxText(BoxName box) const {
    const HWND handle = find(box.view()).handle;
    const int length = GetWindowTextLengthW(handle);
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(handle, text.data(), length + 1)));
    return Utf8(text);
}

// Setting an edit box's text empties its undo buffer with the old text. A
// label's name for screen readers is its text, the grades' signs spoken.
void MainWindow::setText(ControlName control, std::string_view text) {
    const Control& shown = find(control.view());
    if (shown.row->kind == ControlKind::Label) accessibility_.name(shown.handle, text);
    SetWindowTextW(shown.handle, Utf16(text).c_str());
}

void MainWindow::beep() {
    MessageBeep(MB_OK);
}

void MainWindow::announce(std::string_view text) {
    accessibility_.announce(window_, text);
}

// Modal: the window takes no input until the box is closed; the focus then
// goes back where it was.
void MainWindow::showInformation(std::string_view title, std::string_view text) {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window_, focus)) savedFocus_ = focus;
    MessageBoxW(window_, Utf16(text).c_str(), Utf16(title).c_str(), MB_OK | MB_APPLMODAL);
    if (savedFocus_ != nullptr && IsWindow(savedFocus_)) SetFocus(savedFocus_);
}

void MainWindow::end() {
    DestroyWindow(window_);
}

}  // namespace kestavo::win32
