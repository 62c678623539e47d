#include "qt/control_colours.h"

#include "qt/graphical_button.h"
#include "qt/text_box.h"

#include <QGuiApplication>
#include <QWidget>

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

}  // namespace

QColor ToQColor(RgbColour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

RgbColour ToRgb(const QColor& colour) {
    return {std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue())};
}

// The palette's highlighted text stands for the title-bar text, on
// Windows too: the picture buttons' faces were drawn for a white title-bar
// text, which Windows' default scheme, with its black text on a white title
// bar, no longer has.
Theme ThemeOf(const QPalette& palette) {
    Theme theme;
    for (std::size_t role = 0; role < kThemeRoleCount; ++role)
        theme.set(ThemeRole(role), ToRgb(palette.color(QtRole(ThemeRole(role)))));
    return theme;
}

Contrast ContrastOf(const QPalette& palette) {
    return IsHighContrastTheme(ThemeOf(palette)) ? Contrast::More : Contrast::Usual;
}

void ApplyColours(QWidget* widget, const ControlRow& row, RgbColour containerBackground,
                  const QPalette& palette) {
    const Theme theme = ThemeOf(palette);
    // The contrast asked for is the desktop's, whose palette the panels'
    // own colours do not change.
    const ControlColours colours =
        ResolveColours(row, theme, containerBackground, ContrastOf(QGuiApplication::palette()));
    const KindRoles roles = RolesOf(row.kind);
    // The ring stands out on the container and on the face it is drawn on.
    const FocusRing ring =
        FocusRingFor(containerBackground, colours.background.value_or(theme[roles.background]));
    if (auto* button = qobject_cast<PushButton*>(widget)) button->setFocusRing(ring);
    if (auto* box = qobject_cast<TextBox*>(widget)) box->setFocusRing(ring);
    QPalette own = widget->palette();
    if (colours.text) own.setColor(QtRole(roles.text), ToQColor(*colours.text));
    if (auto* button = qobject_cast<GraphicalButton*>(widget)) {
        button->setFaceColour(ToQColor(colours.background.value_or(RgbColour{})));
    } else if (row.kind == ControlKind::Label || row.kind == ControlKind::Panel) {
        if (colours.background) own.setColor(QPalette::Window, ToQColor(*colours.background));
        widget->setAutoFillBackground(colours.background.has_value());
    } else if (colours.background) {
        own.setColor(QtRole(roles.background), ToQColor(*colours.background));
    }
    widget->setPalette(own);
}

}  // namespace kestavo
