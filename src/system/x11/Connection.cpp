#include "system/x11/Connection.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sys::x11 {

namespace {

// Xlib has one protocol error handler and one IO error handler for the
// whole process, and calls them with nothing but the Display*. So the
// handlers, alone of the backend, must find a connection's record from that
// pointer: this list is that one lookup (ErrorTrap, handed a Display* by
// code that has no record at hand, uses it too). Everything else reaches a
// record through the X11Display that holds it. A process has a connection
// or two, so a short list searched in order does.
class AttachedRecords {
 public:
  static void Add(Display* display, ConnectionRecord* record) {
    List().emplace_back(display, record);
  }
  static void Remove(Display* display) {
    std::erase_if(List(), [display](const auto& entry) { return entry.first == display; });
  }
  static ConnectionRecord* Find(Display* display) {
    for (const auto& [attached, record] : List()) {
      if (attached == display) return record;
    }
    return nullptr;
  }

  // The handlers that were there before ours, for connections that are not
  // the backend's (a test's own client, say).
  static inline XErrorHandler previousErrorHandler = nullptr;
  static inline XIOErrorHandler previousIoErrorHandler = nullptr;

 private:
  // Written only while no request is in flight on the connection concerned
  // (attaching and detaching), read by the handlers.
  static std::vector<std::pair<Display*, ConnectionRecord*>>& List() {
    static std::vector<std::pair<Display*, ConnectionRecord*>> list;
    return list;
  }
};

// Every connection's reported errors, closed connections' included: what
// the X11 tests check a backend's whole life by.
std::atomic<int> g_errorTally{0};

// Writes `line` and a newline to standard error with one write(2), no stdio
// and no Xlib, as the IO error handler may; nothing for an empty line.
void WriteErrorLine(const std::string& line) {
  if (line.empty()) return;
  const std::string text = line + "\n";
  // Nothing to be done if standard error is gone.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

std::string ProtocolError::Describe() const {
  char resource[32] = {};
  std::snprintf(resource, sizeof resource, "0x%lx", Resource);
  return "X protocol error on display \"" + Display + "\": " + Text + " (request " +
         std::to_string(Request) + "." + std::to_string(Minor) + ", resource " + resource + ")";
}

int X11ProtocolErrorCount() { return g_errorTally.load(std::memory_order_relaxed); }

ConnectionRecord::ConnectionRecord(ServerLoss serverLoss, FirstErrorSink firstError)
    : serverLoss_(std::move(serverLoss)), firstError_(std::move(firstError)) {}

ConnectionRecord::~ConnectionRecord() { Detach(); }

void ConnectionRecord::Attach(Display* display) {
  static const bool installed = [] {
    AttachedRecords::previousErrorHandler = XSetErrorHandler(OnProtocolError);
    AttachedRecords::previousIoErrorHandler = XSetIOErrorHandler(OnIoError);
    // A connection the server closed (xkill, a killed client) makes the
    // next write raise SIGPIPE, whose default ends the process before Xlib
    // can call the IO error handler. Ignored, the write fails with EPIPE
    // and the handler ends the process as the connection's record says.
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)installed;
  Detach();
  display_ = display;
  AttachedRecords::Add(display_, this);
}

void ConnectionRecord::Detach() {
  if (display_ == nullptr) return;
  AttachedRecords::Remove(display_);
  display_ = nullptr;
}

ConnectionRecord& ConnectionRecord::Of(Display* display) {
  ConnectionRecord* record = AttachedRecords::Find(display);
  if (record == nullptr) throw std::logic_error("a display the X11 backend did not open");
  return *record;
}

// The program hears of a connection's first error only. A request that
// fails usually fails again on every later call (a window gone, a drawable
// freed), and a run makes tens of thousands of them: the rest are counted
// for GetHealth.
void ConnectionRecord::CountAndReportOnce(Display* display, const XErrorEvent& error) {
  g_errorTally.fetch_add(1, std::memory_order_relaxed);
  if (++protocolErrors_ > 1 || !firstError_) return;
  // XGetErrorText reads the error database, no request: allowed here.
  char text[256] = {};
  XGetErrorText(display, error.error_code, text, sizeof text);
  firstError_(ProtocolError{.Display = DisplayString(display),
                            .Text = text,
                            .Request = error.request_code,
                            .Minor = error.minor_code,
                            .Resource = error.resourceid});
}

int ConnectionRecord::OnProtocolError(Display* display, XErrorEvent* error) {
  ConnectionRecord* record = AttachedRecords::Find(display);
  if (record == nullptr) {
    if (AttachedRecords::previousErrorHandler != nullptr) {
      return AttachedRecords::previousErrorHandler(display, error);
    }
    return 0;
  }
  // Another client destroyed one of our windows: news, not a fault.
  if (record->lossClaim_ && record->lossClaim_(*error)) return 0;
  if (record->trapping_) {
    if (record->trappedCode_ == 0) record->trappedCode_ = error->error_code;
    return 0;
  }
  record->CountAndReportOnce(display, *error);
  return 0;
}

// The connection broke: the server went away with the session, or closed
// this connection because another client asked it to. Xlib's IO error
// handler may not return (Xlib would end the process itself), and there is
// nothing left to draw on or save: the process ends at once, as the program
// that opened the connection chose.
// Another connection's loss goes to the handler that was there before;
// when that returns, Xlib ends the process as it would without us.
int ConnectionRecord::OnIoError(Display* display) {
  const ConnectionRecord* record = AttachedRecords::Find(display);
  if (record == nullptr) {
    const XIOErrorHandler previous = AttachedRecords::previousIoErrorHandler;
    return previous != nullptr ? previous(display) : 0;
  }
  WriteErrorLine(record->serverLoss_.Message);
  _exit(record->serverLoss_.ExitStatus);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), record_(ConnectionRecord::Of(display)) {
  // Errors of earlier requests belong to the normal handler.
  XSync(display_, False);
  record_.trappedCode_ = 0;
  record_.trapping_ = true;
}

ErrorTrap::~ErrorTrap() { Finish(); }

int ErrorTrap::Finish() {
  if (!finished_) {
    XSync(display_, False);
    record_.trapping_ = false;
    finished_ = true;
  }
  return record_.trappedCode_;
}

}  // namespace sys::x11
