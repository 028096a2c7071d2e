// The composition root's way in to the X11 backend. No X11 header leaks
// from here: the backend's own headers stay inside src/system/x11.
#pragma once

#include <memory>

#include "system/System.h"

namespace sys::x11 {

// Connects to `displayName` (nullptr: $DISPLAY). Throws sys::SystemError
// naming the display when it cannot be opened.
std::unique_ptr<System> OpenX11System(const char* displayName);

// How many X protocol errors the process has reported since it started (each
// is also printed to stderr). A correct run keeps this at zero.
int X11ProtocolErrorCount();

}  // namespace sys::x11
