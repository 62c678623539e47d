#include "win32/theme.h"

#include <array>
#include <utility>

namespace kestavo::win32 {
namespace {

// The system colour of each role, as Windows' own dialogs use them. The
// title-bar text is the highlighted text's, as the Linux window's palette
// gives it: the picture buttons' faces were drawn for a white title-bar
// text, which Windows' default scheme, black text on a white title bar, no
// longer has.
constexpr std::array<std::pair<ThemeRole, int>, kThemeRoleCount> kSystemColours{{
    {ThemeRole::Window, COLOR_BTNFACE},
    {ThemeRole::WindowText, COLOR_WINDOWTEXT},
    {ThemeRole::Base, COLOR_WINDOW},
    {ThemeRole::Text, COLOR_WINDOWTEXT},
    {ThemeRole::Button, COLOR_BTNFACE},
    {ThemeRole::ButtonText, COLOR_BTNTEXT},
    {ThemeRole::Highlight, COLOR_HIGHLIGHT},
    {ThemeRole::HighlightedText, COLOR_HIGHLIGHTTEXT},
    {ThemeRole::TitleBarText, COLOR_HIGHLIGHTTEXT},
}};

}  // namespace

Theme CurrentTheme() {
    Theme theme;
    for (const auto& [role, index] : kSystemColours) {
        // A COLORREF holds red in its lowest byte: 0x00C86432 gives red 50, green 100 and blue
        // 200.
        const COLORREF colour = GetSysColor(index);
        theme.set(role, {GetRValue(colour), GetGValue(colour), GetBValue(colour)});
    }
    return theme;
}

Contrast CurrentContrast(const Theme& theme) {
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    const bool asked = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) &&
                       (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
    return asked || IsHighContrastTheme(theme) ? Contrast::More : Contrast::Usual;
}

}  // namespace kestavo::win32
