// How the floor waits for the server and the window manager, written
// apart from the backend's waits (src/system/x11/ServerWait.cpp) so that a
// flaw there shows up as a gap, not in both. By default it never blocks:
// it spins on the answer itself, the fastest a client can take it, at the
// cost of a CPU for as long as each wait lasts. Two slower ways are there
// for comparison: spin for a while and then block (the backend's way), and
// block at once in XSync and poll() (what a plain Xlib client does, and
// what the floor did before).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace Floor {

struct WaitPolicy {
  static constexpr std::int64_t kForever = -1;
  // Microseconds to spin before blocking; kForever never blocks (a wait for
  // the manager still ends at its bound), 0 blocks at once.
  std::int64_t SpinUs = kForever;
};

// The round trip XSync makes (one GetInputFocus), waited for as the policy
// says. Errors and events of earlier requests reach Xlib before it returns.
void RoundTrip(Display* display, const WaitPolicy& policy);

// Takes the first queued or arriving event that `pick` accepts into `out`;
// false if none came within `timeoutMs`. Other events stay queued.
bool AwaitEvent(Display* display, const WaitPolicy& policy,
                Bool (*pick)(Display*, XEvent*, XPointer), XPointer arg, int timeoutMs,
                XEvent& out);

}  // namespace Floor
