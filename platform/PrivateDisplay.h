// VTK draws through X11 even off screen. Where no display is available the
// program starts a private Xvfb server, uses it, and stops it on every way
// out: normal exit, errors, and the signals whose handlers call
// stopPrivateDisplay (the command line's, which its workers inherit).
#pragma once

#include <string>

// Makes sure DISPLAY names a reachable X server, starting a private Xvfb when
// DISPLAY is unset or empty. Throws std::runtime_error when that fails.
void ensureDisplay();

// Stops the private server, if one was started. Safe in a signal handler.
void stopPrivateDisplay();
