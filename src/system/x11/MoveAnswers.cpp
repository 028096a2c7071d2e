// How a window manager answered a move, and where the window really is.
//
// A manager answers a client's ConfigureRequest with a ConfigureNotify: a
// synthetic one that gives the client's root position (ICCCM 4.1.5), or the
// server's own when it moved the client itself. One that refuses should
// answer with the old geometry; some answer nothing at all (weston's
// Xwayland manager), and openbox answers a fullscreen window's moves with
// where it stays. So:
//   - an answer at the target confirms the move;
//   - a manager's answer elsewhere ends the wait at once (refused, or put
//     somewhere else);
//   - no answer within the bound ends it after the bound.
// A move not confirmed is read back from the server (its position, and a
// frame's extents: a round trip each) and counted in
// Health::MovesNotCarriedOut unless it is where it was asked to be. After
// one, the window's next moves do not wait at all: they take an
// answer only if it is already in, and are read back. That lasts until the
// class library reads the event queue again (it does not during a run, so
// this is the end of the run) or until a move is found carried out; so a
// refusing manager costs one bound per run, not one per move. A confirmed
// move costs what it did before: no request beyond the move itself.
#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// How long a manager may take to move a window; openbox needs 0.5 to 1.5 ms,
// metacity a few on a loaded machine.
constexpr int kMoveTimeoutMs = 250;

}  // namespace

void Backend::ConfirmMove(WindowRecord& window, Point target, unsigned long request) {
  const int timeoutMs = window.AwaitMoves ? kMoveTimeoutMs : 0;
  if (AwaitMoveAnswer(window, target, request, timeoutMs) == MoveAnswer::Confirmed) {
    window.AwaitMoves = true;
    return;
  }
  if (window.Lost || !ReadBackOuter(window)) return;
  if (window.Outer == target) {
    // The manager moved it without (or before) answering.
    window.AwaitMoves = true;
    return;
  }
  ++health_.MovesNotCarriedOut;
  window.AwaitMoves = false;
  movesUnanswered_ = true;
}

Backend::MoveAnswer Backend::AwaitMoveAnswer(WindowRecord& window, Point target,
                                             unsigned long request, int timeoutMs) {
  MoveAnswer answer = MoveAnswer::Unanswered;
  AwaitConfigure(
      window,
      [&](const XConfigureEvent& configure) {
        window.Client = {configure.width, configure.height};
        if (window.Outer == target) {
          answer = MoveAnswer::Confirmed;
          return true;
        }
        // An answer the server sent before it had our request cannot be
        // about it; the server's own notices elsewhere are not answers
        // (a manager re-framing the window).
        if (configure.send_event && configure.serial >= request) {
          answer = MoveAnswer::Refused;
          return true;
        }
        return false;
      },
      timeoutMs);
  return answer;
}

// The frame is read back too: a manager may announce other extents after
// the ones the window was shown with (openbox sometimes answers
// _NET_REQUEST_FRAME_EXTENTS with zeros, its real extents following once
// the backend has stopped reading events), and every answer would then
// look like a move elsewhere.
bool Backend::ReadBackOuter(WindowRecord& window) {
  if (window.XParent != display_.Root()) ReadFrameExtents(window);
  int x = 0;
  int y = 0;
  ::Window child = 0;
  if (XTranslateCoordinates(X(), window.Xid, display_.Root(), 0, 0, &x, &y, &child) == 0) {
    return false;
  }
  const bool framed = window.XParent != display_.Root();
  window.Outer = {x - (framed ? window.Frame.Left : 0), y - (framed ? window.Frame.Top : 0)};
  return true;
}

void Backend::ResumeAwaitingMoves() {
  if (!movesUnanswered_) return;
  windows_.ForEach([](WindowId, WindowRecord& window) { window.AwaitMoves = true; });
  movesUnanswered_ = false;
}

}  // namespace sys::x11
