// A private X server for one test fixture: Xvfb on a display number of its
// own choosing, optionally with openbox managing it.
#pragma once

#include <sys/types.h>

#include <string>

namespace testx {

class XServer {
 public:
  // Starts Xvfb (1280x1024, 24 bits) and returns once it accepts clients.
  // `xResources` (e.g. "Xft.dpi: 120\n") goes into RESOURCE_MANAGER on the
  // root window, which is where Xlib clients read their resources from. With
  // a window manager, returns once openbox has claimed the screen, so a
  // window mapped afterwards is managed. Throws std::runtime_error with the
  // server's or window manager's log when either fails to start in time.
  explicit XServer(bool withWindowManager, const std::string& xResources = "");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // The display name, ":<n>", for XOpenDisplay or $DISPLAY.
  const std::string& Display() const { return display_; }
  bool HasWindowManager() const { return windowManager_ > 0; }
  // The Xvfb process, for a test that makes the server go away under a
  // client; the destructor reaps it either way.
  pid_t ServerPid() const { return xvfb_; }

 private:
  void StartXvfb();
  void LoadResources(const std::string& resources);
  void StartWindowManager();
  void Stop();

  std::string dir_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t windowManager_ = -1;
};

}  // namespace testx
