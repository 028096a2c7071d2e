// Which process made a window, as the X server knows it: the X-Resource
// extension (1.2, QueryClientIds) gives a local client's process id, which
// the server takes from the client's socket credentials.
#pragma once

#include "system/x11/X11Display.h"  // first: Xlib before the extension

namespace sys::x11 {

// The process of the client that made `window`; 0 when the server does not
// know it (a client over TCP) or has no such extension. A round trip or
// two; an error (a window that is gone) goes to the caller's trap.
long ClientPid(Display* display, ::Window window);

}  // namespace sys::x11
