#include "system/x11/X11Display.h"

#include <X11/extensions/Xrender.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "system/System.h"
#include "system/x11/WindowLoss.h"
#include "system/x11/X11System.h"

namespace sys::x11 {

namespace {

std::atomic<int> g_errorCount{0};

// Xlib has one error handler per process. Ours reports the errors of the
// backend's own connections, counted per connection, and hands any other
// connection's errors to the handler that was there before (a test's own
// client, say).
std::map<Display*, std::uint32_t> g_errorsByDisplay;
XErrorHandler g_previousHandler = nullptr;

// Set while an ErrorTrap is alive; the first trapped error code goes here.
Display* g_trapDisplay = nullptr;
int g_trappedCode = 0;

// One line for a connection's first error only. A request that fails
// usually fails again on every later call (a window gone, a drawable
// freed), and a run makes tens of thousands of them: the rest are counted
// for GetHealth, not printed.
void CountAndReportOnce(Display* display, const XErrorEvent& error) {
  g_errorCount.fetch_add(1, std::memory_order_relaxed);
  if (++g_errorsByDisplay[display] > 1) return;
  char text[256] = {};
  XGetErrorText(display, error.error_code, text, sizeof text);
  std::fprintf(stderr,
               "%s: X protocol error on display \"%s\": %s (request %d.%d, resource 0x%lx); "
               "later errors on this connection are counted, not shown\n",
               program_invocation_short_name, DisplayString(display), text, error.request_code,
               error.minor_code, error.resourceid);
}

int OnProtocolError(Display* display, XErrorEvent* error) {
  // Another client destroyed one of our windows: news, not a fault.
  if (ClaimWindowLossError(display, *error)) return 0;
  if (display == g_trapDisplay) {
    if (g_trappedCode == 0) g_trappedCode = error->error_code;
    return 0;
  }
  if (g_errorsByDisplay.count(display) == 0 && g_previousHandler != nullptr) {
    return g_previousHandler(display, error);
  }
  CountAndReportOnce(display, *error);
  return 0;
}

// The policy of the first display opened; the handlers are process-wide.
// Written once before any handler is installed, read only by them.
EndPolicy g_endPolicy;

// The connection broke: the server went away with the session. There is
// nothing left to draw on or save, so end at once.
int OnIoError(Display*) {
  WriteErrorLine(g_endPolicy.LostServerMessage);
  _exit(g_endPolicy.LostServerStatus);
}

}  // namespace

void WriteErrorLine(const std::string& line) {
  if (line.empty()) return;
  const std::string text = line + "\n";
  // Nothing to be done if standard error is gone.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

int X11ProtocolErrorCount() { return g_errorCount.load(std::memory_order_relaxed); }

void InstallProcessHandlers(const EndPolicy& policy) {
  static const bool installed = [&policy] {
    g_endPolicy = policy;
    g_previousHandler = XSetErrorHandler(OnProtocolError);
    XSetIOErrorHandler(OnIoError);
    // A connection the server closed (xkill, a killed client) makes the
    // next write raise SIGPIPE, whose default ends the process before Xlib
    // can call the IO error handler. Ignored, the write fails with EPIPE
    // and the handler ends the process by the policy.
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)installed;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  // Errors of earlier requests belong to the normal handler.
  XSync(display_, False);
  g_trappedCode = 0;
  g_trapDisplay = display_;
}

ErrorTrap::~ErrorTrap() { Finish(); }

int ErrorTrap::Finish() {
  if (!finished_) {
    XSync(display_, False);
    g_trapDisplay = nullptr;
    finished_ = true;
  }
  return g_trappedCode;
}

X11Display::X11Display(const char* name, const EndPolicy& policy) : policy_(policy) {
  InstallProcessHandlers(policy_);
  display_ = XOpenDisplay(name);
  if (display_ == nullptr) {
    const char* tried = name != nullptr ? name : std::getenv("DISPLAY");
    throw SystemError(std::string("cannot open display \"") +
                      (tried != nullptr ? tried : "(DISPLAY is not set)") + "\"");
  }
  // What Xlib connected to: the name given, or $DISPLAY's.
  name_ = DisplayString(display_);
  g_errorsByDisplay[display_] = 0;
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  visual_ = DefaultVisual(display_, screen_);
  colormap_ = DefaultColormap(display_, screen_);
  if (visual_->c_class != TrueColor) {
    const int depth = DefaultDepth(display_, screen_);
    XCloseDisplay(display_);
    g_errorsByDisplay.erase(display_);
    throw SystemError("display \"" + name_ + "\" has no TrueColor default visual (depth " +
                      std::to_string(depth) + ")");
  }
  red_ = Channel(visual_->red_mask);
  green_ = Channel(visual_->green_mask);
  blue_ = Channel(visual_->blue_mask);
  InternAtoms();
  // XCloseDisplay runs extensions' close hooks newest first, and Xft's hook
  // frees cached fonts through RENDER. If Xft registered first, RENDER's
  // per-display data is gone by then, libXrender makes it anew for the
  // dying connection, and the next connection opened at the same address
  // inherits it: requests with a stale opcode, BadRequest or a hang. So
  // RENDER registers before Xft ever does.
  int renderEvents = 0;
  int renderErrors = 0;
  if (XRenderQueryExtension(display_, &renderEvents, &renderErrors) != 0) {
    badPicture_ = renderErrors + BadPicture;
  }
  // A window manager that starts or stops changes this root property.
  XSelectInput(display_, root_, PropertyChangeMask);
}

X11Display::~X11Display() {
  // Closing waits for the server's answers, so errors still come in here.
  XCloseDisplay(display_);
  g_errorsByDisplay.erase(display_);
}

std::uint32_t X11Display::ProtocolErrors() const {
  const auto found = g_errorsByDisplay.find(display_);
  return found != g_errorsByDisplay.end() ? found->second : 0;
}

void X11Display::InternAtoms() {
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_STATE",
                         "UTF8_STRING",
                         "_MOTIF_WM_HINTS",
                         "_NET_WM_NAME",
                         "_NET_WM_PID",
                         "_NET_WM_ICON",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_MODAL",
                         "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_FRAME_EXTENTS",
                         "_NET_REQUEST_FRAME_EXTENTS",
                         "_NET_SUPPORTING_WM_CHECK",
                         "_NET_SUPPORTED",
                         "_KOLMIRA_TIME"};
  constexpr int kCount = sizeof names / sizeof names[0];
  static_assert(kCount * sizeof(::Atom) == sizeof(Atoms), "one name per member of Atoms");
  ::Atom values[kCount];
  // One round trip for all of them.
  XInternAtoms(display_, const_cast<char**>(names), kCount, False, values);
  ::Atom* out = &atoms_.WmProtocols;
  for (int i = 0; i < kCount; ++i) out[i] = values[i];
}

X11Display::ChannelMask X11Display::Channel(unsigned long mask) {
  return {std::countr_zero(mask), std::popcount(mask)};
}

unsigned long X11Display::Pixel(Color colour) const {
  auto scale = [](unsigned value, ChannelMask channel) -> unsigned long {
    const unsigned long top = (1ul << channel.Bits) - 1;
    return ((value * top + 127) / 255) << channel.Shift;
  };
  return scale(colour & 0xFF, red_) | scale((colour >> 8) & 0xFF, green_) |
         scale((colour >> 16) & 0xFF, blue_);
}

bool X11Display::HasWindowManager() {
  if (wmKnown_) return wmPresent_;
  wmPresent_ = AnnouncedManagerWindow() != 0;
  wmKnown_ = true;
  return wmPresent_;
}

::Window X11Display::AnnouncedManagerWindow(const std::function<void(::Window)>& alsoRead) {
  const std::vector<long> check = GetProperty32(root_, atoms_.NetSupportingWmCheck, XA_WINDOW);
  if (check.empty()) return 0;
  const auto child = static_cast<::Window>(check[0]);
  ErrorTrap trap(display_);
  const std::vector<long> self = GetProperty32(child, atoms_.NetSupportingWmCheck, XA_WINDOW);
  if (alsoRead) alsoRead(child);
  const bool namesItself =
      trap.Finish() == 0 && !self.empty() && static_cast<::Window>(self[0]) == child;
  return namesItself ? child : 0;
}

std::vector<long> X11Display::GetProperty32(::Window window, ::Atom property, ::Atom type) {
  ::Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display_, window, property, 0, 1 << 16, False, type,
                                        &actualType, &format, &count, &after, &data);
  std::vector<long> values;
  if (status == Success && data != nullptr && actualType == type && format == 32) {
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

void X11Display::SetProperty32(::Window window, ::Atom property, ::Atom type,
                               std::span<const long> values) {
  XChangeProperty(display_, window, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
}

void X11Display::SetUtf8Property(::Window window, ::Atom property, std::string_view utf8) {
  XChangeProperty(display_, window, property, atoms_.Utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
}

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace sys::x11
