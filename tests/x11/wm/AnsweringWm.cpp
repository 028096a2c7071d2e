// A window manager for the tests, plain Xlib, that carries out every
// request but answers moves the awkward ways real managers do:
//
//   kolmira-test-wm twice   answers each ConfigureRequest twice, and holds
//                           the second answer back until the client's next
//                           ConfigureRequest has reached it; it then sends
//                           that stale repeat first and carries out the new
//                           request a little later, as a manager that has
//                           fallen behind does (KWin sends two answers, and
//                           the second can come after the next request).
//   kolmira-test-wm late    carries out and answers each ConfigureRequest
//                           late, though well within a client's bound.
//   kolmira-test-wm stalls  carries out and answers each ConfigureRequest at
//                           once, but stalls over each window's fifth for
//                           two seconds first, as a manager on a busy
//                           machine does (mutter was seen to).
//
// It does not reparent: a window stays a child of the root, so the client's
// frame is its own window. It announces itself through EWMH
// (_NET_SUPPORTING_WM_CHECK, named "kolmira-test-wm " and its mode),
// keeps WM_STATE (ICCCM 4.1.3.1) and gives the focus on _NET_ACTIVE_WINDOW.
// It ends on SIGTERM or when the server goes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

enum class Mode { Twice, Late, Stalls };

// How long the manager is behind: after the stale repeat (twice), or before
// each answer (late). A client's bound for an answer is 250 ms.
constexpr long kBehindMs = 10;
constexpr long kLateMs = 10;
// stalls: which of a window's ConfigureRequests, and for how long.
constexpr int kStalledRequest = 5;
constexpr long kStallMs = 2000;

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::Twice:
      return "twice";
    case Mode::Late:
      return "late";
    case Mode::Stalls:
      return "stalls";
  }
  return "";
}

bool managerRefused = false;

int IgnoreErrors(Display*, XErrorEvent* error) {
  // A window destroyed before we got to it; a second manager's
  // SubstructureRedirect is a BadAccess at start-up.
  if (error->request_code == X_ChangeWindowAttributes && error->error_code == BadAccess) {
    managerRefused = true;
  }
  return 0;
}

void SleepMs(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

class Manager {
 public:
  Manager(Display* dpy, Mode mode) : dpy_(dpy), mode_(mode), root_(DefaultRootWindow(dpy)) {}

  bool Start();
  void Run();

 private:
  Atom Intern(const char* name) { return XInternAtom(dpy_, name, False); }
  void SetWmState(Window window, long state);
  void Map(const XMapRequestEvent& request);
  void Configure(const XConfigureRequestEvent& request);
  void Answer(Window window);
  void Activate(const XClientMessageEvent& message);

  Display* dpy_;
  Mode mode_;
  Window root_;
  // twice: the second answer to each window's last request, not sent yet.
  std::map<Window, XEvent> held_;
  // stalls: how many ConfigureRequests each window has made.
  std::map<Window, int> requests_;
};

bool Manager::Start() {
  XSelectInput(dpy_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(dpy_, False);
  if (managerRefused) {
    std::fprintf(stderr, "kolmira-test-wm: another window manager runs\n");
    return false;
  }
  const Window check = XCreateSimpleWindow(dpy_, root_, -1, -1, 1, 1, 0, 0, 0);
  const std::string name = std::string("kolmira-test-wm ") + ModeName(mode_);
  XChangeProperty(dpy_, check, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(name.data()),
                  static_cast<int>(name.size()));
  const Atom supported[] = {Intern("_NET_SUPPORTING_WM_CHECK"), Intern("_NET_WM_NAME"),
                            Intern("_NET_ACTIVE_WINDOW")};
  XChangeProperty(dpy_, root_, Intern("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(supported), 3);
  for (Window on : {check, root_}) {
    XChangeProperty(dpy_, on, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
  }
  XSync(dpy_, False);
  return true;
}

void Manager::Run() {
  for (;;) {
    XEvent event;
    XNextEvent(dpy_, &event);
    switch (event.type) {
      case MapRequest:
        Map(event.xmaprequest);
        break;
      case ConfigureRequest:
        Configure(event.xconfigurerequest);
        break;
      case UnmapNotify:
        // Unmapped by its client: withdrawn (nothing here iconifies).
        if (event.xunmap.event == root_) SetWmState(event.xunmap.window, WithdrawnState);
        break;
      case DestroyNotify:
        held_.erase(event.xdestroywindow.window);
        requests_.erase(event.xdestroywindow.window);
        break;
      case ClientMessage:
        Activate(event.xclient);
        break;
      default:
        break;
    }
  }
}

void Manager::SetWmState(Window window, long state) {
  const Atom wmState = Intern("WM_STATE");
  if (state == WithdrawnState) {
    XDeleteProperty(dpy_, window, wmState);
  } else {
    const long value[2] = {state, None};
    XChangeProperty(dpy_, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 2);
  }
  XFlush(dpy_);
}

void Manager::Map(const XMapRequestEvent& request) {
  XSelectInput(dpy_, request.window, StructureNotifyMask);
  SetWmState(request.window, NormalState);
  XMapWindow(dpy_, request.window);
  XFlush(dpy_);
}

void Manager::Configure(const XConfigureRequestEvent& request) {
  if (mode_ == Mode::Twice) {
    if (const auto stale = held_.find(request.window); stale != held_.end()) {
      XSendEvent(dpy_, request.window, False, StructureNotifyMask, &stale->second);
      held_.erase(stale);
      XSync(dpy_, False);
      SleepMs(kBehindMs);
    }
  } else if (mode_ == Mode::Late) {
    SleepMs(kLateMs);
  } else if (++requests_[request.window] == kStalledRequest) {
    SleepMs(kStallMs);
  }
  XWindowChanges changes{};
  changes.x = request.x;
  changes.y = request.y;
  changes.width = request.width;
  changes.height = request.height;
  changes.border_width = request.border_width;
  changes.sibling = request.above;
  changes.stack_mode = request.detail;
  XConfigureWindow(dpy_, request.window, static_cast<unsigned>(request.value_mask), &changes);
  Answer(request.window);
}

// ICCCM 4.1.5: a synthetic ConfigureNotify with the root position.
void Manager::Answer(Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(dpy_, window, &attributes) == 0) return;
  XEvent answer{};
  XConfigureEvent& configure = answer.xconfigure;
  configure.type = ConfigureNotify;
  configure.event = window;
  configure.window = window;
  configure.x = attributes.x;
  configure.y = attributes.y;
  configure.width = attributes.width;
  configure.height = attributes.height;
  configure.border_width = attributes.border_width;
  configure.above = None;
  configure.override_redirect = False;
  XSendEvent(dpy_, window, False, StructureNotifyMask, &answer);
  if (mode_ == Mode::Twice) held_[window] = answer;
  XFlush(dpy_);
}

void Manager::Activate(const XClientMessageEvent& message) {
  if (message.message_type != Intern("_NET_ACTIVE_WINDOW")) return;
  XSetInputFocus(dpy_, message.window, RevertToPointerRoot, static_cast<Time>(message.data.l[1]));
  XChangeProperty(dpy_, root_, Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&message.window), 1);
  XFlush(dpy_);
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::Twice;
  bool known = false;
  for (Mode each : {Mode::Twice, Mode::Late, Mode::Stalls}) {
    if (argc == 2 && std::strcmp(argv[1], ModeName(each)) == 0) {
      mode = each;
      known = true;
    }
  }
  if (!known) {
    std::fprintf(stderr, "usage: kolmira-test-wm twice|late|stalls\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "kolmira-test-wm: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  Manager manager(dpy, mode);
  if (!manager.Start()) return 1;
  manager.Run();
}
