// A window destroyed by another client, and the health record a measuring
// harness reads.
//
// The loss shows up as a DestroyNotify (every window of ours selects
// StructureNotifyMask: the top levels, their children and the group
// leader) wherever the backend reads events, or as a BadWindow or
// BadDrawable error about one of our live windows, whichever comes first.
// A child's loss is its top level's: the window cannot be used without its
// button. The group leader's is a loss of its own (Health::WindowLost), as
// the group's windows name a leader that is gone.
// The end policy then decides: a status of 0 or more ends the process at
// once (the program has nothing left to show); below 0 the loss is only
// recorded, and the backend names the window in no further request.
#include "system/x11/WindowLoss.h"

#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// Read by the error handler; written only while no request is in flight on
// that connection (opening and closing the backend).
std::map<Display*, std::function<bool(const XErrorEvent&)>>& Watched() {
  static std::map<Display*, std::function<bool(const XErrorEvent&)>> watched;
  return watched;
}

}  // namespace

void WatchWindowLoss(Display* display, std::function<bool(const XErrorEvent&)> claim) {
  Watched()[display] = std::move(claim);
}

void UnwatchWindowLoss(Display* display) { Watched().erase(display); }

bool ClaimWindowLossError(Display* display, const XErrorEvent& error) {
  const auto found = Watched().find(display);
  return found != Watched().end() && found->second(error);
}

// A window another client destroyed takes with it what the server hung on
// it, the RENDER picture Xft draws text through among them: a paint that
// comes before its DestroyNotify is read fails with BadPicture, not
// BadWindow. Our code frees no picture it still draws on, so a BadPicture
// about one of ours is news of its window's loss too.
bool Backend::ClaimLossError(const XErrorEvent& error) {
  if (error.error_code == BadWindow || error.error_code == BadDrawable) {
    return ClaimLostWindow(error.resourceid);
  }
  if (display_.BadPictureCode() == 0 || error.error_code != display_.BadPictureCode()) {
    return false;
  }
  ::Window lost = 0;
  dcs_.ForEach([&](DcId, DcRecord& dc) {
    if (dc.TextPicture != 0 && dc.TextPicture == error.resourceid) lost = dc.Drawable;
  });
  // A paint whose context was released before its errors came back: the
  // window's DestroyNotify is not read yet, so the window still counts as
  // live and ClaimLostWindow takes it.
  for (const auto& [picture, window] : freedPictures_) {
    if (lost == 0 && picture != 0 && picture == error.resourceid) lost = window;
  }
  return lost != 0 && ClaimLostWindow(lost);
}

void Backend::RememberFreedPicture(XID picture, ::Window window) {
  freedPictures_[nextFreedPicture_] = {picture, window};
  nextFreedPicture_ = (nextFreedPicture_ + 1) % freedPictures_.size();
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
  const EndPolicy& policy = display_.Policy();
  if (policy.WindowLostStatus >= 0) {
    WriteErrorLine(policy.WindowLostMessage);
    _exit(policy.WindowLostStatus);
  }
  windows_.ForEach([&](WindowId id, WindowRecord& window) {
    if (topOf(id) == top) window.Lost = true;
  });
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
  Health health = health_;
  health.ProtocolErrors = display_.ProtocolErrors();
  return health;
}

}  // namespace sys::x11
