#pragma once

// Whether the window has a display to be shown on, asked before the
// application is created: without one, Qt would end the program with an
// abort and the advice to reinstall it.

namespace kestavo {

// True when a platform that Qt would try can be reached: an X server that
// accepts a connection, or a Wayland compositor that listens on its socket.
// Platforms that need no display (offscreen and the like) always can.
bool DisplayReachable();

// What the program says, on one line, when there is none.
inline constexpr char kNoDisplayMessage[] =
    "kestavo: there is no display to show the window on; start it from a desktop session";

}  // namespace kestavo
