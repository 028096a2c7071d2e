#include "XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "Spawn.h"

namespace testx {
namespace {

using Clock = std::chrono::steady_clock;
// Xvfb starts in well under a second on a quiet machine; on one busy with
// twice as many runnable processes as CPUs (and a build at a higher
// priority) it took more than 10 s. The wait ends as soon as it listens.
constexpr auto kStartTimeout = std::chrono::seconds(30);
// kwin_x11 and mutter take seconds to start, more on a loaded machine.
constexpr auto kDesktopStartTimeout = std::chrono::seconds(40);
constexpr auto kStopGrace = std::chrono::seconds(3);

// The window a compliant window manager names in _NET_SUPPORTING_WM_CHECK on
// the root must carry the same property pointing at itself; a stale value
// left by a dead manager does not.
bool WindowManagerRunning(::Display* dpy) {
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  auto read = [&](Window w) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window result = 0;
    if (XGetWindowProperty(dpy, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
      result = *reinterpret_cast<Window*>(data);
    }
    if (data != nullptr) XFree(data);
    return result;
  };
  const Window child = read(DefaultRootWindow(dpy));
  if (child == 0) return false;
  // The child may be gone already; a BadWindow here just means "not yet".
  auto* previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const bool ok = read(child) == child;
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return ok;
}

// WM_STATE's state field (ICCCM 4.1.3.1), or WithdrawnState when the
// manager has removed the property.
long WmStateOf(::Display* dpy, Window window) {
  const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long state = WithdrawnState;
  if (XGetWindowProperty(dpy, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                         &data) == Success &&
      type == wmState && format == 32 && count >= 1) {
    state = reinterpret_cast<long*>(data)[0];
  }
  if (data != nullptr) XFree(data);
  return state;
}

// Polls `done` every 2 ms for at most `bound`.
template <typename Done>
bool PollFor(std::chrono::milliseconds bound, Done done) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A window that tells whether the manager manages windows yet. openbox
// claims the screen (and sets the check property) before it is in its event
// loop, and a window mapped in between is never managed: so the manager
// counts as ready once it has framed the probe, which is mapped again until
// it does. One probe serves the whole wait and is destroyed only once the
// manager is done with it: twm reads a new window's properties in several
// round trips before it places it, and of a window destroyed in between it
// reads no position, so it has the user place it by hand, grabbing the
// server until someone clicks (a busy machine gave it the time to).
class ManagerProbe {
 public:
  explicit ManagerProbe(::Display* dpy) : dpy_(dpy) {
    XSetWindowAttributes attributes{};
    window_ = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                            CopyFromParent, 0, &attributes);
    // Placed by us: twm would otherwise grab the server until someone
    // clicks where the window goes.
    XSizeHints hints{};
    hints.flags = USPosition;
    XSetWMNormalHints(dpy, window_, &hints);
  }
  ~ManagerProbe() {
    if (managed_) Release();
    XDestroyWindow(dpy_, window_);
    XSync(dpy_, False);
  }
  ManagerProbe(const ManagerProbe&) = delete;
  ManagerProbe& operator=(const ManagerProbe&) = delete;

  // Asks for the probe to be mapped (again: a manager that missed the
  // request is asked anew, one that has it handles the repeat as a map of a
  // window it manages) and waits a little for the manager to take it.
  bool IsManaged() {
    XMapWindow(dpy_, window_);
    XSync(dpy_, False);
    managed_ = PollFor(std::chrono::milliseconds(250),
                       [&] { return WmStateOf(dpy_, window_) != WithdrawnState; });
    return managed_;
  }

 private:
  // The manager must have let go of the probe before this connection
  // closes: the server gives the next client the same resource ids, and a
  // manager still unmanaging a destroyed probe then moves (and strips the
  // properties of) that client's window of the same id. Withdrawing waits
  // for that: the manager sets WM_STATE to Withdrawn, or removes it, once it
  // is done (ICCCM 4.1.4).
  void Release() {
    XWithdrawWindow(dpy_, window_, DefaultScreen(dpy_));
    XSync(dpy_, False);
    PollFor(std::chrono::seconds(2), [&] { return WmStateOf(dpy_, window_) == WithdrawnState; });
  }

  ::Display* dpy_;
  Window window_ = 0;
  bool managed_ = false;
};

// kwin_x11 and mutter want a session bus and a home and runtime directory
// of their own (nothing of the user's is read or written), and KWin's Qt
// must take the X display, not a Wayland one.
void UseSessionBus(SpawnOptions& options, const std::string& dir) {
  const std::string home = dir + "/home";
  const std::string runtime = dir + "/runtime";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  options.argv.insert(options.argv.begin(), {"dbus-run-session", "--"});
  // The bus and the manager are the session's children, not ours.
  options.ownProcessGroup = true;
  options.environment.insert(options.environment.end(),
                             {"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                              "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=" + home + "/.config",
                              "XDG_CACHE_HOME=" + home + "/.cache", "QT_QPA_PLATFORM=xcb"});
}

// The mode of our own manager (tests/x11/wm) that a desktop names.
const char* TestWmMode(Desktop desktop) {
  if (desktop == Desktop::AnswersTwice) return "twice";
  return desktop == Desktop::AnswersLate ? "late" : "stalls";
}

}  // namespace

std::string DesktopName(Desktop desktop) {
  switch (desktop) {
    case Desktop::NoManager:
      return "NoWindowManager";
    case Desktop::Openbox:
      return "Openbox";
    case Desktop::Metacity:
      return "Metacity";
    case Desktop::Twm:
      return "Twm";
    case Desktop::Weston:
      return "Weston";
    case Desktop::Kwin:
      return "KWin";
    case Desktop::Mutter:
      return "Mutter";
    case Desktop::AnswersTwice:
      return "AnswersTwice";
    case Desktop::AnswersLate:
      return "AnswersLate";
    case Desktop::Stalls:
      return "Stalls";
  }
  return "?";
}

XServer::XServer(Desktop desktop, const std::string& xResources, const WindowRules& rules,
                 int depth)
    : desktop_(desktop), rules_(rules), depth_(depth) {
  if (!rules.fullscreenClass.empty() && desktop != Desktop::Openbox) {
    throw std::invalid_argument("XServer: only openbox takes window rules, not " +
                                DesktopName(desktop));
  }
  dir_ = MakeTempDir("xserver");
  try {
    if (desktop == Desktop::Weston) {
      StartWeston();
    } else {
      StartXvfb();
    }
    if (!xResources.empty()) LoadResources(xResources);
    if (desktop != Desktop::NoManager && desktop != Desktop::Weston) StartWindowManager();
  } catch (...) {
    Stop();
    throw;
  }
}

XServer::~XServer() { Stop(); }

void XServer::StartXvfb() {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("XServer: pipe failed");
  SpawnOptions options;
  options.argv = {"Xvfb",     "-displayfd", std::to_string(pipeFds[1]),
                  "-noreset", "-nolisten",  "tcp",
                  "-screen",  "0",          "1280x1024x" + std::to_string(depth_)};
  options.stderrPath = dir_ + "/xvfb.log";
  options.inheritFd = pipeFds[1];
  try {
    xvfb_ = Spawn(options);
  } catch (...) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    throw;
  }
  close(pipeFds[1]);
  // Xvfb writes "<n>\n" once it listens; EOF means it gave up.
  std::string number;
  const auto deadline = Clock::now() + kStartTimeout;
  while (number.empty() || number.back() != '\n') {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{pipeFds[0], POLLIN, 0};
    char buffer[16];
    ssize_t got = 0;
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
        (got = read(pipeFds[0], buffer, sizeof buffer)) <= 0) {
      close(pipeFds[0]);
      throw std::runtime_error("Xvfb did not start:\n" + ReadFile(dir_ + "/xvfb.log"));
    }
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  number.pop_back();
  display_ = ":" + number;
}

// -noreset keeps root window properties alive after this connection closes.
void XServer::LoadResources(const std::string& resources) {
  ::Display* dpy = XOpenDisplay(display_.c_str());
  if (dpy == nullptr) throw std::runtime_error("XServer: cannot open " + display_);
  XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(dpy, False);
  XCloseDisplay(dpy);
}

// weston (headless, no screen needed) starts Xwayland and names its
// display in the log; Xwayland itself starts when the first X client
// connects, and weston's X window manager runs in weston itself.
void XServer::StartWeston() {
  SpawnOptions options;
  // Where the Wayland socket goes: private, as Wayland requires (0700).
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  options.argv = {"weston", "--backend=headless-backend.so", "--xwayland", "--socket=kolmira-test",
                  "--log=" + dir_ + "/weston.log"};
  options.environment = {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=", "DISPLAY="};
  options.stderrPath = dir_ + "/weston.err";
  windowManager_ = Spawn(options);
  const std::regex listening("xserver listening on display (:[0-9]+)");
  const auto deadline = Clock::now() + kStartTimeout;
  std::smatch match;
  std::string log;
  while (Clock::now() < deadline) {
    log = ReadFile(dir_ + "/weston.log");
    if (std::regex_search(log, match, listening)) break;
    if (WaitForExit(windowManager_, std::chrono::milliseconds(0))) {
      windowManager_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (match.empty()) throw std::runtime_error("weston did not start Xwayland:\n" + log);
  display_ = match[1].str();
  WaitUntilManaging("weston", dir_ + "/weston.log");
}

void XServer::StartWindowManager() {
  SpawnOptions options;
  std::string name;
  switch (desktop_) {
    case Desktop::Openbox: {
      name = "openbox";
      options.argv = {"openbox", "--sm-disable"};
      if (const std::string rc = OpenboxConfig(); !rc.empty()) {
        options.argv.insert(options.argv.end(), {"--config-file", rc});
      }
      break;
    }
    case Desktop::Metacity:
      name = "metacity";
      options.argv = {"metacity", "--sm-disable"};
      break;
    case Desktop::Twm:
      // Its default configuration: no ~/.twmrc is read with -f.
      name = "twm";
      options.argv = {"twm", "-f", "/etc/X11/twm/system.twmrc"};
      if (!std::filesystem::exists(options.argv.back())) options.argv.resize(1);
      break;
    case Desktop::Kwin:
      name = "kwin_x11";
      options.argv = {"kwin_x11", "--replace"};
      break;
    case Desktop::Mutter:
      name = "mutter";
      options.argv = {"mutter", "--x11", "--replace"};
      break;
    case Desktop::AnswersTwice:
    case Desktop::AnswersLate:
    case Desktop::Stalls:
      name = "kolmira-test-wm";
      options.argv = {KOLMIRA_TEST_WM_EXE, TestWmMode(desktop_)};
      break;
    case Desktop::NoManager:
    case Desktop::Weston:
      return;
  }
  options.environment = {"DISPLAY=" + display_};
  if (desktop_ == Desktop::Kwin || desktop_ == Desktop::Mutter) {
    UseSessionBus(options, dir_);
  } else {
    options.environment.push_back("HOME=" + dir_);
  }
  options.stdoutPath = dir_ + "/" + name + ".log";
  options.stderrPath = dir_ + "/" + name + ".err";
  managerLog_ = dir_ + "/" + name;
  windowManager_ = Spawn(options);
  WaitUntilManaging(name, options.stderrPath);
}

// The system's default configuration, never a user's own, with the rules
// added to its <applications>; empty: openbox's built-in defaults.
std::string XServer::OpenboxConfig() const {
  const std::string systemRc = "/etc/xdg/openbox/rc.xml";
  if (rules_.fullscreenClass.empty()) return std::filesystem::exists(systemRc) ? systemRc : "";
  std::string rc = ReadFile(systemRc);
  const std::size_t end = rc.rfind("</applications>");
  if (end == std::string::npos) {
    throw std::runtime_error("XServer: no <applications> in " + systemRc);
  }
  rc.insert(end, "<application class=\"" + rules_.fullscreenClass +
                     "\" type=\"normal\"><fullscreen>yes</fullscreen></application>\n");
  const std::string path = dir_ + "/rc.xml";
  if (!(std::ofstream(path) << rc)) throw std::runtime_error("XServer: cannot write " + path);
  return path;
}

void XServer::WaitUntilManaging(const std::string& name, const std::string& log) {
  const bool slow = desktop_ == Desktop::Kwin || desktop_ == Desktop::Mutter;
  const auto deadline = Clock::now() + (slow ? kDesktopStartTimeout : kStartTimeout);
  ::Display* dpy = nullptr;
  // Xwayland may not accept connections yet when its display is named.
  while (dpy == nullptr && Clock::now() < deadline) {
    dpy = XOpenDisplay(display_.c_str());
    if (dpy == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (dpy == nullptr) throw std::runtime_error("XServer: cannot open " + display_);
  // twm announces nothing (no EWMH): that it manages the probe is the sign.
  const bool announces = desktop_ != Desktop::Twm;
  bool ready = false;
  {
    ManagerProbe probe(dpy);
    while (!ready && Clock::now() < deadline) {
      if (WaitForExit(windowManager_, std::chrono::milliseconds(0))) {
        windowManager_ = -1;  // reaped: its pid may be reused
        break;
      }
      ready = (!announces || WindowManagerRunning(dpy)) && probe.IsManaged();
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  XCloseDisplay(dpy);
  if (!ready) throw std::runtime_error(name + " did not start:\n" + ReadFile(log));
}

std::string XServer::ManagerLog() const {
  if (desktop_ == Desktop::Weston) return ReadFile(dir_ + "/weston.log");
  if (managerLog_.empty()) return "";
  return ReadFile(managerLog_ + ".log") + ReadFile(managerLog_ + ".err");
}

void XServer::Stop() {
  if (windowManager_ > 0) {
    if (desktop_ == Desktop::Kwin || desktop_ == Desktop::Mutter) {
      TerminateGroup(windowManager_, kStopGrace);
    } else {
      Terminate(windowManager_, kStopGrace);
    }
  }
  windowManager_ = -1;
  if (xvfb_ > 0) Terminate(xvfb_, kStopGrace);
  xvfb_ = -1;
  if (!dir_.empty()) RemoveTempDir(dir_);
  dir_.clear();
}

}  // namespace testx
