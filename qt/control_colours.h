#pragma once

// The colours of the tables on Qt's widgets: the desktop theme read from a
// palette, and a row's resolved colours set into its widget.

#include "window/colours.h"

#include <QColor>
#include <QPalette>

class QWidget;

namespace kestavo {

QColor ToQColor(RgbColour colour);
RgbColour ToRgb(const QColor& colour);

// The theme roles the tables name, from a palette.
Theme ThemeOf(const QPalette& palette);

// Whether the palette asks for more contrast. Qt 6.4 tells no contrast
// preference of its own (no style hint, no palette flag), so a palette of
// a high-contrast scheme (IsHighContrastTheme: KDE's, or one that qt6ct or
// a platform theme gives) is taken as the request.
Contrast ContrastOf(const QPalette& palette);

// The row's colours into its widget, standing on a container of the given
// background, under the theme of `palette` and the contrast it asks for;
// and a focusable control's focus ring.
void ApplyColours(QWidget* widget, const ControlRow& row, RgbColour containerBackground,
                  const QPalette& palette);

}  // namespace kestavo
