// Waiting for the X server, and through it for a window manager, while a
// run is timed: spin on the answer for a bounded time, then block.
//
// Blocking in poll() costs a wake-up each time the answer comes (100 to
// 150 µs on an idle virtual machine), and a run waits about 150 times:
// after each drawing phase for the server to catch up, and for every one of
// the tour's 140 moves. Spinning first takes the answer as it arrives. The
// spin is bounded, so a slow server or a silent manager costs CPU for at
// most kSpinBound per wait, and it is off where only one CPU is online
// (spinning there would hold off the very server we wait for).
//
// Outside a run the same waits spin too (a window being mapped, a resize
// under a manager, a tick read), each at most kSpinBound; the event loop's
// idle wait (WaitEvent) blocks at once.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>

namespace sys::x11 {

// How long a wait spins before it blocks, chosen by measurement (see
// perf/README.md, "The waits of the timed interval").
inline constexpr std::chrono::microseconds kSpinBound{2000};

// Whether the waits spin at all: more than one CPU online.
bool SpinningPays();

// What XSync(display, False) does, with the same single request
// (GetInputFocus), but spinning on its reply before blocking: it returns
// once the server has carried out every earlier request, with their errors
// handed to Xlib's error handler and their events queued, in order.
void RoundTrip(Display* display);

// Waits for the connection to have something to read, for a loop that
// checks Xlib's queue between waits. Spins for kSpinBound from the wait's
// construction, then blocks.
class InputWait {
 public:
  explicit InputWait(Display* display);
  // Returns when the connection can be read or `leftMs` has passed.
  void Next(int leftMs);

 private:
  Display* display_;
  std::int64_t spinEndNs_;
};

}  // namespace sys::x11
