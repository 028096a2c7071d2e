// The event queue: X events translated into the system layer's events.
// Everything the class library has no use for (map, reparent, the root's
// properties) only updates our records and is dropped.
#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

std::uint8_t ModifiersOf(unsigned state) {
  std::uint8_t modifiers = 0;
  if ((state & ShiftMask) != 0) modifiers |= ModShift;
  if ((state & ControlMask) != 0) modifiers |= ModControl;
  if ((state & Mod1Mask) != 0) modifiers |= ModAlt;
  return modifiers;
}

Key KeyOf(const XKeyEvent& event) {
  // XLookupString applies Shift, which turns Tab into ISO_Left_Tab.
  XKeyEvent copy = event;
  KeySym keysym = NoSymbol;
  char text[8];
  XLookupString(&copy, text, sizeof text, &keysym, nullptr);
  switch (keysym) {
    case XK_space:
      return Key::Space;
    case XK_Return:
    case XK_KP_Enter:
      return Key::Return;
    case XK_Escape:
      return Key::Escape;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return Key::Tab;
    case XK_F4:
      return Key::F4;
    default:
      return Key::Other;
  }
}

// The server time an event carries; CurrentTime (0) for one that has none.
Time TimeOf(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      return event.xkey.time;
    case ButtonPress:
    case ButtonRelease:
      return event.xbutton.time;
    case MotionNotify:
      return event.xmotion.time;
    case EnterNotify:
    case LeaveNotify:
      return event.xcrossing.time;
    case PropertyNotify:
      return event.xproperty.time;
    default:
      return CurrentTime;
  }
}

bool IsTopLevel(const WindowRecord& window) {
  return window.Role == WindowRole::Main || window.Role == WindowRole::Dialog;
}

}  // namespace

bool Backend::PeekEvent(Event& out) {
  // Reading events again ends a run: moves wait for the manager again.
  ResumeAwaitingMoves();
  NoteQueuedLoss();
  // A loss comes first, before the events queued ahead of its news.
  if (TakeLossEvent(out)) return true;
  // QueuedAfterFlush sends our requests and reads what has arrived, without
  // blocking.
  while (XEventsQueued(X(), QueuedAfterFlush) > 0) {
    XEvent event;
    XNextEvent(X(), &event);
    if (Translate(event, out) || TakeLossEvent(out)) return true;
  }
  // Errors read with the last events may have told of a loss.
  return TakeLossEvent(out);
}

void Backend::WaitEvent() {
  ResumeAwaitingMoves();
  XFlush(X());
  // The socket may carry replies or errors only; sleep until an event is
  // queued, or a loss an error told of waits to be reported. No timeout:
  // nothing here needs waking but the server.
  while (unreportedLosses_.empty() && XEventsQueued(X(), QueuedAfterReading) == 0) {
    pollfd connection{ConnectionNumber(X()), POLLIN, 0};
    if (poll(&connection, 1, -1) < 0 && errno != EINTR) return;
  }
}

void Backend::NoteEventTime(const XEvent& event) {
  if (const Time time = TimeOf(event); time != CurrentTime) lastEventTime_ = time;
}

bool Backend::Translate(const XEvent& event, Event& out) {
  NoteEventTime(event);
  const auto found = byXid_.find(event.xany.window);
  if (found == byXid_.end()) {
    // Not ours, or a window we destroyed. The root tells us when a window
    // manager comes or goes.
    if (IsManagerChange(event)) {
      NoteManagerChange(event);
      display_.ForgetWindowManager();
    }
    return false;
  }
  const WindowId id = found->second;
  WindowRecord& window = WindowOf(id);
  switch (event.type) {
    case Expose: {
      NoteExposure(event);
      const XExposeEvent& expose = event.xexpose;
      out =
          ExposeEvent{id, {expose.x, expose.y, expose.x + expose.width, expose.y + expose.height}};
      return true;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& button = event.xbutton;
      // Buttons 4 and 5 are the wheel's steps, which the program ignores.
      if (button.button < Button1 || button.button > Button3) return false;
      out = PointerEvent{id,
                         event.type == ButtonPress ? PointerAction::Press : PointerAction::Release,
                         {button.x, button.y},
                         static_cast<int>(button.button),
                         ModifiersOf(button.state)};
      return true;
    }
    case MotionNotify: {
      const XMotionEvent& motion = event.xmotion;
      out = PointerEvent{
          id, PointerAction::Motion, {motion.x, motion.y}, 1, ModifiersOf(motion.state)};
      return true;
    }
    case LeaveNotify: {
      const XCrossingEvent& crossing = event.xcrossing;
      out = PointerEvent{
          id, PointerAction::Leave, {crossing.x, crossing.y}, 1, ModifiersOf(crossing.state)};
      return true;
    }
    case KeyPress:
    case KeyRelease: {
      if (!IsTopLevel(window) || IsRepeat(event.xkey)) return false;
      out = KeyEvent{id, event.type == KeyPress, KeyOf(event.xkey), ModifiersOf(event.xkey.state)};
      return true;
    }
    case FocusIn:
    case FocusOut: {
      const XFocusChangeEvent& focus = event.xfocus;
      // While another client (or a grab) has the focus, key releases go
      // there.
      if (event.type == FocusOut && focus.detail != NotifyInferior) heldKeys_.Clear();
      // Focus moving inside the window, following the pointer, or lent to
      // a grab (a manager's key binding) is no change for the program.
      if (!IsTopLevel(window) || focus.detail == NotifyInferior || focus.detail == NotifyPointer ||
          focus.mode == NotifyGrab || focus.mode == NotifyUngrab) {
        return false;
      }
      out = FocusEvent{id, event.type == FocusIn};
      return true;
    }
    case ConfigureNotify: {
      if (!IsTopLevel(window) || event.xconfigure.window != window.Xid) return false;
      window.Outer = OuterFromConfigure(window, event.xconfigure);
      window.Client = {event.xconfigure.width, event.xconfigure.height};
      out = ConfigureEvent{id, window.Outer, window.Client};
      return true;
    }
    case ClientMessage: {
      const XClientMessageEvent& message = event.xclient;
      if (message.message_type != A().WmProtocols || message.format != 32) return false;
      if (static_cast<::Atom>(message.data.l[0]) != A().WmDeleteWindow) return false;
      out = CloseEvent{id};
      return true;
    }
    case PropertyNotify:
      return TranslateProperty(id, window, event.xproperty, out);
    case ReparentNotify:
      // A manager taking the shown window into its frame, or giving it back.
      NoteManagerChange(event);
      NoteStructure(window, event);
      return false;
    case MapNotify:
    case UnmapNotify:
    case VisibilityNotify:
      NoteMapping(window, event);
      return false;
    case DestroyNotify:
      // Ours are forgotten before they are destroyed: another client did it,
      // to this window (every window of ours selects StructureNotifyMask,
      // the leader and the children too) or to its top level.
      if (event.xdestroywindow.window == window.Xid) ClaimLostWindow(window.Xid);
      return false;
    default:
      return false;
  }
}

bool Backend::TranslateProperty(WindowId id, WindowRecord& window, const XPropertyEvent& property,
                                Event& out) {
  if (property.atom == A().NetFrameExtents) {
    ReadFrameExtents(window);
    return false;
  }
  if (property.atom != A().WmState) return false;
  // The manager's record of the window's state (ICCCM 4.1.3.1); withdrawn
  // (deleted) is no news to us: Hide did it.
  if (property.state == PropertyDelete) return false;
  const std::vector<long> state = display_.GetProperty32(window.Xid, A().WmState, A().WmState);
  if (state.empty() || (state[0] != NormalState && state[0] != IconicState)) return false;
  const bool iconic = state[0] == IconicState;
  if (iconic == window.Iconic) return false;
  window.Iconic = iconic;
  out = ShowStateEvent{id, iconic};
  return true;
}

void Backend::NoteStructure(WindowRecord& window, const XEvent& event) {
  // Coordinates of later real ConfigureNotify events are relative to this.
  if (event.type == ReparentNotify && event.xreparent.window == window.Xid) {
    window.XParent = event.xreparent.parent;
  }
}

}  // namespace sys::x11
