// What the backend keeps for each connection to the X server that Xlib's
// handlers need: the connection's protocol errors, the claim on errors that
// are news of a lost window, the error trap, and how the process ends when
// the connection breaks.
//
// This header includes Xlib and stays inside src/system/x11.
#pragma once

// The system layer's headers come first: they name enumerators `None`,
// which Xlib defines as a macro.
// clang-format off
#include "system/x11/X11System.h"
// clang-format on

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>

namespace sys::x11 {

class ConnectionRecord {
 public:
  ConnectionRecord(ServerLoss serverLoss, FirstErrorSink firstError);
  ConnectionRecord(const ConnectionRecord&) = delete;
  ConnectionRecord& operator=(const ConnectionRecord&) = delete;
  ~ConnectionRecord();

  // From here until Detach, Xlib's handlers use this record for `display`'s
  // errors (they are installed for the process on the first Attach, and
  // SIGPIPE is ignored so that a broken connection reaches the IO error
  // handler). Detach once the display is closed: closing waits for the
  // server's answers, and their errors still come in.
  void Attach(Display* display);
  void Detach();

  // Protocol errors reported on this connection so far (trapped errors and
  // news of a lost window not counted). Asks the server nothing: an error
  // counts once Xlib has read it, which a round trip makes sure of.
  [[nodiscard]] std::uint32_t ProtocolErrors() const { return protocolErrors_; }

  // `claim` says whether an error is about a live window of ours (or what
  // the server freed with it) and, if so, records its loss; it runs inside
  // the error handler and must make no Xlib call. Empty: no error is.
  void SetLossClaim(std::function<bool(const XErrorEvent&)> claim) {
    lossClaim_ = std::move(claim);
  }

  // The record attached to `display`; throws std::logic_error for a
  // display the backend did not open.
  static ConnectionRecord& Of(Display* display);

 private:
  friend class ErrorTrap;
  static int OnProtocolError(Display* display, XErrorEvent* error);
  static int OnIoError(Display* display);
  void CountAndReportOnce(Display* display, const XErrorEvent& error);

  ServerLoss serverLoss_;
  FirstErrorSink firstError_;
  Display* display_ = nullptr;  // attached to; null before Attach and after Detach
  std::uint32_t protocolErrors_ = 0;
  std::function<bool(const XErrorEvent&)> lossClaim_;
  bool trapping_ = false;  // an ErrorTrap is alive on this connection
  int trappedCode_ = 0;    // the first error it caught, or 0
};

// Catches the protocol errors of the requests made while it lives instead of
// reporting them, for requests that may fail by the nature of X (a window
// another client owns may be gone by the time we ask). One at a time per
// connection.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  ~ErrorTrap();
  // Waits for the server to answer everything sent so far and returns the
  // first trapped error code, or 0.
  int Finish();

 private:
  Display* display_;
  ConnectionRecord& record_;
  bool finished_ = false;
};

}  // namespace sys::x11
