// Telling a window another client destroyed from a fault of ours, for the
// process-wide X error handler.
//
// Another client may destroy our windows (xdotool windowclose, a task
// manager): the server then answers every later request that names one with
// BadWindow or BadDrawable. Our own code never names a window after
// destroying it, so such an error about a live window of ours is news of the
// loss, not a fault to report.
#pragma once

// clang-format off
#include "system/x11/X11Display.h"  // first: before Xlib defines None
// clang-format on

#include <functional>

namespace sys::x11 {

// `claim` says whether an error is about a live window of ours (or what the
// server freed with it) and, if so, handles its loss; it must make no Xlib
// call (it runs inside the error handler). One per connection; Unwatch
// before the connection closes.
void WatchWindowLoss(Display* display, std::function<bool(const XErrorEvent&)> claim);
void UnwatchWindowLoss(Display* display);

// For the error handler: true when the error was a watched connection's
// news of a lost window (see Backend::ClaimLossError), now handled.
bool ClaimWindowLossError(Display* display, const XErrorEvent& error);

}  // namespace sys::x11
