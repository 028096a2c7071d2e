// The composition root's way in to the X11 backend. No X11 header leaks
// from here: the backend's own headers stay inside src/system/x11.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "system/Probe.h"

namespace sys::x11 {

// What happens when the connection to the server breaks (the server ended,
// or closed our connection because another client asked it to). Every other
// fact the backend learns, a window destroyed by another client among them,
// it reports (Health, events) for the program to act on; this one it cannot:
// Xlib's IO error handler may not return. So the handler writes `Message`
// and a newline to standard error (nothing when empty) and ends the process
// with `ExitStatus`, both the program's choice.
struct ServerLoss {
  int ExitStatus;
  std::string Message;
};

// A protocol error that was neither expected (a request that may fail by
// the nature of X, made under a trap) nor news of a lost window. Every one
// is counted (Health); the first of each connection is handed to the
// program, which says it: the backend prints nothing.
struct ProtocolError {
  std::string Display;  // the connection's display name
  std::string Text;     // the server's name for the error, "BadValue (...)"
  int Request = 0;      // the failed request's major and minor opcode
  int Minor = 0;
  unsigned long Resource = 0;  // the XID the error is about

  // "X protocol error on display ":1": TEXT (request 12.0, resource 0x2a)".
  [[nodiscard]] std::string Describe() const;
};

// Called from inside Xlib's error handler: it must make no Xlib call and
// must not throw. Empty: the error is only counted.
using FirstErrorSink = std::function<void(const ProtocolError&)>;

// Connects to `displayName` (nullptr: $DISPLAY). Throws sys::SystemError
// naming the display when it cannot be opened. The backend is both the
// class library's System and a harness's Probe.
std::unique_ptr<ProbedSystem> OpenX11System(const char* displayName, const ServerLoss& serverLoss,
                                            FirstErrorSink firstError);

// How many X protocol errors the process has had on the backend's
// connections since it started, closed ones included: what a test checks a
// backend's whole life by, its closing included. A correct run keeps this
// at zero.
int X11ProtocolErrorCount();

// How many window moves, since the process started, waited out the whole
// bound for the window manager's answer: a manager that refuses moves costs
// one such wait per run, not one per move, however busy the machine.
int X11MoveWaitsRunOut();

}  // namespace sys::x11
