#pragma once

// The one window as native Win32 controls: static labels, edit boxes, push
// buttons, owner-drawn graphical buttons and panels, built from the layout's
// tables (window/layout.h). The commands behind its six buttons are the
// window core's (window/window_commands.h); this is their view.

#include "win32/accessibility.h"
#include "win32/box_note.h"
#include "win32/class_list_window.h"
#include "win32/graphical_button.h"
#include "win32/pictures.h"
#include "window/colours.h"
#include "window/layout.h"
#include "window/window_commands.h"
#include "window/window_view.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestavo::win32 {

class MainWindow final : public WindowView {
  public:
    // Creates the window with its controls and start texts, not yet shown;
    // nothing where no window can be made (see exists()).
    MainWindow(HINSTANCE instance, Accessibility& accessibility);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Whether the window was made: not without a desktop to show it on.
    bool exists() const { return window_ != nullptr; }
    // Shows the window where the desktop places it, active, with the focus
    // on the first control.
    void show(int showCommand);
    // Handles the message if it is the window's keyboard navigation: Tab
    // and Shift+Tab in the tab order, Space and Enter on a button, Enter in
    // a box for the default button, Ctrl+C outside the boxes for a copy of
    // the results. Any key or click puts away the note of a cut paste first.
    bool handleKeyboard(MSG& message);
    // The class-list view, reading the list at `path` (from the command
    // line, or a file dropped on the window).
    void openClassList(const std::wstring& path);

    std::string boxText(BoxName box) const override;
    void setText(ControlName control, std::string_view text) override;
    void beep() override;
    void announce(std::string_view text) override;
    void showInformation(std::string_view title, std::string_view text) override;
    void end() override;

  private:
    struct Control {
        const ControlRow* row;
        HWND handle = nullptr;
        HWND container = nullptr;
        RgbColour behind;  // the container's colour
        ControlColours colours;
        FocusRing ring;          // while it has the focus
        HBRUSH brush = nullptr;  // what it paints behind its text
        void (WindowCommands::*command)() = nullptr;
    };

    static LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK PanelProcedure(HWND, UINT, WPARAM, LPARAM);
    // An edit box's or a push button's messages: the focus ring drawn over
    // what the control draws of itself, while it has the focus.
    static LRESULT CALLBACK ShowFocusRing(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    void drawFocusRing(HWND handle);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void createFrame(HINSTANCE instance);
    void createControls(HINSTANCE instance);
    void createControl(const ControlRow& row, HWND container, HINSTANCE instance);
    void createAnnouncer(HINSTANCE instance);
    void bindCommands();
    void annotate();
    // Positions, sizes, fonts and pictures at the window's DPI.
    void layOut();
    void clipPanels();
    // The colours of the tables again, from the theme as it is now.
    void recolour();
    void paint();

    Control* find(HWND handle);
    const Control& find(std::string_view name) const;
    LRESULT colourControl(HDC dc, HWND handle);
    void drawButton(const DRAWITEMSTRUCT& item);
    void runCommand(HWND button);
    // Ctrl+C: the results as lines onto the clipboard.
    void copyResults();
    // With a beep, beside the box, and to screen readers.
    void tellCut(HWND box);
    // "Class list…" and Ctrl+O: the view shown, asking for a list where it has none.
    void showClassList();
    ClassListWindow& classList();
    listview::Thresholds thresholds() const;
    HFONT fontFor(const FontChoice& choice, bool bold);
    void freeFonts();
    void freeBrushes();

    Accessibility& accessibility_;
    HWND window_ = nullptr;
    HWND savedFocus_ = nullptr;  // the focus while the window is inactive
    unsigned dpi_ = USER_DEFAULT_SCREEN_DPI;
    Theme theme_;
    Contrast contrast_ = Contrast::Usual;
    std::vector<Control> controls_;
    struct Font {
        const char* family;
        double points;
        bool bold;
        HFONT handle;
    };
    std::vector<Font> fonts_;
    HBRUSH windowBrush_ = nullptr;
    Picture banner_;
    BoxNote note_;
    WindowCommands commands_{*this};
    HINSTANCE instance_ = nullptr;
    std::unique_ptr<ClassListWindow> classList_;  // made when first asked for
};

}  // namespace kestavo::win32
