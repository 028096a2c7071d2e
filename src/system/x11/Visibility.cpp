// Whether a top-level window is mapped and uncovered, as the server last
// said through MapNotify, UnmapNotify and VisibilityNotify (top-level
// windows select StructureNotifyMask and VisibilityChangeMask).
//
// A harness asks right after reading a tick, when the events that tell the
// answer may still wait in the queue: during a run nobody dispatches them.
// So the queue is read too, without taking anything off it, and the class
// library still gets every event, in order. Each note sets a state, so
// noting an event again when it is dispatched later changes nothing.
//
// VisibilityNotify takes every window into account, the manager's and other
// clients' ones included, but not a compositing manager's off-screen
// rendering: under one it can only tell what the server itself knows.
#include <vector>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

struct Noted {
  std::vector<XEvent>* Events;
};

// Copies the queue's mapping events and says no to every event, so that
// XCheckIfEvent walks the whole queue and removes nothing. No Xlib call may
// be made in here.
Bool CopyMapping(Display*, XEvent* event, XPointer arg) {
  if (event->type == MapNotify || event->type == UnmapNotify || event->type == VisibilityNotify) {
    reinterpret_cast<Noted*>(arg)->Events->push_back(*event);
  }
  return False;
}

}  // namespace

void Backend::NoteMapping(WindowRecord& window, const XEvent& event) {
  switch (event.type) {
    case MapNotify:
      if (event.xmap.window == window.Xid) window.Mapped = true;
      break;
    case UnmapNotify:
      if (event.xunmap.window == window.Xid) window.Mapped = false;
      break;
    case VisibilityNotify:
      window.Visibility = event.xvisibility.state;
      break;
    default:
      break;
  }
}

void Backend::NoteQueuedMapping() {
  std::vector<XEvent> events;
  Noted noted{&events};
  XEvent unused;
  // Reads what the socket holds without blocking, then walks the queue.
  XCheckIfEvent(X(), &unused, CopyMapping, reinterpret_cast<XPointer>(&noted));
  for (const XEvent& event : events) {
    const auto found = byXid_.find(event.xany.window);
    if (found != byXid_.end()) NoteMapping(WindowOf(found->second), event);
  }
}

bool Backend::IsFullyVisible(WindowId id) {
  WindowRecord& window = TopLevel(id);
  if (window.Lost) return false;
  NoteQueuedMapping();
  return window.Mapped && window.Visibility == VisibilityUnobscured;
}

}  // namespace sys::x11
