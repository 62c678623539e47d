/*
 * Builds a new Theme from a table of roles and system colour indices and keeps no copy, so a
 * caller sees changed colours only by calling again.
 */
#include "win32/theme.h"

#include <array>
#include <utility>

namespace kestavo::win32 {
namespace {

// The system colour of each role, as Windows' own dialogs use them.
constexpr std::array<std::pair<ThemeRole, int>, kThemeRoleCount> kSystemColours{{
    {ThemeRole::Window, COLOR_BTNFACE},
    {ThemeRole::WindowText, COLOR_WINDOWTEXT},
    {ThemeRole::Base, COLOR_WINDOW},
    {ThemeRole::Text, COLOR_WINDOWTEXT},
    {ThemeRole::Button, COLOR_BTNFACE},
    {ThemeRole::ButtonText, COLOR_BTNTEXT},
    {ThemeRole::Highlight, COLOR_HIGHLIGHT},
    {ThemeRole::HighlightedText, COLOR_HIGHLIGHTTEXT},
    {ThemeRole::TitleBarText, COLOR_CAPTIONTEXT},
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

}  // namespace kestavo::win32
