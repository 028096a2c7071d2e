// The timed interval's waits: spin, then block (see ServerWait.h).
//
// The round trip goes through Xlib's own XCB connection. Xlib hands XCB the
// requests it buffered before ours goes out (XCB calls back into Xlib for
// the socket), and takes the sequence number of our request into account
// when it next sends or reads, so the numbering stays one. XCB keeps the
// events and errors that arrive before our reply in its queue for Xlib;
// a look at the queue afterwards (XCheckIfEvent, which reads on even when
// Xlib's queue is not empty, unlike XEventsQueued and XPending) moves them
// into Xlib's queue and through its error handler, in order, as XSync
// would have before returning. It also reports a broken connection through
// Xlib's IO error handler.
#include "system/x11/ServerWait.h"

#include <X11/Xlib-xcb.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <algorithm>
#include <cstdlib>

namespace sys::x11 {

namespace {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t SpinEndNs() {
  if (!SpinningPays()) return 0;
  return NowNs() + std::chrono::nanoseconds(kSpinBound).count();
}

// A hint to the CPU that this is a spin loop (it frees the core's shared
// resources for its sibling thread for a moment).
void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

Bool PickNone(Display*, XEvent*, XPointer) { return False; }

bool Readable(Display* display, int timeoutMs) {
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  return poll(&connection, 1, timeoutMs) > 0;
}

}  // namespace

bool SpinningPays() {
  static const bool pays = sysconf(_SC_NPROCESSORS_ONLN) > 1;
  return pays;
}

void RoundTrip(Display* display) {
  xcb_connection_t* connection = XGetXCBConnection(display);
  const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
  xcb_flush(connection);
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  bool answered = false;
  for (const std::int64_t end = SpinEndNs(); !answered && NowNs() < end; Relax()) {
    answered = xcb_poll_for_reply(connection, cookie.sequence, &reply, &error) != 0;
  }
  if (!answered) reply = xcb_get_input_focus_reply(connection, cookie, &error);
  std::free(reply);
  std::free(error);
  XEvent unused;
  XCheckIfEvent(display, &unused, PickNone, nullptr);
}

InputWait::InputWait(Display* display) : display_(display), spinEndNs_(SpinEndNs()) {}

void InputWait::Next(int leftMs) {
  const std::int64_t end = std::min(spinEndNs_, NowNs() + std::int64_t{leftMs} * 1'000'000);
  while (NowNs() < end) {
    if (Readable(display_, 0)) return;
    Relax();
  }
  Readable(display_, leftMs);
}

}  // namespace sys::x11
