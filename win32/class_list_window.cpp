/*
 * Runs the window that opens a class list, grades it and saves the result, with a ClassListSession
 * doing the work. openFile and applyChoices hand the session a file or new choices; a timer then
 * calls readOn, which lets it work in short steps and shows its state through refresh. refresh
 * rebuilds the table, choices, notes and summary when the session's generation has changed. The
 * table holds no rows: it asks for its cells while drawing. While fillChoices writes to the
 * controls, filling_ keeps their notices from being taken for the user's.
 */
#include "win32/class_list_window.h"

#include "classlist/messages.h"
#include "grading/grade_scale.h"
#include "listview/class_list_session.h"
#include "listview/list_texts.h"
#include "win32/theme.h"
#include "win32/utf16.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace kestavo::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KestavoClassList";
constexpr wchar_t kChartClass[] = L"KestavoGradeChart";

// The controls' ids, by which tools that read the window find them. The
// announcer has the id the grading window's has.
enum ControlId : int {
    kAnnouncer = 99,
    kOpen = 201,
    kSave,
    kStop,
    kStatus,
    kProgress,
    kMessage,
    // refresh enables or disables the run from here to kColumn as one range, so a control placed
    // between them is switched with the rest.
    kSheetLabel = 210,
    kSheet,
    kHeaderLabel,
    kHeader,
    kMarksLabel,
    kMarks,
    kFullMarkGroup,
    // The three radio buttons stay next to each other and in this order: CheckRadioButton clears
    // the range from kFromRow to kFromColumn.
    kFromRow,
    kFromNumber,
    kFromColumn,
    kNumberLabel,
    kNumber,
    kColumnLabel,
    kColumn,
    kTableLabel = 230,
    kTable,
    kNotesLabel = 240,
    kNotes,
    kSummaryGroup = 250,
    kSummaryOfLabel,
    kSummaryOf,
    kHeadline,
    kCounts,
    kChart,
    kFigures,
};

// Setting a timer again under the same id restarts it, which is how a pause in typing is waited
// for.
enum TimerId : UINT_PTR { kReadTimer = 1, kChoicesTimer, kThresholdsTimer };

// The mark columns' list has been used: its selection is read again.
constexpr UINT kMarksUsed = WM_APP + 1;

// A list of several choices does not tell of every change everywhere
// (wine's tells of no toggle by Space): after each key and click the
// window reads its selection, and grades again where it has changed.
LRESULT CALLBACK TellMarksUsed(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
    // The list handles the message first, and the notice is posted, not sent, so the selection is
    // read once the list is done with the key or click. A notice without a change ends in
    // applyChoices, which compares the choices.
    const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
    if (message == WM_KEYDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDOWN)
        PostMessageW(GetParent(list), kMarksUsed, 0, 0);
    return result;
}

// How long one step of reading keeps the window: short enough that it
// answers at once, long enough that a large list is read fast.
constexpr std::chrono::milliseconds kReadingSlice{15};
// Typing in a box grades again once it pauses.
constexpr UINT kTypingPauseMs = 400;
// A column is made as wide as its header and its first rows' texts, never
// wider than this (at 96 dpi): the rows past them are not asked for.
constexpr int kWidestColumn = 320;
// Every measured row costs a text and a width query for each column, so a list of thousands of
// rows is sampled and not walked through.
constexpr std::size_t kRowsMeasured = 50;
constexpr std::size_t kBars = grading::kPassingGradeCount + 1;  // A+ to D, and F
// Heights at 96 dpi: the full mark's group, the least the mark columns'
// list keeps, and all the choices together (labels, boxes and gaps, the
// two lists); the notes' and summary's, and the least they keep.
constexpr int kFullMarkHeight = 18 + 3 * 20 + 4 + 2 * 26 + 8;
constexpr int kLeastMarksHeight = 48;
// The sum is 48 + 44 + 70 + 142 = 304, the parts in the order layOut stacks them. A label has no
// gap below it, hence 18 + 26 + 4 for a label and its box.
constexpr int kChoicesHeight =
    (18 + 26 + 4) + (18 + 22 + 4) + (18 + kLeastMarksHeight + 4) + kFullMarkHeight;
constexpr int kBottomHeight = 240;
constexpr int kLeastBottomHeight = 140;
// The least client area: the top rows, the choices, the notes and summary.
constexpr int kLeastClientHeight =
    8 + 26 + 4 + 34 + 4 + kChoicesHeight + 6 + kLeastBottomHeight + 8;

// Where the full mark comes from, radio button by radio button.
constexpr std::array<std::pair<int, listview::FullMarkChoice::Source>, 3> kSources{{
    {kFromRow, listview::FullMarkChoice::Source::Row},
    {kFromNumber, listview::FullMarkChoice::Source::Number},
    {kFromColumn, listview::FullMarkChoice::Source::Column},
}};

// Pairs of a shown name and its patterns, each ended by a null; the literal's own closing null
// makes the double null that ends the list.
constexpr wchar_t kOpenFilters[] =
    L"Class lists (*.csv; *.xlsx; *.ods; *.txt; *.tsv)\0*.csv;*.xlsx;*.ods;*.txt;*.tsv\0"
    L"CSV (*.csv; *.txt; *.tsv)\0*.csv;*.txt;*.tsv\0Workbooks (*.xlsx; *.ods)\0*.xlsx;*.ods\0"
    L"All files\0*.*\0";
// kestavo-grade decides the format by the name; the filters' order.
constexpr wchar_t kSaveFilters[] =
    L"Excel workbook (*.xlsx)\0*.xlsx\0OpenDocument spreadsheet (*.ods)\0*.ods\0CSV "
    L"(*.csv)\0*.csv\0";
// The order has to match the filters above, since chooseSaveFile turns the place in this array
// into the dialog's filter index.
constexpr std::array<const wchar_t*, 3> kSaveSuffixes{L"xlsx", L"ods", L"csv"};

// Rows from 0 up to kPassingGradeCount - 1 are passing grades and a higher one gives the failing
// row, so that bar kBars - 1 is the fail.
std::string Letter(std::size_t row) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    return std::string(row < grading::kPassingGradeCount ? scale.passingRows[row].letter
                                                         : scale.failingRow.letter);
}

// The band equal to kClassBandCount stands for no class, and fillSummary counts up to it
// inclusively.
std::string ClassName(std::size_t band) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    return std::string(band < grading::kClassBandCount ? scale.classBands[band].classText
                                                       : scale.noClassText);
}

// The buffer has one place more than the length for the closing null, and the text is then cut to
// what was really copied; an empty control gives an empty string.
std::wstring TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// A path's folder and its name without the suffix, and the suffix, lower case.
struct PathParts {
    std::wstring folder, stem, suffix;
};

// For lists\5A.CSV the folder is lists\, the stem 5A and the suffix csv; the folder keeps its
// slash. In v1.2\marks the dot at 2 lies before the name's start at 5, so it belongs to the
// folder: the stem is marks and the suffix is empty.
PathParts Split(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of(L'.');
    PathParts parts;
    parts.folder = path.substr(0, nameStart);
    if (dot == std::wstring::npos || dot < nameStart) {
        parts.stem = path.substr(nameStart);
        return parts;
    }
    parts.stem = path.substr(nameStart, dot - nameStart);
    parts.suffix = path.substr(dot + 1);
    for (wchar_t& c : parts.suffix) c = wchar_t(std::towlower(c));
    return parts;
}

void InsertColumn(HWND table, int at, const std::wstring& name, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(name.c_str());
    column.cx = width;
    column.iSubItem = at;
    SendMessageW(table, LVM_INSERTCOLUMNW, WPARAM(at), reinterpret_cast<LPARAM>(&column));
}

// Column 0 is deleted until the message fails, which it does once none is left.
void RemoveColumns(HWND table) {
    while (SendMessageW(table, LVM_DELETECOLUMN, 0, 0)) {
    }
}

int TextWidth(HWND table, const std::wstring& text) {
    return int(SendMessageW(table, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

}  // namespace

// The order matters: the controls exist before makeFont hands them the font, and the window has
// its size before layOut places them. The thresholds are asked for and given to the session before
// a list is opened.
ClassListWindow::ClassListWindow(HINSTANCE instance, HWND owner, ThresholdSource thresholds)
    : session_(std::make_unique<listview::ClassListSession>()), thresholds_(std::move(thresholds)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hIcon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICON));
    windowClass.hIconSm = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICONSM));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    WNDCLASSEXW chartClass{};
    chartClass.cbSize = sizeof chartClass;
    chartClass.lpfnWndProc = ChartProcedure;
    chartClass.hInstance = instance;
    chartClass.hCursor = windowClass.hCursor;
    chartClass.lpszClassName = kChartClass;
    RegisterClassExW(&chartClass);

    // Made at the primary monitor's DPI, then sized for its own.
    CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kWindowClass,
                    Utf16(listview::kListWindowTitle).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                    CW_USEDEFAULT, 1000, 700, owner, nullptr, instance, this);
    // window_ is set by WindowProcedure while CreateWindowExW runs, not from its result.
    if (window_ == nullptr) return;
    dpi_ = GetDpiForWindow(window_);
    session_->setThresholds(thresholds_());
    createControls();
    makeFont();
    // Its size in the pixels of its monitor, within the monitor's work
    // area, beside the grading window where there is room.
    MONITORINFO monitor{sizeof monitor, {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& room = monitor.rcWork;
    const int width =
        std::min<int>(MulDiv(1000, int(dpi_), 96), (room.right - room.left) * 95 / 100);
    const int height =
        std::min<int>(MulDiv(700, int(dpi_), 96), (room.bottom - room.top) * 95 / 100);
    RECT beside;
    GetWindowRect(owner, &beside);
    const int gap = MulDiv(8, int(dpi_), 96);
    // At 96 dpi, with the owner's right edge at 700 and a width of 1000, 700 + 8 + 1000 = 1708
    // fits a work area ending at 1920, and the window starts at 708. In one 1366 wide it does not
    // fit and is centred: (1366 - 1000) / 2 = 183.
    const bool fits = beside.right + gap + width <= room.right;
    const int left = fits ? beside.right + gap : room.left + (room.right - room.left - width) / 2;
    const int top = fits ? std::max(beside.top, room.top) : room.top + gap;
    SetWindowPos(window_, nullptr, left, std::min<int>(top, room.bottom - height), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    layOut();
    refresh();
}

// The owner takes an owned window down with it, so the handle may already be dead; IsWindow asks
// first. The font goes after the window whose controls use it.
ClassListWindow::~ClassListWindow() {
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    if (font_ != nullptr) DeleteObject(font_);
    if (messageBrush_ != nullptr) DeleteObject(messageBrush_);
}

// Controls start with no size, since layOut places them; for a child window the menu argument
// carries the id that WM_COMMAND reports.
HWND ClassListWindow::make(const wchar_t* className, const wchar_t* text, DWORD style, int id,
                           DWORD extendedStyle) {
    return CreateWindowExW(extendedStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                           0, window_, reinterpret_cast<HMENU>(INT_PTR(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE)),
                           nullptr);
}

// Made in the order Tab visits them; each label right before the control
// it names, which screen readers take for the control's name and whose
// mnemonic moves the focus there.
void ClassListWindow::createControls() {
    constexpr DWORD label = SS_LEFT;
    make(L"BUTTON", L"&Open…", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, kOpen);
    make(L"BUTTON", L"&Save…", WS_TABSTOP | BS_PUSHBUTTON, kSave);
    make(L"BUTTON", L"S&top", WS_TABSTOP | BS_PUSHBUTTON, kStop);
    make(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, kStatus);
    make(PROGRESS_CLASSW, L"", 0, kProgress);
    make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kMessage);

    make(L"STATIC", L"Sh&eet:", label | WS_GROUP, kSheetLabel);
    make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kSheet);
    make(L"STATIC", L"&Header row:", label, kHeaderLabel);
    make(L"EDIT", L"", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, kHeader, WS_EX_CLIENTEDGE);
    make(L"STATIC", L"&Mark columns (the selected ones):", label, kMarksLabel);
    make(WC_LISTBOXW, L"",
         WS_TABSTOP | WS_VSCROLL | LBS_MULTIPLESEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kMarks,
         WS_EX_CLIENTEDGE);
    SetWindowSubclass(item(kMarks), TellMarksUsed, 0, 0);
    make(L"BUTTON", L"Full mark", BS_GROUPBOX | WS_GROUP, kFullMarkGroup);
    make(L"BUTTON", L"From the &row of full marks", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
         kFromRow);
    make(L"BUTTON", L"One &number for every row", BS_AUTORADIOBUTTON, kFromNumber);
    make(L"BUTTON", L"Each row's own, from a &column", BS_AUTORADIOBUTTON, kFromColumn);
    // WS_GROUP here ends the radio buttons' group, within which the arrow keys move.
    make(L"STATIC", L"F&ull mark:", label | WS_GROUP, kNumberLabel);
    make(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kNumber, WS_EX_CLIENTEDGE);
    make(L"STATIC", L"Co&lumn:", label, kColumnLabel);
    make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kColumn);

    make(L"STATIC", L"Gr&aded class list:", label | WS_GROUP, kTableLabel);
    // LVS_OWNERDATA keeps the rows out of the control: it is told their number and sends
    // LVN_GETDISPINFO for the cells it needs.
    const HWND table =
        make(WC_LISTVIEWW, L"",
             WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS, kTable,
             WS_EX_CLIENTEDGE);
    SendMessageW(table, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);

    make(L"STATIC", L"No&tes:", label | WS_GROUP, kNotesLabel);
    make(WC_LISTBOXW, L"", WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
         kNotes, WS_EX_CLIENTEDGE);
    make(L"BUTTON", L"Summary", BS_GROUPBOX | WS_GROUP, kSummaryGroup);
    make(L"STATIC", L"Summary o&f:", label, kSummaryOfLabel);
    make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kSummaryOf);
    make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kHeadline);
    const HWND counts =
        make(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER, kCounts,
             WS_EX_CLIENTEDGE);
    SendMessageW(counts, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    InsertColumn(counts, 0, L"Grade or class", 100);
    InsertColumn(counts, 1, L"Rows", 50);
    InsertColumn(counts, 2, L"Share", 60);
    make(kChartClass, L"", 0, kChart);
    make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kFigures);

    // Hidden and last, it takes no focus and draws nothing.
    accessibility_.makeAnnouncer(make(L"STATIC", L"", SS_NOPREFIX, kAnnouncer));
    ShowWindow(item(kAnnouncer), SW_HIDE);

    accessibility_.annotate(item(kOpen), nullptr, "Opens a class list: CSV, .xlsx or .ods");
    accessibility_.annotate(
        item(kSave), nullptr,
        "Saves the graded list as .xlsx, .ods or CSV, as kestavo-grade writes it");
    accessibility_.annotate(item(kStop), nullptr, "Stops reading the list");
    accessibility_.annotate(item(kProgress), "Reading", nullptr);
    accessibility_.annotate(item(kCounts), "Rows of each grade and class", nullptr);
    accessibility_.annotate(item(kHeader), nullptr, "Empty: the row found by the mark column");
}

// Loads the message font for dpi_, so dpi_ has to be set first. The children are not redrawn here:
// both callers go on to layOut, which redraws the whole window.
void ClassListWindow::makeFont() {
    if (font_ != nullptr) DeleteObject(font_);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_);
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

// Everything in pixels of the window's DPI, from sizes at 96: the choices
// on the left, the table taking what the window gains, the notes and the
// summary below at a height of their own.
void ClassListWindow::layOut() {
    RECT client;
    GetClientRect(window_, &client);
    // Scales a size given at 96 dpi: at 144 dpi, s(8) is 12.
    const auto s = [this](int pixels) { return MulDiv(pixels, int(dpi_), 96); };
    const int width = client.right, height = client.bottom;
    const int m = s(8), row = s(26), line = s(18), gap = s(4);
    const auto place = [this](int id, int x, int y, int w, int h) {
        SetWindowPos(item(id), nullptr, x, y, std::max(w, 0), std::max(h, 0),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // The top: buttons, what the reading does, and the message.
    place(kOpen, m, m, s(90), row);
    place(kSave, m + s(96), m, s(90), row);
    place(kStop, width - m - s(80), m, s(80), row);
    place(kProgress, width - m - s(80) - gap - s(160), m + s(4), s(160), row - s(8));
    place(kStatus, m + s(196), m + s(5), width - 2 * m - s(196) - s(250), row - s(5));
    // The message takes room only while there is one.
    const int messageTop = m + row + gap;
    // Depends on the text already in the control, so the text has to be set before layOut is
    // called.
    const int messageHeight = GetWindowTextLengthW(item(kMessage)) > 0 ? s(34) + gap : 0;
    place(kMessage, m, messageTop, width - 2 * m, std::max(messageHeight - gap, 0));
    ShowWindow(item(kMessage), messageHeight > 0 ? SW_SHOWNA : SW_HIDE);

    // The notes and summary keep their height while the choices have
    // theirs, and give up some of it where the window is short.
    const int middleTop = messageTop + messageHeight;
    // The summary takes what the choices leave, between 140 and 240. At 96 dpi, with a client
    // height of 534 and a message, middleTop is 76 and 534 - 8 - 6 - 76 - 304 = 140, just the
    // least; at 661 without a message it is 661 - 8 - 6 - 38 - 304 = 305, cut to 240.
    const int bottomHeight = std::clamp(height - m - s(6) - middleTop - s(kChoicesHeight),
                                        s(kLeastBottomHeight), s(kBottomHeight));
    const int middleBottom = height - m - bottomHeight - s(6);
    // The choices.
    const int choicesWidth = s(260);
    int y = middleTop;
    // Places a control and moves y below it. A height of one line marks a label, which sits right
    // on its control without a gap.
    const auto stack = [&](int id, int h) {
        place(id, m, y, choicesWidth, h);
        y += h + (h == line ? 0 : gap);
    };
    stack(kSheetLabel, line);
    // The height given to a drop-down box includes its open list, so y goes on by the closed box's
    // row and not by the 200.
    place(kSheet, m, y, choicesWidth, s(200));
    y += row + gap;
    stack(kHeaderLabel, line);
    stack(kHeader, s(22));
    stack(kMarksLabel, line);
    const int groupHeight = s(kFullMarkHeight);
    // The mark columns' list takes the height left between the header box and the full mark's
    // group. In the client height of 534 with a message it gets 380 - 186 - 142 - 4 = 48, its
    // least.
    const int marksHeight = std::max(s(kLeastMarksHeight), middleBottom - y - groupHeight - gap);
    stack(kMarks, marksHeight);
    place(kFullMarkGroup, m, y, choicesWidth, groupHeight);
    // A radio button a line, then each box after its label.
    const int inner = m + s(10), innerWidth = choicesWidth - s(20), labelWidth = s(80);
    int gy = y + s(18);
    for (const auto& [id, source] : kSources) {
        place(id, inner, gy, innerWidth, s(20));
        gy += s(20);
    }
    gy += gap;
    place(kNumberLabel, inner, gy + s(3), labelWidth, line);
    place(kNumber, inner + labelWidth, gy, innerWidth - labelWidth, s(22));
    gy += s(26);
    place(kColumnLabel, inner, gy + s(3), labelWidth, line);
    place(kColumn, inner + labelWidth, gy, innerWidth - labelWidth, s(200));

    // The table.
    const int tableLeft = m + choicesWidth + s(10);
    place(kTableLabel, tableLeft, middleTop, width - m - tableLeft, line);
    place(kTable, tableLeft, middleTop + line, width - m - tableLeft,
          middleBottom - middleTop - line);

    // Notes and summary.
    const int bottomTop = middleBottom + s(6);
    const int notesWidth = (width - 2 * m) * 45 / 100;
    place(kNotesLabel, m, bottomTop, notesWidth, line);
    place(kNotes, m, bottomTop + line, notesWidth, height - m - bottomTop - line);
    const int summaryLeft = m + notesWidth + s(10), summaryWidth = width - m - summaryLeft;
    place(kSummaryGroup, summaryLeft, bottomTop, summaryWidth, height - m - bottomTop);
    const int sx = summaryLeft + s(10), sw = summaryWidth - s(20);
    int sy = bottomTop + s(20);
    place(kSummaryOfLabel, sx, sy + s(4), s(80), line);
    place(kSummaryOf, sx + s(84), sy, sw - s(84), s(200));
    sy += row + gap;
    place(kHeadline, sx, sy, sw, s(34));
    sy += s(34) + gap;
    const int figuresHeight = s(34);
    // The figures are fixed to the bottom, and the counts and the chart take the height between
    // them and the headline.
    const int figuresTop = height - m - s(8) - figuresHeight;
    place(kCounts, sx, sy, s(206), figuresTop - gap - sy);
    place(kChart, sx + s(212), sy, sw - s(212), figuresTop - gap - sy);
    place(kFigures, sx, figuresTop, sw, figuresHeight);

    const HWND counts = item(kCounts);
    SendMessageW(counts, LVM_SETCOLUMNWIDTH, 0, s(86));
    SendMessageW(counts, LVM_SETCOLUMNWIDTH, 1, s(44));
    SendMessageW(counts, LVM_SETCOLUMNWIDTH, 2, s(52));
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Messages can arrive before WM_NCCREATE, such as WM_GETMINMAXINFO; the user data is still null
// then and they go to the default. From WM_NCCREATE on, window_ is set, so handleMessage can use
// it even while CreateWindowExW is running.
LRESULT CALLBACK ClassListWindow::WindowProcedure(HWND handle, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<ClassListWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = handle;
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ClassListWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

// The chart is drawn by the window that shows the summary.
LRESULT CALLBACK ClassListWindow::ChartProcedure(HWND handle, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    if (message == WM_PAINT) {
        auto* self =
            reinterpret_cast<ClassListWindow*>(GetWindowLongPtrW(GetParent(handle), GWLP_USERDATA));
        if (self != nullptr) {
            self->paintChart(handle);
            return 0;
        }
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

LRESULT ClassListWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return notify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_TIMER:
            // The read timer repeats until readOn finds the work done. The other two are meant to
            // fire once: applyChoices kills its own, and the thresholds' is killed here.
            if (wParam == kReadTimer) readOn();
            if (wParam == kChoicesTimer) applyChoices();
            if (wParam == kThresholdsTimer) {
                KillTimer(window_, kThresholdsTimer);
                session_->setThresholds(thresholds_());
                refresh();
            }
            return 0;
        case WM_DROPFILES: {
            const HDROP drop = reinterpret_cast<HDROP>(wParam);
            // The first call gives the length without the closing null; the second copies the path
            // and gives the length again, to which the string is cut. Of several files dropped,
            // the first is opened.
            std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
            path.resize(DragQueryFileW(drop, 0, path.data(), UINT(path.size())));
            DragFinish(drop);
            if (!path.empty()) openFile(path);
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            // Why a list is not graded stands out; in the scheme's own text
            // colour where more contrast is asked for.
            if (reinterpret_cast<HWND>(lParam) == item(kMessage)) {
                const HDC dc = reinterpret_cast<HDC>(wParam);
                const bool high = CurrentContrast(CurrentTheme()) == Contrast::More;
                SetTextColor(dc, high ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0xA0, 0, 0));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
        case kMarksUsed:
            applyChoices();
            return 0;
        case WM_NEXTDLGCTL: {
            // What a label's mnemonic asks of a dialog: the focus on the
            // control named, or on the next (the previous) in the tab order.
            const HWND focus = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                              : GetNextDlgTabItem(window_, GetFocus(), wParam != 0);
            if (focus != nullptr) SetFocus(focus);
            return 0;
        }
        case WM_SIZE:
            layOut();
            return 0;
        case WM_GETMINMAXINFO: {
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            // At 96 dpi the least client size of 760 by 534 is turned into a whole window's size,
            // with its frame and title, since that is what ptMinTrackSize limits.
            RECT least{0, 0, MulDiv(760, int(dpi_), 96), MulDiv(kLeastClientHeight, int(dpi_), 96)};
            AdjustWindowRectExForDpi(&least, WS_OVERLAPPEDWINDOW, FALSE,
                                     WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, dpi_);
            limits.ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
            return 0;
        }
        case WM_DPICHANGED: {
            // dpi_ comes first, because the font, the layout and the column widths are all worked
            // out from it. layOut is called outright below, as SetWindowPos brings no WM_SIZE
            // where the size stays the same.
            dpi_ = HIWORD(wParam);
            makeFont();
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            layOut();
            fillTableColumns();
            return 0;
        }
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
            // The common controls take the new colours from their window.
            for (const int id : {kTable, kCounts, kProgress})
                SendMessageW(item(id), message, wParam, lParam);
            RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            break;
        case WM_ACTIVATE:
            // The focus comes back to the control that had it, as in a dialog.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus != nullptr && IsChild(window_, focus)) savedFocus_ = focus;
            } else {
                SetFocus(savedFocus_ != nullptr && IsWindow(savedFocus_) ? savedFocus_
                                                                         : item(kOpen));
                // Returning here keeps DefWindowProcW from moving the focus to the window itself.
                return 0;
            }
            break;
        case WM_CLOSE:
            // Closed, it is put away with its list, as the grading window keeps it.
            stopReading();
            // Only hidden: DefWindowProcW would destroy the window, and showAndAsk and openFile
            // count on it.
            ShowWindow(window_, SW_HIDE);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Answers true for a message it has used up, which the caller then should not dispatch again. The
// window's own keys are tested before IsDialogMessageW, which would take Escape and Enter for
// itself.
bool ClassListWindow::handleKeyboard(MSG& message) {
    if (window_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return false;
    if (message.message == WM_KEYDOWN) {
        // Shift and Alt have to be up, so that AltGr, which comes as Ctrl and Alt together, types
        // its character.
        const bool control =
            GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
        if (message.wParam == VK_ESCAPE && session_->reading()) {
            stopReading();
            return true;
        }
        if (control && message.wParam == 'O') {
            chooseFile();
            return true;
        }
        if (control && message.wParam == 'S') {
            chooseSaveFile();
            return true;
        }
        // Enter on a focused button presses it, as Space does.
        wchar_t kind[16] = {};
        GetClassNameW(message.hwnd, kind, 16);
        // Radio buttons and group boxes are of the class Button too; the type in the style lets
        // only plain push buttons through.
        if (message.wParam == VK_RETURN && std::wstring_view(kind) == L"Button" &&
            (GetWindowLongW(message.hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON) {
            SendMessageW(message.hwnd, BM_CLICK, 0, 0);
            return true;
        }
    }
    return IsDialogMessageW(window_, &message);
}

void ClassListWindow::command(int id, int code) {
    // Filling the controls sends the same notices as the user's typing does; acted on, they would
    // read choices from half-filled lists.
    if (filling_) return;
    switch (id) {
        case kOpen:
            if (code == BN_CLICKED) chooseFile();
            break;
        case kSave:
            if (code == BN_CLICKED) chooseSaveFile();
            break;
        case kStop:
            if (code == BN_CLICKED) stopReading();
            break;
        case IDCANCEL:
            if (session_->reading()) stopReading();
            break;
        case kSheet:
        case kColumn:
            if (code != CBN_SELCHANGE) break;
            // Picking a column is taken as choosing that source too, so the radio button follows
            // before applyChoices reads it. Setting it this way sends no BN_CLICKED.
            if (id == kColumn) CheckRadioButton(window_, kFromRow, kFromColumn, kFromColumn);
            applyChoices();
            break;
        case kMarks:
            if (code == LBN_SELCHANGE) applyChoices();
            break;
        case kFromRow:
        case kFromNumber:
        case kFromColumn:
            if (code == BN_CLICKED) applyChoices();
            break;
        case kHeader:
        case kNumber:
            if (code != EN_CHANGE) break;
            if (id == kNumber) CheckRadioButton(window_, kFromRow, kFromColumn, kFromNumber);
            // Started anew at each change, so it fires 400 ms after the last one.
            SetTimer(window_, kChoicesTimer, kTypingPauseMs, nullptr);
            break;
        case kSummaryOf:
            if (code == CBN_SELCHANGE) fillSummary();
            break;
        default:
            break;
    }
}

LRESULT ClassListWindow::notify(const NMHDR& header) {
    if (header.idFrom != kTable) return 0;
    if (header.code == LVN_GETDISPINFOW)
        fillCell(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
    if (header.code == NM_CUSTOMDRAW)
        return drawCell(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
    return 0;
}

// The table asks for the cells it shows, and no others: the first column
// is the row's line in the file, the others the session's.
void ClassListWindow::fillCell(NMLVDISPINFOW& info) {
    if ((info.item.mask & LVIF_TEXT) == 0 || info.item.cchTextMax <= 0) return;
    const std::size_t row = std::size_t(info.item.iItem);
    if (row >= session_->rowCount()) return;
    const std::size_t column = std::size_t(info.item.iSubItem);
    // Sub-item 0 is the line, so the session's columns start at sub-item 1: sub-item 3 asks for
    // column 2.
    cellText_ =
        column == 0 ? std::to_wstring(session_->line(row)) : Utf16(session_->text(row, column - 1));
    // One place is kept for the closing null: with room for 260 characters, 259 of the text fit
    // and the rest is cut.
    const std::size_t room = std::size_t(info.item.cchTextMax) - 1;
    const std::size_t length = std::min(room, cellText_.size());
    std::copy_n(cellText_.data(), length, info.item.pszText);
    info.item.pszText[length] = L'\0';
}

// A row's state and results shown apart in colour too (their text says it
// already); left to the scheme's colours where more contrast is asked for.
LRESULT ClassListWindow::drawCell(NMLVCUSTOMDRAW& draw) {
    // The list view asks in stages: the answer for the whole control asks for its items, the
    // answer for an item asks for its cells, and only then are colours set.
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
    if (draw.nmcd.dwDrawStage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) return CDRF_DODEFAULT;
    // Set for every cell, as the colours left by one cell would otherwise go on to the next.
    draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
    draw.clrTextBk = GetSysColor(COLOR_WINDOW);
    const std::size_t row = std::size_t(draw.nmcd.dwItemSpec);
    // Column 0 is tested before 1 is taken from iSubItem, which would wrap round in std::size_t.
    if (draw.iSubItem == 0 || row >= session_->rowCount() ||
        CurrentContrast(CurrentTheme()) == Contrast::More)
        return CDRF_NEWFONT;
    const std::size_t column = std::size_t(draw.iSubItem) - 1;
    if (session_->columnRole(column) == listview::CellRole::Cell) return CDRF_NEWFONT;
    using listview::RowStanding;
    switch (session_->standing(row, column)) {
        case RowStanding::MayBeWrong:
            draw.clrText = RGB(0xA0, 0, 0);
            break;
        case RowStanding::NoMark:
        case RowStanding::Excused:
        case RowStanding::NotGraded:
            draw.clrText = RGB(0x50, 0x50, 0x50);
            draw.clrTextBk = RGB(0xF0, 0xF0, 0xF0);
            break;
        default:
            break;
    }
    return CDRF_NEWFONT;
}

// -- Opening ---------------------------------------------------------------------

void ClassListWindow::showAndAsk() {
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    if (!session_->hasList() && !session_->busy()) chooseFile();
}

void ClassListWindow::openFile(const std::wstring& path) {
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    // The thresholds are fetched anew before opening, so the list is graded with the present ones.
    session_->setThresholds(thresholds_());
    session_->open(Utf8(path));
    if (session_->busy()) SetTimer(window_, kReadTimer, USER_TIMER_MINIMUM, nullptr);
    refresh();
}

void ClassListWindow::chooseFile() {
    // The buffer takes the longest path Windows has, and left empty it proposes no name.
    std::array<wchar_t, 32768> name{};
    const std::wstring folder =
        session_->hasList() ? Split(Utf16(session_->path())).folder : std::wstring();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = kOpenFilters;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = L"Open a class list";
    dialog.Flags =
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (GetOpenFileNameW(&dialog)) openFile(name.data());
}

void ClassListWindow::stopReading() {
    KillTimer(window_, kReadTimer);
    if (!session_->reading()) return;
    session_->cancel();
    refresh();
    announce(session_->status());
}

void ClassListWindow::readOn() {
    // The timer ends when step returns true. refresh follows in either case, so what the last step
    // brought is shown too. Key presses and clicks get their turn between the steps, as WM_TIMER
    // is given out after them.
    if (session_->step(kReadingSlice)) KillTimer(window_, kReadTimer);
    refresh();
}

// -- Showing ---------------------------------------------------------------------

void ClassListWindow::refresh() {
    const bool reading = session_->reading();
    SetWindowTextW(item(kStatus), Utf16(session_->status()).c_str());
    const HWND progress = item(kProgress);
    ShowWindow(progress, session_->busy() ? SW_SHOWNA : SW_HIDE);
    const LONG style = GetWindowLongW(progress, GWL_STYLE);
    if (const auto share = session_->progress()) {
        // The moving bar is stopped before its style is taken away, and below the style is given
        // before the movement is started, as PBM_SETMARQUEE needs PBS_MARQUEE set.
        if (style & PBS_MARQUEE) {
            SendMessageW(progress, PBM_SETMARQUEE, FALSE, 0);
            SetWindowLongW(progress, GWL_STYLE, style & ~LONG(PBS_MARQUEE));
        }
        SendMessageW(progress, PBM_SETRANGE32, 0, 100);
        SendMessageW(progress, PBM_SETPOS, WPARAM(*share * 100), 0);
    } else if (!(style & PBS_MARQUEE)) {
        // How far is not known: busy.
        SetWindowLongW(progress, GWL_STYLE, style | PBS_MARQUEE);
        SendMessageW(progress, PBM_SETMARQUEE, TRUE, 30);
    }
    ShowWindow(item(kStop), reading ? SW_SHOWNA : SW_HIDE);
    const auto& message = session_->message();
    // Read before the new text is set. A message appearing or going changes the space it takes,
    // while one replaced by another needs no new layout.
    const bool hadMessage = GetWindowTextLengthW(item(kMessage)) > 0;
    SetWindowTextW(item(kMessage), message ? Utf16(*message).c_str() : L"");
    if (hadMessage != message.has_value()) layOut();
    EnableWindow(item(kSave), session_->graded());
    for (int id = kSheetLabel; id <= kColumn; ++id) EnableWindow(item(id), session_->hasList());
    if (session_->generation() != shownGeneration_) showList();
    announceOutcome();
}

// Once a grading ends, or a reading fails, screen readers are told: the
// summary, or why there is none.
void ClassListWindow::announceOutcome() {
    // Between the steps of a reading nothing is said, since refresh runs after each of them.
    if (session_->busy()) return;
    const std::optional<std::string>& message = session_->message();
    // The value of gradings(), not the text, decides: a new grading with the same result is
    // announced again. An unchanged message is not repeated by further refreshes, but it is after
    // a time without one, since announcedMessage_ also records that there was none.
    const bool graded = session_->gradings() != announcedGradings_;
    if (!graded && message == announcedMessage_) return;
    announcedGradings_ = session_->gradings();
    announcedMessage_ = message;
    if (session_->graded() && graded)
        announce(session_->announcement());
    else if (message)
        announce(*message);
}

void ClassListWindow::showList() {
    shownGeneration_ = session_->generation();
    SetWindowTextW(window_, Utf16(session_->title()).c_str());
    fillTableColumns();
    fillChoices();
    fillNotes();
    fillSummaryColumns();
    // A new list is shown with the keyboard in its table, on its first row.
    if (session_->path() != shownPath_) {
        // Grading the same file again after a change of choices leaves the path alone, so the
        // focus stays in the control being used.
        shownPath_ = session_->path();
        const HWND table = item(kTable);
        if (session_->rowCount() > 0) {
            LVITEMW state{};
            state.stateMask = state.state = LVIS_FOCUSED | LVIS_SELECTED;
            SendMessageW(table, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        }
        if (IsWindowVisible(window_)) SetFocus(table);
    }
}

void ClassListWindow::fillTableColumns() {
    const HWND table = item(kTable);
    // Drawing is off while the columns are taken down and built again, or each step would show; it
    // is turned on again at the end, followed by a full redraw.
    SendMessageW(table, WM_SETREDRAW, FALSE, 0);
    RemoveColumns(table);
    const int padding = MulDiv(16, int(dpi_), 96), widest = MulDiv(kWidestColumn, int(dpi_), 96);
    const std::size_t rows = std::min(kRowsMeasured, session_->rowCount());
    int lineWidth = TextWidth(table, L"Line") + padding;
    for (std::size_t row = 0; row < rows; ++row)
        lineWidth =
            std::max(lineWidth, TextWidth(table, std::to_wstring(session_->line(row))) + padding);
    InsertColumn(table, 0, L"Line", lineWidth);
    for (std::size_t column = 0; column < session_->columnCount(); ++column) {
        const std::wstring name = Utf16(session_->columnName(column));
        int width = TextWidth(table, name) + padding;
        for (std::size_t row = 0; row < rows; ++row)
            width = std::max(width, TextWidth(table, Utf16(session_->text(row, column))) + padding);
        // The session's column n is the table's n + 1, behind the line numbers. At 96 dpi a text
        // of 500 pixels leaves its column at the cap of 320.
        InsertColumn(table, int(column) + 1, name, std::min(width, widest));
    }
    // This tells the table how many rows to ask for; with LVS_OWNERDATA nothing is copied in.
    SendMessageW(table, LVM_SETITEMCOUNT, WPARAM(session_->rowCount()), 0);
    SendMessageW(table, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(table, nullptr, TRUE);
}

void ClassListWindow::fillChoices() {
    // Shuts out the notices the controls send while they are written to. It has to be reset on the
    // way out, or command would ignore the window from then on.
    filling_ = true;
    const listview::ListChoices& choices = session_->choices();

    const HWND sheet = item(kSheet);
    SendMessageW(sheet, CB_RESETCONTENT, 0, 0);
    const auto& sheets = session_->sheets();
    const bool workbook = session_->workbook();
    ShowWindow(item(kSheetLabel), workbook ? SW_SHOWNA : SW_HIDE);
    ShowWindow(sheet, workbook ? SW_SHOWNA : SW_HIDE);
    int current = -1;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string name = sheets[i].hidden ? sheets[i].name + " (hidden)" : sheets[i].name;
        SendMessageW(sheet, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(name).c_str()));
        // With a choice made, its name decides; without one it is the first sheet that is not
        // hidden. With Notes hidden and then Marks, Notes is passed over and current becomes 1.
        const bool chosen =
            choices.sheet ? *choices.sheet == sheets[i].name : current < 0 && !sheets[i].hidden;
        if (chosen) current = int(i);
    }
    if (sheets.empty() && workbook)
        SendMessageW(sheet, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(L"the first that is not hidden"));
    // Without a match the first entry is shown, also when it is the only one, the line that takes
    // the place of sheet names not yet known.
    SendMessageW(sheet, CB_SETCURSEL, WPARAM(std::max(current, 0)), 0);

    const auto line = session_->headerLine();
    SetWindowTextW(
        item(kHeaderLabel),
        line ? (L"&Header row (empty: found, line " + std::to_wstring(*line) + L"):").c_str()
             : L"&Header row (empty: found):");
    SetWindowTextW(item(kHeader),
                   choices.headerLine ? std::to_wstring(*choices.headerLine).c_str() : L"");

    const HWND marks = item(kMarks), column = item(kColumn);
    // Caret and focus are read before the list is emptied, which loses the caret.
    const LRESULT caret = SendMessageW(marks, LB_GETCARETINDEX, 0, 0);
    const bool hadFocus = GetFocus() == marks;
    SendMessageW(marks, LB_RESETCONTENT, 0, 0);
    SendMessageW(column, CB_RESETCONTENT, 0, 0);
    const std::vector<std::string> names = session_->headerNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::wstring name = Utf16(names[i]);
        SendMessageW(marks, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageW(column, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // Choices beyond the present names are skipped, as the list has no entry for them.
    for (const std::size_t chosen : choices.marks)
        if (chosen < names.size()) SendMessageW(marks, LB_SETSEL, TRUE, LPARAM(chosen));
    // The caret stays where the keyboard left it; on a new list, at the first chosen.
    if (hadFocus && caret >= 0 && std::size_t(caret) < names.size())
        SendMessageW(marks, LB_SETCARETINDEX, WPARAM(caret), FALSE);
    else if (!choices.marks.empty() && choices.marks.front() < names.size())
        SendMessageW(marks, LB_SETCARETINDEX, WPARAM(choices.marks.front()), FALSE);

    const auto rowLine = session_->fullMarkRowLine();
    SetWindowTextW(
        item(kFromRow),
        rowLine ? (L"From the &row of full marks (line " + std::to_wstring(*rowLine) + L")").c_str()
                : L"From the &row of full marks");
    for (const auto& [id, source] : kSources)
        if (source == choices.fullMark.source) CheckRadioButton(window_, kFromRow, kFromColumn, id);
    const std::wstring number = Utf16(choices.fullMark.number);
    // Written only where it differs, so that the caret of someone typing here is not thrown back
    // to the start.
    if (TextOf(item(kNumber)) != number) SetWindowTextW(item(kNumber), number.c_str());
    if (choices.fullMark.column < names.size())
        SendMessageW(column, CB_SETCURSEL, WPARAM(choices.fullMark.column), 0);
    KillTimer(window_, kChoicesTimer);  // the edits' own notices of the texts set
    filling_ = false;
}

void ClassListWindow::fillNotes() {
    const HWND notes = item(kNotes);
    SendMessageW(notes, LB_RESETCONTENT, 0, 0);
    int widest = 0;
    for (const classlist::OutcomeNote& note : session_->notes()) {
        const std::wstring text = Utf16(note.text);
        SendMessageW(notes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // A list box does not work out its own horizontal scroll range. The widths are measured
        // through the table, which has the same font, with 8 pixels to spare at 96 dpi.
        widest = std::max(widest, TextWidth(item(kTable), text) + MulDiv(8, int(dpi_), 96));
    }
    SendMessageW(notes, LB_SETHORIZONTALEXTENT, WPARAM(widest), 0);
}

void ClassListWindow::fillSummaryColumns() {
    const HWND column = item(kSummaryOf);
    // The place in the list is kept, not the column's name: the second column stays chosen where
    // there are still two, otherwise the first is shown.
    const int chosen = int(SendMessageW(column, CB_GETCURSEL, 0, 0));
    SendMessageW(column, CB_RESETCONTENT, 0, 0);
    const std::vector<classlist::ColumnSummary> summaries = session_->summaries();
    for (const classlist::ColumnSummary& summary : summaries)
        SendMessageW(column, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Utf16(summary.markColumn).c_str()));
    // Setting the choice sends no CBN_SELCHANGE, hence the call of fillSummary at the end. With no
    // summaries the box stays without a choice, and fillSummary clears the rest.
    SendMessageW(column, CB_SETCURSEL,
                 chosen >= 0 && chosen < int(summaries.size()) ? WPARAM(chosen) : 0, 0);
    EnableWindow(column, summaries.size() > 1);
    fillSummary();
}

void ClassListWindow::fillSummary() {
    const std::vector<classlist::ColumnSummary> summaries = session_->summaries();
    const int at = int(SendMessageW(item(kSummaryOf), CB_GETCURSEL, 0, 0));
    const HWND counts = item(kCounts);
    SendMessageW(counts, LVM_DELETEALLITEMS, 0, 0);
    // The chart keeps no copy of the figures: paintChart reads the chosen column again, so it has
    // only to be told to redraw.
    InvalidateRect(item(kChart), nullptr, TRUE);
    if (at < 0 || at >= int(summaries.size())) {
        SetWindowTextW(item(kHeadline), L"");
        SetWindowTextW(item(kFigures), L"");
        accessibility_.annotate(item(kChart), "Grades", "");
        return;
    }
    const classlist::ColumnSummary& shown = summaries[std::size_t(at)];
    const classlist::Summary& figures = shown.figures;
    const std::string text = classlist::SummaryText(shown.markColumn, figures);
    // The headline is the summary's first line; without a line break find gives npos and the whole
    // text is taken.
    SetWindowTextW(item(kHeadline), Utf16(text.substr(0, text.find('\n'))).c_str());
    SetWindowTextW(item(kFigures),
                   Utf16("Percentage: " + classlist::PercentageFigures(figures)).c_str());
    int row = 0;
    const auto addRow = [&](const std::string& name, std::size_t count) {
        // With no graded rows the share is 0 instead of a division by zero; 3 of 24 gives 12.5.
        const double share =
            figures.graded == 0 ? 0 : 100.0 * double(count) / double(figures.graded);
        const std::array<std::wstring, 3> cells{Utf16(name), std::to_wstring(count),
                                                Utf16(classlist::PercentText(share))};
        LVITEMW cell{};
        cell.mask = LVIF_TEXT;
        cell.iItem = row;
        cell.pszText = const_cast<wchar_t*>(cells[0].c_str());
        SendMessageW(counts, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&cell));
        for (int sub = 1; sub < 3; ++sub) {
            cell.iSubItem = sub;
            cell.pszText = const_cast<wchar_t*>(cells[std::size_t(sub)].c_str());
            SendMessageW(counts, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&cell));
        }
        ++row;
    };
    for (std::size_t grade = 0; grade < kBars; ++grade)
        addRow(Letter(grade), figures.grades[grade]);
    for (std::size_t band = 0; band <= grading::kClassBandCount; ++band)
        addRow(ClassName(band), figures.classes[band]);
    // What the bars show by their height is also given as text, one part a bar, for screen
    // readers.
    std::string description;
    for (std::size_t bar = 0; bar < kBars; ++bar)
        description += (bar == 0 ? "" : "; ") +
                       listview::BarDescription(Letter(bar), figures.grades[bar], figures.graded);
    accessibility_.annotate(item(kChart), ("Grades of " + shown.markColumn).c_str(),
                            description.c_str());
}

// The bars of the summary shown, one a grade, each with its count over it
// and its grade under it, in the scheme's colours.
void ClassListWindow::paintChart(HWND chart) {
    // BeginPaint and EndPaint run even with no summary, or the window would stay marked for
    // painting and get WM_PAINT over and over.
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(chart, &paint);
    RECT area;
    GetClientRect(chart, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &area, GetSysColorBrush(COLOR_WINDOWTEXT));
    const std::vector<classlist::ColumnSummary> summaries = session_->summaries();
    const int at = int(SendMessageW(item(kSummaryOf), CB_GETCURSEL, 0, 0));
    if (at >= 0 && at < int(summaries.size())) {
        const classlist::Summary& figures = summaries[std::size_t(at)].figures;
        const HGDIOBJ kept = SelectObject(dc, font_);
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        const int line = metrics.tmHeight;
        const int slot = std::max(1, int(area.right - 2) / int(kBars));
        const int top = line + 4, bottom = area.bottom - line - 4;
        // Starts at 1, so that a summary without graded rows does not divide by zero.
        std::size_t largest = 1;
        for (const std::size_t count : figures.grades) largest = std::max(largest, count);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        for (std::size_t bar = 0; bar < kBars; ++bar) {
            const int left = 1 + int(bar) * slot;
            const std::size_t count = figures.grades[bar];
            // The highest count fills the full height: with 100 pixels and a largest count of 12,
            // a count of 3 gives 25.
            const int tall = int(double(bottom - top) * double(count) / double(largest));
            // A sixth of the slot is left free on both sides: a slot of 24 has a bar of 16.
            RECT column{left + slot / 6, bottom - tall, left + slot - slot / 6, bottom};
            FillRect(dc, &column, GetSysColorBrush(COLOR_HIGHLIGHT));
            const std::wstring number = std::to_wstring(count), letter = Utf16(Letter(bar));
            RECT above{left, bottom - tall - line - 1, left + slot, bottom - tall - 1};
            DrawTextW(dc, number.c_str(), -1, &above, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
            RECT below{left, bottom + 2, left + slot, bottom + 2 + line};
            DrawTextW(dc, letter.c_str(), -1, &below, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        RECT axis{1, bottom, area.right - 1, bottom + 1};
        FillRect(dc, &axis, GetSysColorBrush(COLOR_WINDOWTEXT));
        // The font is taken out of the device context again, as makeFont may later delete it and a
        // selected font cannot be deleted.
        SelectObject(dc, kept);
    }
    EndPaint(chart, &paint);
}

// -- Choosing and saving ---------------------------------------------------------

void ClassListWindow::applyChoices() {
    KillTimer(window_, kChoicesTimer);
    if (!session_->hasList()) return;
    // Starts from the session's choices, so what the controls do not say stays as it was, and the
    // comparison below is between whole sets.
    listview::ListChoices choices = session_->choices();
    const auto& sheets = session_->sheets();
    const int sheet = int(SendMessageW(item(kSheet), CB_GETCURSEL, 0, 0));
    if (session_->workbook() && sheet >= 0 && std::size_t(sheet) < sheets.size()) {
        const auto firstVisible = std::find_if(sheets.begin(), sheets.end(),
                                               [](const listview::Sheet& s) { return !s.hidden; });
        // The sheet shown by default is not stored as a choice while none has been made. With
        // Notes hidden and Marks next, Marks in the box leaves choices.sheet empty; picking a
        // third sheet stores its name, and from then on going back to Marks stores Marks.
        const bool isDefault = firstVisible != sheets.end() &&
                               firstVisible->name == sheets[std::size_t(sheet)].name &&
                               !choices.sheet;
        if (!isDefault) choices.sheet = sheets[std::size_t(sheet)].name;
    }
    const std::wstring header = TextOf(item(kHeader));
    const unsigned long line = header.empty() ? 0 : std::wcstoul(header.c_str(), nullptr, 10);
    choices.headerLine = line == 0 ? std::nullopt : std::optional<std::size_t>(line);
    choices.marks.clear();
    const HWND marks = item(kMarks);
    // LB_GETSEL answers above zero for a selected entry and below zero on an error, so the test
    // takes neither an error nor 0 for a choice. The marks come out in ascending order.
    const int count = int(SendMessageW(marks, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendMessageW(marks, LB_GETSEL, WPARAM(i), 0) > 0)
            choices.marks.push_back(std::size_t(i));
    for (const auto& [id, source] : kSources)
        if (IsDlgButtonChecked(window_, id) == BST_CHECKED) choices.fullMark.source = source;
    choices.fullMark.number = Utf8(TextOf(item(kNumber)));
    // With nothing selected the message gives -1, which becomes column 0.
    choices.fullMark.column =
        std::size_t(std::max<LRESULT>(SendMessageW(item(kColumn), CB_GETCURSEL, 0, 0), 0));
    // A list of several choices tells of the caret's every move as a change.
    if (choices == session_->choices()) return;
    session_->choose(std::move(choices));
    if (session_->busy()) SetTimer(window_, kReadTimer, USER_TIMER_MINIMUM, nullptr);
    refresh();
}

// The timer is restarted at every call, so a run of changes leads to one new grading, after 400 ms
// of quiet. The thresholds are not fetched until it fires.
void ClassListWindow::thresholdsChanged() {
    if (session_->hasList()) SetTimer(window_, kThresholdsTimer, kTypingPauseMs, nullptr);
}

void ClassListWindow::chooseSaveFile() {
    // Ctrl+S comes here even while the Save button is disabled, so the reason is spoken: the
    // session's message, or a fixed text.
    if (!session_->graded()) {
        announce(session_->message().value_or(listview::kNothingToSave));
        return;
    }
    const PathParts list = Split(Utf16(session_->path()));
    // A list in a workbook format is saved in the same one; others, such as .txt and .tsv, become
    // csv. marks.tsv is proposed as marks-graded.csv.
    const std::wstring suffix =
        list.suffix == L"xlsx" || list.suffix == L"ods" ? list.suffix : L"csv";
    std::array<wchar_t, 32768> name{};
    const std::wstring proposed = list.stem + L"-graded." + suffix;
    // The array starts out as zeros and its last place is not written, so the name stays closed by
    // a null at whatever length.
    std::copy_n(proposed.c_str(), std::min(proposed.size(), name.size() - 1), name.data());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = kSaveFilters;
    // The dialog counts filters from 1: ods is at place 1 in the array and gives 2.
    dialog.nFilterIndex = DWORD(std::find(kSaveSuffixes.begin(), kSaveSuffixes.end(), suffix) -
                                kSaveSuffixes.begin() + 1);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrInitialDir = list.folder.empty() ? nullptr : list.folder.c_str();
    dialog.lpstrTitle = L"Save the graded class list";
    dialog.lpstrDefExt = suffix.c_str();
    dialog.Flags =
        OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (GetSaveFileNameW(&dialog)) save(name.data());
}

void ClassListWindow::save(const std::wstring& path) {
    // Holds the text to report on success and the error's text otherwise. A failure also goes to
    // the message line, whose appearing needs a new layout.
    const auto saved = session_->save(Utf8(path));
    const std::string said = saved ? *saved : saved.error();
    SetWindowTextW(item(kStatus), Utf16(said).c_str());
    if (!saved) {
        SetWindowTextW(item(kMessage), Utf16(said).c_str());
        layOut();
    }
    announce(said);
}

void ClassListWindow::announce(const std::string& text) {
    accessibility_.announce(window_, text);
}

}  // namespace kestavo::win32
