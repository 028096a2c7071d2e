// Showing, focusing and moving top-level windows: the calls that go through
// a window manager when one runs.
//
// A manager answers asynchronously: XSync only says the server forwarded our
// request to it. Where the system layer promises that a call has taken
// effect, we wait for the manager's answer, with a bound, taking only the
// events that answer and leaving every other event queued in order.
#include <algorithm>

#include "system/x11/Backend.h"
#include "system/x11/ServerWait.h"

namespace sys::x11 {

namespace {

// How long a manager may take to map and frame a window.
constexpr int kMapTimeoutMs = 2000;
// How long a manager may take to resize one; openbox needs 0.5 to 1.5 ms.
// A manager that refuses costs this much once per call. (Moves have their
// own rules: MoveAnswers.cpp.)
constexpr int kConfigureTimeoutMs = 250;
// How long the server may take to report a property change of ours: one
// round trip.
constexpr int kTimeTimeoutMs = 2000;

using EventTest = std::function<bool(const XEvent&)>;

Bool PickEvent(Display*, XEvent* event, XPointer test) {
  return (*reinterpret_cast<const EventTest*>(test))(*event) ? True : False;
}

}  // namespace

bool Backend::WaitForEvents(const EventTest& wanted, const EventTest& done, int timeoutMs) {
  const std::int64_t deadline = MonotonicMilliseconds() + timeoutMs;
  auto* test = reinterpret_cast<XPointer>(const_cast<EventTest*>(&wanted));
  InputWait wait(X());
  for (;;) {
    XEvent event;
    // Reads what the socket holds without blocking and searches the queue.
    while (XCheckIfEvent(X(), &event, PickEvent, test)) {
      NoteEventTime(event);
      if (done(event)) return true;
    }
    const std::int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) return false;
    wait.Next(static_cast<int>(left));
  }
}

void Backend::ShowWindow(WindowId id, ShowCmd how) {
  WindowRecord& window = WindowOf(id);
  if (window.Lost) return;
  switch (window.Role) {
    case WindowRole::App:
      // The group leader stays unmapped whatever is asked: X task bars list
      // the group's shown members and take the leader's name and icon.
      return;
    case WindowRole::Child:
      window.Shown = how == ShowCmd::Normal;
      if (window.Shown && !window.EmptyBounds) {
        XMapWindow(X(), window.Xid);
      } else if (!window.Shown) {
        XUnmapWindow(X(), window.Xid);
      }
      return;
    case WindowRole::Main:
    case WindowRole::Dialog:
      ShowTopWindow(window, how);
      return;
  }
}

void Backend::ShowTopWindow(WindowRecord& window, ShowCmd how) {
  switch (how) {
    case ShowCmd::Normal:
      if (window.InitialState != NormalState) {
        window.InitialState = NormalState;
        ApplyWmHints(window);
      }
      MapAndWait(window);
      window.Shown = true;
      break;
    case ShowCmd::Minimize:
      if (!window.Shown) {
        // ICCCM: a window that starts minimized is mapped with IconicState.
        window.InitialState = IconicState;
        ApplyWmHints(window);
        XMapWindow(X(), window.Xid);
        window.Managed = display_.HasWindowManager();
      } else {
        XIconifyWindow(X(), window.Xid, display_.Screen());
      }
      window.Shown = true;
      XFlush(X());
      break;
    case ShowCmd::Hide:
      // Withdrawing (not just unmapping) tells the manager to let go of it.
      XWithdrawWindow(X(), window.Xid, display_.Screen());
      window.Shown = false;
      window.Managed = false;
      XFlush(X());
      break;
  }
}

void Backend::MapAndWait(WindowRecord& window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(X(), window.Xid, &attributes);
  if (attributes.map_state != IsUnmapped) return;  // no MapNotify would come

  // A manager may have started or stopped since we last looked.
  display_.ForgetWindowManager();
  const bool managed = display_.HasWindowManager();
  if (managed) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window.Xid;
    request.xclient.message_type = A().NetRequestFrameExtents;
    request.xclient.format = 32;
    XSendEvent(X(), display_.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
  }
  XMapWindow(X(), window.Xid);
  window.Managed = managed;

  bool mapped = false;
  // A manager that does not list _NET_FRAME_EXTENTS (weston) never sets
  // them: waiting for them would only wait out the bound.
  bool framed = !managed || !ManagerSetsFrameExtents();
  const ::Window xid = window.Xid;
  const ::Atom extents = A().NetFrameExtents;
  const bool done = WaitForEventsOrLoss(
      xid,
      [xid, extents](const XEvent& event) {
        if (event.xany.window != xid) return false;
        return event.type == MapNotify || event.type == ReparentNotify ||
               (event.type == PropertyNotify && event.xproperty.atom == extents);
      },
      [&](const XEvent& event) {
        if (event.type == ReparentNotify) window.XParent = event.xreparent.parent;
        if (event.type == PropertyNotify) framed = framed || ReadFrameExtents(window);
        if (event.type == MapNotify) {
          mapped = true;
          window.Mapped = true;
          // The manager may have set the extents before we asked to map.
          framed = framed || ReadFrameExtents(window);
        }
        return mapped && framed;
      },
      kMapTimeoutMs);
  if (window.Lost) return;
  if (!managed) NoteReparenting(window);
  if (window.Managed && !framed) MeasureFrame(window);
  if (done && window.Managed) ReadOuterCorner(window);
}

bool Backend::IsManaged(const WindowRecord& window) {
  if (!window.Managed) return false;
  // A manager that announces itself, or the frame of one that does not;
  // a manager that quits puts its windows back on the root.
  return window.XParent != display_.Root() || display_.HasWindowManager();
}

void Backend::SetForegroundWindow(WindowId id) {
  WindowRecord& window = TopLevel(id);
  if (window.Lost) return;
  // EWMH and ICCCM 4.1.7 ask for the time of the user action behind the
  // request; a manager may refuse one of time 0 (mutter calls it buggy).
  const Time time = UserActionTime(window);
  if (display_.HasWindowManager()) {
    // EWMH: source 1, a normal application's request.
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window.Xid;
    request.xclient.message_type = A().NetActiveWindow;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;
    request.xclient.data.l[1] = static_cast<long>(time);
    XSendEvent(X(), display_.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
  } else {
    XRaiseWindow(X(), window.Xid);
  }
  SetFocusIfViewable(window.Xid, RevertToParent, time);
}

Time Backend::UserActionTime(WindowRecord& window) {
  if (lastEventTime_ != CurrentTime) return lastEventTime_;
  // Appending nothing to a property of our own changes nothing, but the
  // server still reports the change, with its time.
  const ::Atom probe = A().KolmiraTime;
  XChangeProperty(X(), window.Xid, probe, XA_STRING, 8, PropModeAppend, nullptr, 0);
  const ::Window xid = window.Xid;
  WaitForEventsOrLoss(
      xid,
      [xid, probe](const XEvent& event) {
        return event.type == PropertyNotify && event.xproperty.window == xid &&
               event.xproperty.atom == probe;
      },
      [](const XEvent&) { return true; }, kTimeTimeoutMs);
  return lastEventTime_;
}

void Backend::SetFocusIfViewable(::Window xid, int revertTo, Time time) {
  // XSetInputFocus on a window that is not viewable is a BadMatch.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(X(), xid, &attributes) == 0) return;
  if (attributes.map_state != IsViewable) return;
  // A manager may still unmap it (minimize) before the request arrives.
  ErrorTrap trap(X());
  XSetInputFocus(X(), xid, revertTo, time);
  trap.Finish();
}

void Backend::SetWindowPos(WindowId id, Point outer) {
  WindowRecord& window = TopLevel(id);
  if (window.Lost) return;
  const Point from = window.Outer;
  window.Outer = outer;
  // The position in the hints is read when the window is mapped; updating
  // it on every move of a shown window would only cost a request and make a
  // manager re-read them, 140 times a run.
  if (!window.Shown) ApplyNormalHints(window);
  // NorthWest gravity: a manager puts the frame's corner where the client
  // is asked to go; without one the client is the outer window.
  const unsigned long request = NextRequest(X());
  XMoveWindow(X(), window.Xid, outer.X + window.MoveBias.X, outer.Y + window.MoveBias.Y);
  if (!IsManaged(window)) {
    // A move to the same place makes no event: only a round trip is sure.
    RoundTrip(X());
    return;
  }
  // Confirmed by the manager's answer; refused, ignored or put elsewhere,
  // read back and counted (MoveAnswers.cpp).
  ConfirmMove(window, from, outer, request);
}

void Backend::SetClientSize(WindowId id, Size client) {
  WindowRecord& window = TopLevel(id);
  if (window.Lost) return;
  window.Client = client;
  // The fixed size first, or the manager refuses the new one.
  ApplyNormalHints(window);
  XResizeWindow(X(), window.Xid, static_cast<unsigned>(std::max(1, client.Width)),
                static_cast<unsigned>(std::max(1, client.Height)));
  if (!IsManaged(window)) {
    XSync(X(), False);
    return;
  }
  AwaitConfigure(
      window,
      [&](const XConfigureEvent& configure) {
        return configure.width == client.Width && configure.height == client.Height;
      },
      kConfigureTimeoutMs);
}

// Takes the window's own configure notifications off the queue, keeping its
// outer position current, until `done` accepts one or the bound runs out.
// Every other event stays queued in order.
void Backend::AwaitConfigure(WindowRecord& window,
                             const std::function<bool(const XConfigureEvent&)>& done,
                             int timeoutMs) {
  const ::Window xid = window.Xid;
  WaitForEventsOrLoss(
      xid,
      [xid](const XEvent& event) {
        return event.type == ConfigureNotify && event.xconfigure.window == xid &&
               event.xconfigure.event == xid;
      },
      [&](const XEvent& event) {
        window.Outer = OuterFromConfigure(window, event.xconfigure);
        return done(event.xconfigure);
      },
      timeoutMs);
}

}  // namespace sys::x11
