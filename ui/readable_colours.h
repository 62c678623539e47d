#pragma once

// Readable pairs of a fixed colour of the window's tables and a colour of
// the desktop theme.

#include <QColor>
#include <QPalette>

namespace kestavo {

// The least contrast a text needs against its background (WCAG AA).
inline constexpr double kReadableContrast = 4.5;

// The contrast ratio of two colours by the WCAG formula, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// A role's colour in Qt's light default palette, the look the tables were
// drawn for.
QColor LightDefaultColour(QPalette::ColorRole role);

// The theme's colour for a role that meets a fixed colour of the tables,
// unless it makes the pair less readable than the light default's would and
// less readable than kReadableContrast: then the light default's colour.
QColor ReadableThemeColour(const QColor& fixed, const QColor& theme, QPalette::ColorRole role);

}  // namespace kestavo
