#pragma once

// The class-list view: a top-level window of its own beside the grading
// window, a thin Win32 view of a listview::ClassListSession. A list opened
// (by Open… or Ctrl+O, by a file dropped on either window, or from the
// command line) is read a few rows at a time from the window's timer on
// its one thread, with its progress shown and Stop (or Escape) to end it;
// then its choices, the graded table (a virtual list view: only the rows
// shown are asked for), the notes and the summary are shown, and Save
// (Ctrl+S) writes it as kestavo-grade does. The scale is the grading
// window's eleven boxes, as they stand.

#include "listview/choices.h"
#include "win32/accessibility.h"

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace listview {
class ClassListSession;
}

namespace kestavo::win32 {

class ClassListWindow {
  public:
    using ThresholdSource = std::function<listview::Thresholds()>;
    // Made hidden, owned by `owner`; nothing where no window can be made.
    ClassListWindow(HINSTANCE instance, HWND owner, ThresholdSource thresholds);
    ~ClassListWindow();
    ClassListWindow(const ClassListWindow&) = delete;
    ClassListWindow& operator=(const ClassListWindow&) = delete;

    bool exists() const { return window_ != nullptr; }
    // Shown, active; where no list is open or being read, it asks for one.
    void showAndAsk();
    // Reads the list at `path`; the window shows it once it is read.
    void openFile(const std::wstring& path);
    // The grading window's lowest marks have changed: graded again once
    // the typing pauses.
    void thresholdsChanged();
    // The keyboard of the window's messages: Tab and mnemonics as in a
    // dialog, Ctrl+O, Ctrl+S, and Escape to stop a reading. False for the
    // messages of other windows.
    bool handleKeyboard(MSG& message);

  private:
    static LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK ChartProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    HWND make(const wchar_t* className, const wchar_t* text, DWORD style, int id,
              DWORD extendedStyle = 0);
    HWND item(int id) const { return GetDlgItem(window_, id); }
    void layOut();
    void makeFont();
    void command(int id, int code);
    LRESULT notify(const NMHDR& header);
    void fillCell(NMLVDISPINFOW& info);
    LRESULT drawCell(NMLVCUSTOMDRAW& draw);

    void chooseFile();
    void chooseSaveFile();
    void stopReading();
    void readOn();
    void refresh();
    void showList();
    void fillTableColumns();
    void fillChoices();
    void fillNotes();
    void fillSummaryColumns();
    void fillSummary();
    void announceOutcome();
    void applyChoices();
    void save(const std::wstring& path);
    void announce(const std::string& text);
    void paintChart(HWND chart);

    std::unique_ptr<listview::ClassListSession> session_;
    ThresholdSource thresholds_;
    Accessibility accessibility_;
    HWND window_ = nullptr;
    HWND savedFocus_ = nullptr;
    unsigned dpi_ = USER_DEFAULT_SCREEN_DPI;
    HFONT font_ = nullptr;
    HBRUSH messageBrush_ = nullptr;
    std::size_t shownGeneration_ = 0;
    std::size_t announcedGradings_ = 0;
    std::optional<std::string> announcedMessage_;
    std::string shownPath_;
    bool filling_ = false;   // the controls are being set, not changed by the user
    std::wstring cellText_;  // the text last handed to the table
};

}  // namespace kestavo::win32
