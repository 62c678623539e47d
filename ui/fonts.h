#pragma once

namespace kestavo {

// Maps the window's font families that Linux desktops lack onto installed
// ones, metric-compatible first. Safe to call more than once.
void RegisterFontSubstitutes();

}  // namespace kestavo
