// Auto-repeat: a key held down is one press and one release for the class
// library, however long it is held (see HeldKeys.h).
#include <poll.h>

#include <chrono>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// How long a release waits for the press of its repeat. The server makes
// the two together, so they arrive microseconds apart; only a key really
// let go on a server without XKB waits this long.
constexpr std::chrono::milliseconds kPairWait{10};

struct RepeatSearch {
  const XKeyEvent* Release;
  bool Found;
};

// Never takes an event: XCheckIfEvent then only looks through the queue.
Bool FindRepeatPress(Display*, XEvent* event, XPointer arg) {
  auto* search = reinterpret_cast<RepeatSearch*>(arg);
  const XKeyEvent& release = *search->Release;
  if (event->type == KeyPress && event->xkey.keycode == release.keycode &&
      event->xkey.time == release.time && event->xkey.window == release.window) {
    search->Found = true;
  }
  return False;
}

}  // namespace

bool Backend::RepeatPressQueued(const XKeyEvent& release) {
  // Looks through the queue and what the socket holds, without blocking.
  RepeatSearch search{&release, false};
  XEvent unused;
  XCheckIfEvent(X(), &unused, FindRepeatPress, reinterpret_cast<XPointer>(&search));
  return search.Found;
}

bool Backend::IsRepeat(const XKeyEvent& key) {
  if (key.type == KeyPress) return !heldKeys_.Press(key.keycode);
  // With detectable auto-repeat every release is a real one.
  if (detectableRepeat_ || !heldKeys_.Down(key.keycode)) {
    return !heldKeys_.Release(key.keycode, false);
  }
  // Plain auto-repeat sends a release and a press with one timestamp. The
  // press is not always in the same read (seen on Xvfb), and other events
  // may come between the two.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + kPairWait;
  bool paired = RepeatPressQueued(key);
  while (!paired && Clock::now() < deadline) {
    pollfd connection{ConnectionNumber(X()), POLLIN, 0};
    poll(&connection, 1, 1);
    paired = RepeatPressQueued(key);
  }
  return !heldKeys_.Release(key.keycode, paired);
}

}  // namespace sys::x11
