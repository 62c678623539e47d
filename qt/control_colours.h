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

// The theme roles the tables name, from a palette (and, on Windows, the
// system's colour of title-bar text).
Theme ThemeOf(const QPalette& palette);

// The row's colours into its widget, standing on a container of the given
// background, under the theme of `palette`.
void ApplyColours(QWidget* widget, const ControlRow& row, RgbColour containerBackground,
                  const QPalette& palette);

}  // namespace kestavo
