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
//   - an answer, sent after the server had an earlier move's request, at
//     the target of an earlier move of this run that was counted (below) is
//     that move's late answer: it is no longer counted, and the wait for
//     this move starts again with the long bound;
//   - an answer that cannot be about this move says nothing: one the server
//     sent before it had our request, the server's own notice elsewhere (a
//     manager re-framing the window), the position the window had before
//     this move (a repeat of the last answer, or a refusal: only the bound
//     and the read-back tell those apart), or a counted move's target again
//     (a repeat of its late answer);
//   - a manager's answer elsewhere, after the server had our request, ends
//     the wait at once (refused, or put somewhere else);
//   - no answer that decides within the bound ends it after the bound.
// The bound is long while the manager answers the window's moves (or has
// not yet been asked): silence there means a busy machine, not a refusal.
// Once it has left one of the window's moves unconfirmed (unanswered,
// refused, or carried out without an answer) the bound is short, until it
// answers one that moved the window.
// A move not confirmed is read back from the server (its position, and a
// frame's extents: a round trip each): the move is counted in
// Health::MovesNotCarriedOut unless the window is where it was asked to be;
// where it is at a counted move's target instead, that move is taken back
// (a manager carries one client's moves out in order: it is behind, not
// refusing). After a counted move that is not so, the window's next moves
// do not wait at all: they take an answer only if it is already in, and
// are read back. That lasts until the class library reads the event queue
// again (it does not during a run, so this is the end of the run; the
// counted moves are then final) or until a move is found carried out or a
// late answer comes in; so a refusing manager costs one bound per run, not
// one per move, and the long one only once per window. A confirmed move costs what it did
// before: no request beyond the move itself.
#include <atomic>

#include "system/x11/Backend.h"
#include "system/x11/X11System.h"

namespace sys::x11 {

namespace {

// How long a manager that carries moves out may take to move a window:
// openbox needs 0.5 to 1.5 ms, metacity a few on a loaded machine,
// kwin_x11 up to 400 ms over the first move after it has mapped a window,
// and mutter on a busy machine sometimes more than a second (on Xvfb).
constexpr int kMoveTimeoutMs = 5000;
// How long one that has left a move unconfirmed may take: a manager that
// refuses costs this once per run.
constexpr int kDoubtedMoveTimeoutMs = 1000;

std::atomic<int> g_moveWaitsRunOut{0};

int MoveTimeoutMs(const WindowRecord& window) {
  if (!window.AwaitMoves) return 0;
  return window.MoveLeftUnconfirmed ? kDoubtedMoveTimeoutMs : kMoveTimeoutMs;
}

}  // namespace

int X11MoveWaitsRunOut() { return g_moveWaitsRunOut.load(std::memory_order_relaxed); }

void Backend::ConfirmMove(WindowRecord& window, Point from, Point target, unsigned long request) {
  MoveAnswer answer = MoveAnswer::Late;
  int timeoutMs = 0;
  while (answer == MoveAnswer::Late) {
    timeoutMs = MoveTimeoutMs(window);
    answer = AwaitMoveAnswer(window, from, target, request, timeoutMs);
  }
  if (answer == MoveAnswer::Confirmed) {
    window.AwaitMoves = true;
    // An answer where the window already was shows no move: openbox answers
    // each move of a fullscreen window with the corner it stays at, which
    // a tour's last move asks for.
    if (target != from) window.MoveLeftUnconfirmed = false;
    return;
  }
  if (answer == MoveAnswer::Unanswered && timeoutMs > 0) {
    g_moveWaitsRunOut.fetch_add(1, std::memory_order_relaxed);
  }
  // Even where the window is found at the target: openbox leaves a
  // fullscreen window at the corner that a tour's last move asks for.
  window.MoveLeftUnconfirmed = true;
  if (window.Lost || !ReadBackOuter(window)) return;
  if (window.Outer == target) {
    // The manager moved it without (or before) answering.
    window.AwaitMoves = true;
    return;
  }
  window.AwaitMoves = MatchesDoubtedMove(window, NextRequest(X()), true);
  ++health_.MovesNotCarriedOut;
  window.Doubted.push_back({target, request});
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
        if (MatchesDoubtedMove(window, configure.serial, true)) {
          NoteMoveAnswered(window);
          answer = MoveAnswer::Late;
          return true;
        }
        // An answer the server sent before it had our request cannot be
        // about it; the server's own notices elsewhere are not answers (a
        // manager re-framing the window); the old position again may be a
        // repeat of the answer to the last move, and a counted move's
        // target again a repeat of its late answer.
        if (!configure.send_event || configure.serial < request || window.Outer == from ||
            MatchesDoubtedMove(window, configure.serial, false)) {
          return false;
        }
        answer = MoveAnswer::Refused;
        return true;
      },
      timeoutMs);
  return answer;
}

void Backend::NoteMoveAnswered(WindowRecord& window) {
  window.AwaitMoves = true;
  window.MoveLeftUnconfirmed = false;
}

bool Backend::MatchesDoubtedMove(WindowRecord& window, unsigned long serial, bool takeBack) {
  for (WindowRecord::DoubtedMove& move : window.Doubted) {
    if (move.Target != window.Outer || serial < move.Request) continue;
    if (!takeBack) return true;
    if (!move.Counted) continue;
    move.Counted = false;
    --health_.MovesNotCarriedOut;
    return true;
  }
  return false;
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
  windows_.ForEach([](WindowId, WindowRecord& window) {
    window.AwaitMoves = true;
    window.Doubted.clear();
  });
  movesUnanswered_ = false;
}

}  // namespace sys::x11
