// The system layer: every call the class library makes of the operating
// system, and nothing more.
//
// The names follow the platform calls the class library was designed around
// (GetDC, SelectObject, Ellipse, LineTo, GetTickCount, ...) so that a recorded
// call stream reads like the design. The calls are listed once, each with
// its contract, in system/SystemCalls.def; this class, the forwarding system
// and the recording fake's call structs are made from that list. They are
// implemented by the X11 backend (src/system/x11), the recording fake and the
// null system (src/system/record). What a measuring harness reads of a
// backend is not here but in system/Probe.h.
//
// Contracts every backend keeps:
// - Calls are synchronous as seen from the caller: a window moved by
//   SetWindowPos is at its new place when the call returns.
// - Drawing calls go to the window at once; nothing is buffered by the
//   backend beyond its transport.
// - Handles are never reused while they are alive; zero means none/stock.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "system/Events.h"
#include "system/Types.h"

namespace sys {

// The environment cannot give us what we need (no display, no font at all).
// The message names what was missing.
class SystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class System {
 public:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  virtual ~System() = default;

  // Every call, each documented where it is listed, as a pure virtual
  // function: `virtual Returns Name(parameters) = 0;`.
#define SYS_CALL(Returns, Name, Params, Args, Fields) virtual Returns Name Params = 0;
#include "system/SystemCalls.def"
};

}  // namespace sys
