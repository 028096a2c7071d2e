/*
 * Opens the X connection, shows a 600 by 400 window with one child button, and carries out the
 * moves, button changes and waits that the workload times. Open must succeed first, since the
 * other operations use the display and windows unchecked. While opening, it finds out whether a
 * window manager runs; that decides if WaitShown also needs the frame extents, and if MoveTo waits
 * for the manager's confirmation or for a plain round trip. The extents read then serve the later
 * moves.
 */
#include "FloorWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <bit>
#include <cstdlib>

namespace Floor {

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr int kMapTimeoutMs = 2000;
constexpr int kConfigureTimeoutMs = 1000;  // the backend's bound for a move

// The events kolmira's main window and button select.
constexpr long kTopEvents = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | FocusChangeMask | PropertyChangeMask;
constexpr long kChildEvents =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask;

// The frame corner MoveTo asked for and the extents to subtract. It lives on MoveTo's stack and
// reaches ConfirmsMove through the XPointer, so it need only last as long as the wait.
struct MoveTarget {
  Window window;
  int x;
  int y;
  int frameLeft;
  int frameTop;
};

// A manager's synthetic ConfigureNotify gives the client's root position
// (ICCCM 4.1.5); the frame's corner is that less the frame extents.
Bool ConfirmsMove(Display*, XEvent* event, XPointer arg) {
  const auto* target = reinterpret_cast<const MoveTarget*>(arg);
  // send_event keeps out the server's own ConfigureNotify, whose position is relative to the
  // parent, which may be the manager's frame.
  if (event->type != ConfigureNotify || event->xconfigure.window != target->window ||
      event->xconfigure.event != target->window || !event->xconfigure.send_event) {
    return False;
  }
  // With extents of 5 left and 25 top, a move to (10, 0) is confirmed by an event at (15, 25). A
  // confirmation of another position is refused and stays queued.
  return event->xconfigure.x - target->frameLeft == target->x &&
                 event->xconfigure.y - target->frameTop == target->y
             ? True
             : False;
}

// Sleeps until the connection has data or the time is up. The result of poll is not needed: the
// caller checks its events and the deadline again.
void WaitReadable(Display* display, std::int64_t leftMs) {
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  poll(&connection, 1, static_cast<int>(leftMs));
}

}  // namespace

// The monotonic clock does not jump when the wall clock is set. 2 s and 345,678,901 ns give
// 2,345,678 here and 2,345 in NowMs; both cut off the rest.
std::int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

std::int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

FloorWindow::FloorWindow(WaitPolicy wait) : wait_(wait) {}

// The window goes before the connection, and takes its child button with it. This also cleans up
// after an Open that stopped halfway: window_ is still 0 if the visual was refused.
FloorWindow::~FloorWindow() {
  if (display_ == nullptr) return;
  if (window_ != 0) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

// Maps a colour with red in its lowest byte, then green, then blue, to the visual's channel masks.
// Each channel is scaled to its mask's width and rounded: 128 under the mask 0xF800 has shift 11
// and top 31, so (128 * 31 + 127) / 255 = 16, placed as 0x8000. Needs visual_, which Open sets.
unsigned long FloorWindow::Pixel(std::uint32_t colour) const {
  auto channel = [](unsigned value, unsigned long mask) -> unsigned long {
    const int shift = std::countr_zero(mask);
    const unsigned long top = (1ul << std::popcount(mask)) - 1;
    return ((value * top + 127) / 255) << shift;
  };
  return channel(colour & 0xFF, visual_->red_mask) |
         channel((colour >> 8) & 0xFF, visual_->green_mask) |
         channel((colour >> 16) & 0xFF, visual_->blue_mask);
}

bool FloorWindow::Open() {
  const char* name = std::getenv("DISPLAY");
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    error_ = std::string("cannot open display \"") + (name != nullptr ? name : "") + "\"";
    return false;
  }
  root_ = DefaultRootWindow(display_);
  visual_ = DefaultVisual(display_, DefaultScreen(display_));
  // Pixel computes values straight from the channel masks, which only works without a colour map
  // lookup.
  if (visual_->c_class != TrueColor) {
    error_ = "the display has no TrueColor default visual";
    return false;
  }
  frameExtents_ = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
  managed_ = DetectWindowManager();

  XSetWindowAttributes attributes{};
  attributes.background_pixel = Pixel(kBlack);
  attributes.border_pixel = 0;
  // StructureNotify brings the MapNotify and ConfigureNotify that the waits look for,
  // PropertyChange the news of the frame extents.
  attributes.event_mask = kTopEvents;
  const unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask;
  window_ = XCreateWindow(display_, root_, 0, 0, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                          CopyFromParent, mask, &attributes);
  attributes.background_pixel = Pixel(kButtonFace);
  attributes.event_mask = kChildEvents;
  button_ = XCreateWindow(display_, window_, kButtonLeft, kButtonTop, kButtonWidth, kButtonHeight,
                          0, CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
  // The hints go out before the window is mapped, since a manager reads them when it takes the
  // window over.
  SetHints();
  // The button is mapped first but becomes viewable only with its parent, so both appear together.
  XMapWindow(display_, button_);
  XMapWindow(display_, window_);
  if (!WaitShown()) {
    error_ = "the window was not shown within 2 s";
    return false;
  }
  return true;
}

// EWMH: the root names a check window that names itself.
bool FloorWindow::DetectWindowManager() {
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  auto read = [&](Window w) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(display_, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
      // Xlib hands out format 32 data as an array of long, even where long has 64 bits.
      found = static_cast<Window>(*reinterpret_cast<long*>(data));
    }
    if (data != nullptr) XFree(data);
    return found;
  };
  const Window child = read(root_);
  if (child == 0) return false;
  // The root's property can outlast the manager that set it. Reading from a window that is gone
  // raises BadWindow, and Xlib's default handler would end the process.
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const bool present = read(child) == child;
  // Lets any outstanding error arrive while the ignoring handler is still installed.
  XSync(display_, False);
  XSetErrorHandler(previous);
  return present;
}

void FloorWindow::SetHints() {
  XSizeHints size{};
  size.flags = PPosition | USPosition | PMinSize | PMaxSize | PWinGravity;
  // Equal minimum and maximum sizes make the window fixed in size.
  size.min_width = size.max_width = kWidth;
  size.min_height = size.max_height = kHeight;
  // With this gravity a requested position means the frame's outer corner, which is what
  // ConfirmsMove compares with.
  size.win_gravity = NorthWestGravity;
  XSetWMNormalHints(display_, window_, &size);

  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  XSetWMHints(display_, window_, &wm);

  char name[] = "kolmira-floor";
  char className[] = "Kolmira-floor";
  XClassHint classHint{name, className};
  XSetClassHint(display_, window_, &classHint);
  XStoreName(display_, window_, name);

  // A fixed border with a minimize box, as kolmira asks for.
  const Atom motif = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  const long hints[5] = {1L | 2L, (1L << 2) | (1L << 3) | (1L << 5),
                         (1L << 1) | (1L << 3) | (1L << 4) | (1L << 5), 0, 0};
  XChangeProperty(display_, window_, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  // With this protocol set, a close request comes as a ClientMessage, and the manager need not cut
  // the connection.
  Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display_, window_, &deleteWindow, 1);
}

// Returns false and leaves the stored extents as they were unless the property holds exactly four
// values. Their order is left, right, top, bottom, hence index 2 for the top.
bool FloorWindow::ReadFrameExtents() {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, window_, frameExtents_, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 32 && count == 4) {
    const long* values = reinterpret_cast<const long*>(data);
    frameLeft_ = static_cast<int>(values[0]);
    frameTop_ = static_cast<int>(values[2]);
    found = true;
  }
  if (data != nullptr) XFree(data);
  return found;
}

// Mapped, framed (under a manager) and exposed; the exposure is "painted"
// by filling the button's face, then one round trip.
bool FloorWindow::WaitShown() {
  bool mapped = false;
  bool exposed = false;
  bool framed = !managed_;
  const std::int64_t deadline = NowMs() + kMapTimeoutMs;
  while (!(mapped && exposed && framed)) {
    // XPending also sends the buffered requests, so the two map requests leave here before the
    // first sleep.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      // The button's own exposure must not count as the window's.
      if (event.xany.window != window_) continue;
      if (event.type == MapNotify) mapped = true;
      if (event.type == Expose) exposed = true;
      if (event.type == PropertyNotify && event.xproperty.atom == frameExtents_) {
        framed = framed || ReadFrameExtents();
      }
    }
    // Asks directly as well, so that framing does not hang on a property event alone.
    if (mapped && !framed) framed = ReadFrameExtents();
    const std::int64_t left = deadline - NowMs();
    // Leaving here also keeps the time given to poll positive; a negative one would mean no limit.
    if (left <= 0) return false;
    if (!(mapped && exposed && framed)) WaitReadable(display_, left);
  }
  GC face = XCreateGC(display_, button_, 0, nullptr);
  XSetForeground(display_, face, Pixel(kButtonFace));
  XFillRectangle(display_, button_, face, 0, 0, kButtonWidth, kButtonHeight);
  XFreeGC(display_, face);
  XSync(display_, False);
  // Clears what start-up left in the queue, so the first run begins without it.
  DropEvents();
  return true;
}

// What the backend's SetWindowPos sends and waits for when the window is
// shown (src/system/x11/WindowManager.cpp): one ConfigureWindow, then the
// round trip or the manager's confirmation.
void FloorWindow::MoveTo(int x, int y) {
  // This only buffers the request; the round trip or the event wait below sends it.
  XMoveWindow(display_, window_, x, y);
  if (!managed_) {
    // A move to the same place makes no event: only a round trip is sure.
    RoundTrip();
    return;
  }
  MoveTarget target{window_, x, y, frameLeft_, frameTop_};
  XEvent event;
  // A missing confirmation costs up to the full bound of one second and is counted, and the run
  // goes on. The caller can read the count to report it.
  if (!AwaitEvent(display_, wait_, ConfirmsMove, reinterpret_cast<XPointer>(&target),
                  kConfigureTimeoutMs, event)) {
    ++unconfirmed_;
  }
}

// The qualified name is needed: inside the class, RoundTrip alone would find this member.
void FloorWindow::RoundTrip() { Floor::RoundTrip(display_, wait_); }

// Only buffered as well; in a run, the round trip of the start tick carries it to the server.
void FloorWindow::HideButton() { XUnmapWindow(display_, button_); }

void FloorWindow::ShowButton() {
  XMoveResizeWindow(display_, button_, kButtonLeft, kButtonTop, kButtonWidth, kButtonHeight);
  XMapWindow(display_, button_);
}

// Empties the queue without waiting for events still on their way. The last XPending finds the
// queue empty and flushes, which sends the requests of a ShowButton just before.
void FloorWindow::DropEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
}

}  // namespace Floor
