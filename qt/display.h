#pragma once

// Whether the window can be shown, asked before the application is created:
// where Qt finds no platform to start it would end the program with an
// abort and the advice to reinstall it, and where an X server or a Wayland
// compositor takes connections but never answers it would wait forever.
// scripts/has-display asks the same, by the same rules, before a build.

#include <expected>
#include <string>

namespace kestavo {

// Walks the platforms Qt would try, in its order and with its comparison of
// names, and asks of each what it needs: an X server that answers and has
// the screen asked for, a Wayland compositor that answers, a device, or
// nothing. Each wait is bounded by a few seconds. The error is the one line
// that the program says: what is wrong, for each platform tried.
std::expected<void, std::string> CheckDisplay();

// What the program says when none of the platforms it could use has a
// display there at all.
inline constexpr char kNoDisplayMessage[] =
    "kestavo: there is no display to show the window on; start it from a desktop session";

}  // namespace kestavo
