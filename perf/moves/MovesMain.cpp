// kolmira-moves: what the window tour costs under whatever manages the
// display ($DISPLAY). Shows a 600x400 window at (0, 0) through the X11
// backend, optionally has the manager make it fullscreen or shade it, then
// times each SetWindowPos of the tour and prints, per run: the median,
// smallest and largest move, the whole tour, the moves the backend counted
// as not carried out, and where the frame's outer corner is before and
// after (read from this tool's own connection, XQueryTree + XGetGeometry).
//
// Usage: kolmira-moves [--runs N] [--fullscreen | --shade]
// clang-format off
#include "system/x11/X11System.h"  // first: Xlib's None would break its enumerators
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

std::vector<sys::Point> Tour() {
  std::vector<sys::Point> tour;
  for (int left = 1; left <= 40; ++left) tour.push_back({left, 0});
  for (int top = 1; top <= 30; ++top) tour.push_back({40, top});
  for (int left = 39; left >= 1; --left) tour.push_back({left, 30});
  for (int top = 29; top >= 1; --top) tour.push_back({1, top});
  tour.push_back({1, 0});
  tour.push_back({0, 0});
  return tour;
}

// The client window with this title, searched two levels down from the
// root (a frame's child under a reparenting manager).
Window FindByTitle(Display* dpy, Window under, const std::string& title, int depth) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(dpy, under, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) != 0 && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (found == 0 && depth > 0) found = FindByTitle(dpy, children[i], title, depth - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The top-level ancestor's outer corner: its position less nothing (the
// border is outside the origin X reports, so x, y is the outer corner).
sys::Point FrameCorner(Display* dpy, Window client) {
  Window frame = client;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, frame, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == root) break;
    frame = parent;
  }
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  XGetGeometry(dpy, frame, &root, &x, &y, &w, &h, &border, &depth);
  return {x, y};
}

void AskState(Display* dpy, Window client, const char* state) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = client;
  event.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy, state, False));
  event.xclient.data.l[3] = 1;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(dpy, False);
}

bool HasState(Display* dpy, Window client, const char* state) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy, client, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False,
                         XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const Atom wanted = XInternAtom(dpy, state, False);
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    found = std::find(atoms, atoms + count, wanted) != atoms + count;
  }
  if (data != nullptr) XFree(data);
  return found;
}

void PrintPoint(const char* what, sys::Point p) { std::printf("%s (%d, %d)", what, p.X, p.Y); }

sys::Point ClientCorner(Display* dpy, Window client) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, client, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  return {x, y};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  const char* state = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--fullscreen") == 0) {
      state = "_NET_WM_STATE_FULLSCREEN";
    } else if (std::strcmp(argv[i], "--shade") == 0) {
      state = "_NET_WM_STATE_SHADED";
    } else {
      std::fprintf(stderr, "usage: kolmira-moves [--runs N] [--fullscreen | --shade]\n");
      return 2;
    }
  }
  auto system = sys::x11::OpenX11System(
      nullptr, {.ExitStatus = 1, .Message = "kolmira-moves: lost the connection to the X server"},
      [](const sys::x11::ProtocolError& error) {
        std::fprintf(stderr, "kolmira-moves: %s\n", error.Describe().c_str());
      });
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return 1;

  const std::string title = "kolmira-moves-" + std::to_string(getpid());
  const sys::WindowId app = system->CreateAppWindow(title + " (application)");
  sys::TopWindowParams params;
  params.Owner = app;
  params.Caption = title;
  params.ClientSize = {600, 400};
  const sys::WindowId window = system->CreateTopWindow(params);
  system->ShowWindow(window, sys::ShowCmd::Normal);
  system->SetForegroundWindow(window);
  Window client = 0;
  for (int i = 0; i < 200 && client == 0; ++i) {
    client = FindByTitle(dpy, DefaultRootWindow(dpy), title, 2);
    if (client == 0) usleep(10000);
  }
  if (client == 0) {
    std::fprintf(stderr, "kolmira-moves: the window never showed\n");
    return 1;
  }
  if (state != nullptr) {
    AskState(dpy, client, state);
    for (int i = 0; i < 200 && !HasState(dpy, client, state); ++i) usleep(10000);
    std::printf("%s: %s\n", state, HasState(dpy, client, state) ? "set" : "NOT set");
    sys::Event event;
    while (system->PeekEvent(event)) {
    }
  }
  // Let the manager settle (focus, frame) before the first run.
  usleep(200000);
  sys::Event event;
  while (system->PeekEvent(event)) {
  }
  PrintPoint("start: frame at", FrameCorner(dpy, client));
  PrintPoint(", client at", ClientCorner(dpy, client));
  std::printf(", fully visible %s\n", system->IsFullyVisible(window) ? "yes" : "no");

  const std::vector<sys::Point> tour = Tour();
  for (int run = 1; run <= runs; ++run) {
    const sys::Health before = system->GetHealth();
    system->GetTickCount();  // the start tick: flushes and syncs, as a run does
    std::vector<std::int64_t> moves;
    const std::int64_t start = NowUs();
    for (const sys::Point& at : tour) {
      const std::int64_t t0 = NowUs();
      system->SetWindowPos(window, at);
      moves.push_back(NowUs() - t0);
    }
    system->GetTickCount();
    const std::int64_t total = NowUs() - start;
    const sys::Health after = system->GetHealth();
    std::vector<std::int64_t> sorted = moves;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "run %d: move median %lld us, min %lld, max %lld; tour %.3f ms; "
        "not carried out %u; ",
        run, static_cast<long long>(sorted[sorted.size() / 2]),
        static_cast<long long>(sorted.front()), static_cast<long long>(sorted.back()),
        total / 1000.0, after.MovesNotCarriedOut - before.MovesNotCarriedOut);
    PrintPoint("frame at", FrameCorner(dpy, client));
    PrintPoint(", client at", ClientCorner(dpy, client));
    std::printf("\n");
    while (system->PeekEvent(event)) {
    }
  }
  XCloseDisplay(dpy);
  return 0;
}
