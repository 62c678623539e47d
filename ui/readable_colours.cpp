/*
 * Decides whether a theme's colour can stand beside a fixed one, by comparing its contrast with
 * that of a light default for the same role.
 */
#include "ui/readable_colours.h"

#include <QRgb>

#include <algorithm>
#include <cmath>

namespace kestavo {
namespace {

// The relative luminance of an sRGB colour.
double Luminance(const QColor& colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        // Channel 10 (0.039) takes the straight branch, channel 11 (0.043) the power curve.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // Lighter over darker makes the argument order irrelevant; the 0.05 keeps black from dividing
    // by zero, so white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor LightDefaultColour(QPalette::ColorRole role) {
    // Qt's own palette where no theme gives one (Fusion's standard palette).
    switch (role) {
        case QPalette::Base:
        case QPalette::HighlightedText:
            return QColor::fromRgb(0xFFFFFF);
        case QPalette::Window:
        case QPalette::Button:
            return QColor::fromRgb(0xEFEFEF);
        case QPalette::Highlight:
            return QColor::fromRgb(0x308CC6);
        default:
            return QColor::fromRgb(0x000000);  // the text roles
    }
}

QColor ReadableThemeColour(const QColor& fixed, const QColor& theme, QPalette::ColorRole role) {
    const QColor light = LightDefaultColour(role);
    const double seen = ContrastRatio(fixed, theme);
    // A tie keeps the theme's colour: against fixed white, Base's white default scores 1, which no
    // theme colour falls below.
    if (seen < kReadableContrast && seen < ContrastRatio(fixed, light)) return light;
    return theme;
}

}  // namespace kestavo
