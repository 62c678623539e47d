#pragma once

class QString;

namespace kestavo {

// Maps the window's font families that Linux desktops lack onto installed
// ones, metric-compatible first. Safe to call more than once.
void RegisterFontSubstitutes();

// The family itself where it is installed, else its first installed
// substitute. Asking for that directly spares the font database a search
// for fallbacks of a family it does not have. Call it after the
// substitutes are registered.
QString InstalledFamily(const QString& family);

}  // namespace kestavo
