// The composition root's way in to the X11 backend. No X11 header leaks
// from here: the backend's own headers stay inside src/system/x11.
#pragma once

#include <memory>
#include <string>

#include "system/Probe.h"

namespace sys::x11 {

// How the process ends when the session does under the backend. A window
// program ends quietly with 0 (logging off is not a failure); a measuring
// harness must say that its measurement was cut short. Signals are the
// program's business, not the backend's.
struct EndPolicy {
  // Exit status when the connection to the server breaks, and the line
  // printed on standard error first (empty: none).
  int LostServerStatus = 0;
  std::string LostServerMessage;
  // Exit status when another client destroys a top-level window, and the
  // line printed first (empty: none). Below 0: the backend only records it
  // (Health::WindowLost) and the caller decides.
  int WindowLostStatus = 0;
  std::string WindowLostMessage;
};

// Connects to `displayName` (nullptr: $DISPLAY). Throws sys::SystemError
// naming the display when it cannot be opened. The backend is both the
// class library's System and a harness's Probe.
std::unique_ptr<ProbedSystem> OpenX11System(const char* displayName, const EndPolicy& policy = {});

// How many X protocol errors the process has had on the backend's
// connections since it started (the first of each connection is printed to
// stderr). A correct run keeps this at zero.
int X11ProtocolErrorCount();

}  // namespace sys::x11
