// A window manager that starts, stops or is replaced while the program runs,
// counted in Health::WindowManagerChanges for a measuring harness.
//
// Two signs, both events the backend selects anyway, so that counting costs
// no request: the root's _NET_SUPPORTING_WM_CHECK changes when a manager
// with EWMH starts or stops (the root selects PropertyChangeMask), and a
// shown top-level window of ours is reparented when any manager takes it
// into its frame or, quitting, gives it back to the root (twm announces
// nothing else). The first framing, while the window is mapped, is taken
// off the queue by MapAndWait and never counted.
//
// A harness reads the health next to a timed interval, when nobody
// dispatches events: so the queue is read too, without taking anything off
// it. An event noted while queued is remembered until it is dispatched, so
// that it counts once.
#include <tuple>
#include <vector>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// Copies the queue's property and reparent events, taking none off it: no
// Xlib call may be made in here.
Bool CopyManagerSigns(Display*, XEvent* event, XPointer arg) {
  if (event->type == PropertyNotify || event->type == ReparentNotify) {
    reinterpret_cast<std::vector<XEvent>*>(arg)->push_back(*event);
  }
  return False;
}

}  // namespace

bool Backend::IsManagerChange(const XEvent& event) {
  if (event.type == PropertyNotify) {
    return event.xproperty.window == display_.Root() &&
           event.xproperty.atom == A().NetSupportingWmCheck;
  }
  if (event.type != ReparentNotify || event.xreparent.event != event.xreparent.window) {
    return false;
  }
  const auto found = byXid_.find(event.xreparent.window);
  if (found == byXid_.end()) return false;
  const WindowRecord& window = WindowOf(found->second);
  // A window we hid is given back to the root because we asked.
  return (window.Role == WindowRole::Main || window.Role == WindowRole::Dialog) && window.Shown;
}

Backend::ManagerSign Backend::SignOf(const XEvent& event) {
  if (event.type == PropertyNotify) {
    return {event.type, event.xany.serial, event.xproperty.window, event.xproperty.time,
            static_cast<unsigned long>(event.xproperty.state)};
  }
  return {event.type, event.xany.serial, event.xreparent.window, event.xreparent.parent,
          static_cast<unsigned long>(event.xreparent.x) << 16 |
              static_cast<unsigned long>(event.xreparent.y & 0xFFFF)};
}

void Backend::NoteManagerChange(const XEvent& event) {
  if (!IsManagerChange(event)) return;
  const auto noted = notedManagerSigns_.find(SignOf(event));
  if (noted != notedManagerSigns_.end()) {
    notedManagerSigns_.erase(noted);  // counted while it was queued
    return;
  }
  ++health_.WindowManagerChanges;
}

void Backend::NoteQueuedManagerChanges() {
  std::vector<XEvent> events;
  XEvent unused;
  // Reads what the socket holds without blocking, then walks the queue.
  XCheckIfEvent(X(), &unused, CopyManagerSigns, reinterpret_cast<XPointer>(&events));
  std::multiset<ManagerSign> queued;
  for (const XEvent& event : events) {
    if (!IsManagerChange(event)) continue;
    const ManagerSign sign = SignOf(event);
    queued.insert(sign);
    // Those noted by an earlier read are still in the queue: count the rest.
    if (queued.count(sign) > notedManagerSigns_.count(sign)) {
      notedManagerSigns_.insert(sign);
      ++health_.WindowManagerChanges;
    }
  }
}

}  // namespace sys::x11
