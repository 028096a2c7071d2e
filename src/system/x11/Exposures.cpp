// Expose events of our windows, counted in Health::Exposures for a harness
// that reads a window back: an Expose says the window lost what it showed
// there, so a picture read across one shows the background, not the
// drawing. A compositing manager that stops redirecting a window (kwin_x11
// suspends compositing for a window that asks to bypass it, some tens of
// milliseconds after it is mapped) exposes all of it.
//
// A harness reads the health while nobody dispatches events, so the queue
// is read too, taking nothing off it. The events of one exposure (one
// rectangle each) carry the serial of the last request the server had
// read, and the queue holds them in order: an Expose counts when its
// serial is past the last one counted, once however often it is seen.
#include <vector>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// Copies the queue's Expose events, taking none off it: no Xlib call may
// be made in here.
Bool CopyExposures(Display*, XEvent* event, XPointer arg) {
  if (event->type == Expose) reinterpret_cast<std::vector<XEvent>*>(arg)->push_back(*event);
  return False;
}

}  // namespace

void Backend::NoteExposure(const XEvent& event) {
  if (event.type != Expose || event.xany.serial <= lastExposureSerial_) return;
  if (byXid_.find(event.xexpose.window) == byXid_.end()) return;
  lastExposureSerial_ = event.xany.serial;
  ++health_.Exposures;
}

void Backend::NoteQueuedExposures() {
  std::vector<XEvent> events;
  XEvent unused;
  // Reads what the socket holds without blocking, then walks the queue.
  XCheckIfEvent(X(), &unused, CopyExposures, reinterpret_cast<XPointer>(&events));
  for (const XEvent& event : events) NoteExposure(event);
}

}  // namespace sys::x11
