#include "FloorWait.h"

#include <X11/Xlib-xcb.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

#include "FloorWindow.h"

namespace Floor {

namespace {

// When the spin of a wait that starts now ends: INT64_MAX for kForever.
std::int64_t SpinEndUs(const WaitPolicy& policy) {
  if (policy.SpinUs == WaitPolicy::kForever) return INT64_MAX;
  return NowUs() + policy.SpinUs;
}

}  // namespace

void RoundTrip(Display* display, const WaitPolicy& policy) {
  if (policy.SpinUs == 0) {
    XSync(display, False);
    return;
  }
  // Through Xlib's XCB connection, which hands XCB Xlib's buffered
  // requests first and keeps the sequence numbers one.
  xcb_connection_t* connection = XGetXCBConnection(display);
  const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
  xcb_flush(connection);
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  const std::int64_t end = SpinEndUs(policy);
  bool answered = false;
  while (!answered && NowUs() < end) {
    answered = xcb_poll_for_reply(connection, cookie.sequence, &reply, &error) != 0;
  }
  if (!answered) reply = xcb_get_input_focus_reply(connection, cookie, &error);
  std::free(reply);
  std::free(error);
  // What XCB queued for Xlib meanwhile (events, errors) goes to Xlib now:
  // XCheckIfEvent reads on even when Xlib's queue is not empty.
  XEvent unused;
  XCheckIfEvent(
      display, &unused, [](Display*, XEvent*, XPointer) { return False; }, nullptr);
}

bool AwaitEvent(Display* display, const WaitPolicy& policy,
                Bool (*pick)(Display*, XEvent*, XPointer), XPointer arg, int timeoutMs,
                XEvent& out) {
  const std::int64_t deadline = NowUs() + std::int64_t{timeoutMs} * 1000;
  const std::int64_t spinEnd = SpinEndUs(policy);
  for (;;) {
    // Reads what the socket holds without blocking, and searches the queue.
    if (XCheckIfEvent(display, &out, pick, arg)) return true;
    const std::int64_t now = NowUs();
    if (now >= deadline) return false;
    if (now < spinEnd) continue;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>((deadline - now + 999) / 1000));
  }
}

}  // namespace Floor
