/*
 * Carries a control's colours into the palette of its Qt widget. ApplyColours reduces the given
 * palette to a Theme of plain RGB values, has ResolveColours settle the row's text and background
 * against it, and writes the results into a copy of the widget's own palette, which it sets at the
 * end.
 */
#include "qt/control_colours.h"

#include "qt/graphical_button.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kestavo {
namespace {

QPalette::ColorRole QtRole(ThemeRole role) {
    switch (role) {
        case ThemeRole::Window:
            return QPalette::Window;
        case ThemeRole::WindowText:
            return QPalette::WindowText;
        case ThemeRole::Base:
            return QPalette::Base;
        case ThemeRole::Text:
            return QPalette::Text;
        case ThemeRole::Button:
            return QPalette::Button;
        case ThemeRole::ButtonText:
            return QPalette::ButtonText;
        case ThemeRole::Highlight:
            return QPalette::Highlight;
        // Both roles take the return below the switch. For TitleBarText that is only a
        // placeholder, which ThemeOf replaces.
        case ThemeRole::HighlightedText:
        case ThemeRole::TitleBarText:
            break;
    }
    return QPalette::HighlightedText;
}

// Only Windows has a colour of its own for title-bar text; elsewhere the
// palette's highlighted-text role stands in for it.
QColor TitleBarTextColour(const QPalette& palette) {
#ifdef Q_OS_WIN
    (void)palette;
    const DWORD colour = GetSysColor(COLOR_CAPTIONTEXT);
    // Windows packs the colour with red in the lowest byte, so the macros take it apart.
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
#else
    return palette.color(QPalette::HighlightedText);
#endif
}

}  // namespace

QColor ToQColor(RgbColour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

RgbColour ToRgb(const QColor& colour) {
    return {std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue())};
}

Theme ThemeOf(const QPalette& palette) {
    Theme theme;
    for (std::size_t role = 0; role < kThemeRoleCount; ++role)
        theme.set(ThemeRole(role), ToRgb(palette.color(QtRole(ThemeRole(role)))));
    // Must follow the loop, which would otherwise overwrite it with the highlighted-text colour.
    theme.set(ThemeRole::TitleBarText, ToRgb(TitleBarTextColour(palette)));
    return theme;
}

void ApplyColours(QWidget* widget, const ControlRow& row, RgbColour containerBackground,
                  const QPalette& palette) {
    const ControlColours colours = ResolveColours(row, ThemeOf(palette), containerBackground);
    const KindRoles roles = RolesOf(row.kind);
    QPalette own = widget->palette();
    // An unset colour leaves the widget's present entry as it is.
    if (colours.text) own.setColor(QtRole(roles.text), ToQColor(*colours.text));
    if (auto* button = qobject_cast<GraphicalButton*>(widget)) {
        // The button takes its face directly, not through the palette; without a background it
        // gets a default RgbColour.
        button->setFaceColour(ToQColor(colours.background.value_or(RgbColour{})));
    } else if (row.kind == ControlKind::Label || row.kind == ControlKind::Panel) {
        if (colours.background) own.setColor(QPalette::Window, ToQColor(*colours.background));
        // Without a background of its own, the widget stops filling, so its parent shows through,
        // even if an earlier call had turned filling on.
        widget->setAutoFillBackground(colours.background.has_value());
    } else if (colours.background) {
        own.setColor(QtRole(roles.background), ToQColor(*colours.background));
    }
    widget->setPalette(own);
}

}  // namespace kestavo
