// The millisecond tick that times the benchmark.
#include "system/x11/Backend.h"
#include "system/x11/ServerWait.h"

namespace sys::x11 {

std::uint32_t Backend::GetTickCount() {
  // Xlib buffers requests and the server works through them on its own
  // time: without this round trip a timed interval would leave out the
  // drawing it is meant to measure. It spins on the reply before it
  // blocks: the tick is read inside the timed interval.
  RoundTrip(X());
  // CLOCK_MONOTONIC, not _COARSE (4 ms steps here). Truncation keeps
  // unsigned 32-bit differences right across the wrap.
  return static_cast<std::uint32_t>(MonotonicMilliseconds());
}

}  // namespace sys::x11
