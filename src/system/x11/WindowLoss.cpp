// A window destroyed by another client, and the health record a measuring
// harness reads.
//
// Another client may destroy our windows (xdotool windowclose, a task
// manager). The loss shows up as a DestroyNotify (every window of ours
// selects StructureNotifyMask: the top levels, their children and the group
// leader) wherever the backend reads events, or as the error of a later
// request that names the window, whichever comes first: our own code never
// names a window after destroying it, so a BadWindow or BadDrawable about a
// live window of ours is news of the loss, not a fault to report. A child's
// loss is its top level's: the window cannot be used without its button. The
// group leader's is a loss of its own, as the group's windows name a leader
// that is gone.
//
// The loss is a fact the backend reports, never an end it decides: it is
// recorded (Health::WindowLost), the next PeekEvent delivers a
// WindowLostEvent for it, and the backend names the lost windows in no
// further request. What the program does then is the program's business.
#include <string>
#include <utility>
#include <vector>

#include "system/x11/Backend.h"

namespace sys::x11 {

// What a context made on a window fails with once another client has
// destroyed the window, besides the BadWindow or BadDrawable of requests
// that name the window itself:
// - BadPicture: the server freed the RENDER picture Xft draws text through
//   with the window, so a paint that comes before its DestroyNotify is read
//   fails so. Our code frees no picture it still draws on, so a BadPicture
//   about one of ours is news of its window's loss too.
// - BadGC: a context taken on a window already gone never got its GCs (the
//   XCreateGC failed with BadDrawable, which claimed the loss), so every
//   later request on them fails so. Only that: a BadGC about a GC of ours
//   on a live window is a fault, and reported.
bool Backend::ClaimLossError(const XErrorEvent& error) {
  if (error.error_code == BadWindow || error.error_code == BadDrawable) {
    return ClaimLostWindow(error.resourceid);
  }
  const bool picture =
      display_.BadPictureCode() != 0 && error.error_code == display_.BadPictureCode();
  if (!picture && error.error_code != BadGC) return false;
  const ::Window on = ContextWindowOf(error.resourceid);
  if (on == 0) return false;
  if (picture) return ClaimLostWindow(on);
  const auto found = byXid_.find(on);
  return found != byXid_.end() && WindowOf(found->second).Lost;
}

::Window Backend::ContextWindowOf(XID resource) {
  if (resource == 0) return 0;
  ::Window on = 0;
  auto gcIs = [resource](GC gc) { return gc != nullptr && XGContextFromGC(gc) == resource; };
  dcs_.ForEach([&](DcId, DcRecord& dc) {
    if (dc.TextPicture == resource || gcIs(dc.PenGc) || gcIs(dc.BrushGc) || gcIs(dc.FillGc)) {
      on = dc.Drawable;
    }
  });
  // A context released before its requests' errors came back: the window's
  // DestroyNotify is not read yet, so the window still counts as live and
  // ClaimLostWindow takes it.
  for (const auto& [freed, window] : freedResources_) {
    if (on == 0 && freed == resource) on = window;
  }
  return on;
}

void Backend::RememberFreed(XID resource, ::Window window) {
  if (resource == 0) return;
  freedResources_[nextFreed_] = {resource, window};
  nextFreed_ = (nextFreed_ + 1) % freedResources_.size();
}

bool Backend::ClaimLostWindow(::Window xid) {
  const auto found = byXid_.find(xid);
  if (found == byXid_.end()) return false;
  // A child goes with its top-level window: the loss is the top level's.
  auto topOf = [this](WindowId id) {
    while (WindowOf(id).Role == WindowRole::Child) id = WindowOf(id).Parent;
    return id;
  };
  const WindowId top = topOf(found->second);
  health_.WindowLost = true;
  // Reported once: its children's DestroyNotify, and the errors of
  // requests still in flight, come after.
  if (!WindowOf(top).Lost) unreportedLosses_.push_back(top);
  windows_.ForEach([&](WindowId id, WindowRecord& window) {
    if (topOf(id) == top) window.Lost = true;
  });
  return true;
}

bool Backend::TakeLossEvent(Event& out) {
  if (unreportedLosses_.empty()) return false;
  out = WindowLostEvent{unreportedLosses_.front()};
  unreportedLosses_.erase(unreportedLosses_.begin());
  return true;
}

namespace {

// Copies the queue's DestroyNotify events, taking none off it: no Xlib call
// may be made in here.
Bool CopyDestroyed(Display*, XEvent* event, XPointer arg) {
  if (event->type == DestroyNotify) {
    reinterpret_cast<std::vector<::Window>*>(arg)->push_back(event->xdestroywindow.window);
  }
  return False;
}

}  // namespace

void Backend::NoteQueuedLoss() {
  std::vector<::Window> destroyed;
  XEvent unused;
  XCheckIfEvent(X(), &unused, CopyDestroyed, reinterpret_cast<XPointer>(&destroyed));
  for (::Window xid : destroyed) ClaimLostWindow(xid);
}

bool Backend::IsLossEvent(const XEvent& event) const {
  return event.type == DestroyNotify && byXid_.count(event.xdestroywindow.window) != 0;
}

bool Backend::WaitForEventsOrLoss(::Window xid, const std::function<bool(const XEvent&)>& wanted,
                                  const std::function<bool(const XEvent&)>& done, int timeoutMs) {
  auto destroyed = [xid](const XEvent& event) {
    return event.type == DestroyNotify && event.xdestroywindow.window == xid;
  };
  bool lost = false;
  const bool finished =
      WaitForEvents([&](const XEvent& event) { return wanted(event) || destroyed(event); },
                    [&](const XEvent& event) {
                      if (!destroyed(event)) return done(event);
                      lost = ClaimLostWindow(xid);
                      return true;
                    },
                    timeoutMs);
  return finished && !lost;
}

void Backend::ForgetLostWindow(WindowId id) {
  // The server freed the window and what hung on it (Xft's pictures among
  // them); freeing them again would only earn errors.
  ErrorTrap trap(X());
  ForgetWindowTree(id);
  trap.Finish();
}

// Reads counters and the event queue only, no request, so a harness may
// read it next to a timed interval.
Health Backend::GetHealth() {
  NoteQueuedManagerChanges();
  NoteQueuedExposures();
  Health health = health_;
  health.ProtocolErrors = display_.Connection().ProtocolErrors();
  return health;
}

}  // namespace sys::x11
