// How a window manager answered a move, and where the window really is.
//
// A manager answers a client's ConfigureRequest with a ConfigureNotify: a
// synthetic one that gives the client's root position (ICCCM 4.1.5), or the
// server's own when it moved the client itself. One that refuses should
// answer with the old geometry; some answer nothing at all (weston's
// Xwayland manager), and openbox answers a fullscreen window's moves with
// where it stays. Some answer one request more than once (KWin sends two
// identical answers, fvwm often does), and the repeat may arrive after our
// next move has reached the server: it then looks like the old geometry
// given back to the new move. So a move is judged by what the manager did:
//   - an answer at the target confirms the move;
//   - an answer that cannot be about this move says nothing: one the server
//     sent before it had our request, the server's own notice elsewhere (a
//     manager re-framing the window), or the position the window had before
//     this move (a repeat of the last answer, or a refusal: only the bound
//     and the read-back tell those apart);
//   - a manager's answer elsewhere, after the server had our request, ends
//     the wait at once (refused, or put somewhere else);
//   - no answer that decides within the bound ends it after the bound.
// A move not confirmed is read back from the server (its position, and a
// frame's extents: a round trip each), which is the last word: the move is
// counted in Health::MovesNotCarriedOut unless the window is where it was
// asked to be. After one, the window's next moves do not wait at all: they
// take an answer only if it is already in, and are read back. That lasts
// until the class library reads the event queue again (it does not during a
// run, so this is the end of the run) or until a move is found carried out;
// so a refusing manager costs one bound per run, not one per move. A
// confirmed move costs what it did before: no request beyond the move itself.
#include <atomic>

#include "system/x11/Backend.h"
#include "system/x11/X11System.h"

namespace sys::x11 {

namespace {

// How long a manager may take to move a window: openbox needs 0.5 to 1.5 ms,
// metacity a few on a loaded machine, but kwin_x11 takes up to 400 ms over
// the first move after it has mapped a window (on Xvfb, under load). A
// manager that refuses costs this once per run.
constexpr int kMoveTimeoutMs = 1000;

std::atomic<int> g_moveWaitsRunOut{0};

}  // namespace

int X11MoveWaitsRunOut() { return g_moveWaitsRunOut.load(std::memory_order_relaxed); }

void Backend::ConfirmMove(WindowRecord& window, Point from, Point target, unsigned long request) {
  const int timeoutMs = window.AwaitMoves ? kMoveTimeoutMs : 0;
  const MoveAnswer answer = AwaitMoveAnswer(window, from, target, request, timeoutMs);
  if (answer == MoveAnswer::Confirmed) {
    window.AwaitMoves = true;
    return;
  }
  if (answer == MoveAnswer::Unanswered && timeoutMs > 0) {
    g_moveWaitsRunOut.fetch_add(1, std::memory_order_relaxed);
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

Backend::MoveAnswer Backend::AwaitMoveAnswer(WindowRecord& window, Point from, Point target,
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
        // about it; the server's own notices elsewhere are not answers (a
        // manager re-framing the window); the old position again may be a
        // repeat of the answer to the last move.
        if (!configure.send_event || configure.serial < request || window.Outer == from) {
          return false;
        }
        answer = MoveAnswer::Refused;
        return true;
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
  return ReadOuterCorner(window);
}

void Backend::ResumeAwaitingMoves() {
  if (!movesUnanswered_) return;
  windows_.ForEach([](WindowId, WindowRecord& window) { window.AwaitMoves = true; });
  movesUnanswered_ = false;
}

}  // namespace sys::x11
