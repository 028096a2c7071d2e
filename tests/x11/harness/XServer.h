// A private X server for one test fixture: Xvfb on a display number of its
// own choosing, with no window manager, one of those a user may have or one
// of our own, or the X server of a Wayland compositor (weston's Xwayland).
#pragma once

#include <sys/types.h>

#include <string>

namespace testx {

// What manages the screen.
enum class Desktop {
  NoManager,  // Xvfb alone (not None: Xlib defines that)
  Openbox,    // EWMH, reparenting, _NET_FRAME_EXTENTS
  Metacity,   // EWMH, a frame with invisible borders around the visible one
  Twm,        // reparenting, no EWMH at all
  Weston,     // weston's headless backend and its Xwayland: moves are ignored
  Kwin,       // KDE's kwin_x11: answers each move twice
  Mutter,     // GNOME's mutter as an X11 manager
  // Our own managers (tests/x11/wm), no frames: one answers each move twice,
  // the second answer after the client's next request; one answers late;
  // one stalls over one move for longer than a manager that refuses is given.
  AnswersTwice,
  AnswersLate,
  Stalls,
};
std::string DesktopName(Desktop desktop);

// What the manager does to windows as it first maps them, where it takes
// such rules (openbox's per-application settings); empty: nothing.
struct WindowRules {
  // Windows whose WM_CLASS class is this start fullscreen: no client can
  // make another's window fullscreen before its first drawing otherwise.
  std::string fullscreenClass{};
};

class XServer {
 public:
  // Starts the server (1280x1024, `depth` bits (Xvfb takes 8, 15, 16, 24
  // and 32); weston's own size and depth under weston)
  // and returns once it accepts clients and, with a manager, once that
  // manages a window mapped afterwards. `xResources` (e.g. "Xft.dpi:
  // 120\n") goes into RESOURCE_MANAGER on the root window, which is where
  // Xlib clients read their resources from. Throws std::runtime_error with
  // the server's or window manager's log when either fails to start in time,
  // std::invalid_argument for rules the desktop cannot take.
  explicit XServer(Desktop desktop, const std::string& xResources = "",
                   const WindowRules& rules = {}, int depth = 24);
  explicit XServer(bool withWindowManager, const std::string& xResources = "")
      : XServer(withWindowManager ? Desktop::Openbox : Desktop::NoManager, xResources) {}
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // The display name, ":<n>", for XOpenDisplay or $DISPLAY.
  const std::string& Display() const { return display_; }
  Desktop Kind() const { return desktop_; }
  bool HasWindowManager() const { return desktop_ != Desktop::NoManager; }
  // The X server's process (Xvfb's, or weston's Xwayland is not ours to
  // kill: -1 there), for a test that makes the server go away under a
  // client; the destructor reaps it either way.
  pid_t ServerPid() const { return xvfb_; }
  // What the window manager wrote to its standard output and error so far.
  std::string ManagerLog() const;

 private:
  void StartXvfb();
  void StartWeston();
  void LoadResources(const std::string& resources);
  void StartWindowManager();
  std::string OpenboxConfig() const;
  void WaitUntilManaging(const std::string& name, const std::string& log);
  void Stop();

  Desktop desktop_ = Desktop::NoManager;
  WindowRules rules_;
  int depth_ = 24;
  std::string dir_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t windowManager_ = -1;
  std::string managerLog_;  // the manager's output file, empty before it starts
};

}  // namespace testx
