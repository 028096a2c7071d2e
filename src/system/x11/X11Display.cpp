/*
 * Opens the connection to the X server and holds what the backend asks of it again and again: the
 * screen, the root window, the colour channels, the atoms and whether a window manager runs. The
 * constructor needs its order: record_ exists before the connection opens, is attached to it at
 * once and is detached only after XCloseDisplay. Colours are converted by arithmetic on the
 * visual's masks, without a request. The property helpers carry both the backend's window
 * properties and the check for a manager.
 */
#include "system/x11/X11Display.h"

#include <X11/extensions/Xrender.h>
#include <time.h>

#include <bit>
#include <cstdlib>
#include <string>

#include "system/System.h"

namespace sys::x11 {

X11Display::X11Display(const char* name, const ServerLoss& serverLoss, FirstErrorSink firstError)
    : record_(serverLoss, std::move(firstError)) {
  display_ = XOpenDisplay(name);
  if (display_ == nullptr) {
    const char* tried = name != nullptr ? name : std::getenv("DISPLAY");
    throw SystemError(std::string("cannot open display \"") +
                      (tried != nullptr ? tried : "(DISPLAY is not set)") + "\"");
  }
  // What Xlib connected to: the name given, or $DISPLAY's.
  name_ = DisplayString(display_);
  record_.Attach(display_);
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  visual_ = DefaultVisual(display_, screen_);
  colormap_ = DefaultColormap(display_, screen_);
  // Pixel computes pixel values from the masks and allocates no colormap entries, which relies on
  // TrueColor's fixed map. A constructor that throws gets no destructor call, so the connection is
  // closed and the record detached here, in the destructor's order. The depth is read first, while
  // display_ is still valid.
  if (visual_->c_class != TrueColor) {
    const int depth = DefaultDepth(display_, screen_);
    XCloseDisplay(display_);
    record_.Detach();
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
    // The server assigns RENDER's error codes at run time from a base, so the code to compare with
    // is that base plus BadPicture. ClaimLossError takes 0 to mean there is no such code.
    badPicture_ = renderErrors + BadPicture;
  }
  // A window manager that starts or stops changes this root property.
  XSelectInput(display_, root_, PropertyChangeMask);
}

X11Display::~X11Display() {
  // Closing waits for the server's answers, so errors still come in here.
  XCloseDisplay(display_);
  record_.Detach();
}

void X11Display::InternAtoms() {
  // Must keep the order in which Atoms declares its members: the values are copied by position,
  // starting at WmProtocols. The assertion below checks only the count, so two swapped names would
  // still compile and give each member the other's atom.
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
                         "_NET_WM_BYPASS_COMPOSITOR",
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

// A mask of 0xF800 gives shift 11 and 5 bits.
X11Display::ChannelMask X11Display::Channel(unsigned long mask) {
  return {std::countr_zero(mask), std::popcount(mask)};
}

// Color keeps red in its lowest byte, then green, then blue. Each is scaled to the channel's width
// with rounding: 128 in a 5-bit channel is (128 * 31 + 127) / 255 = 16, and 255 gives the full 31.
unsigned long X11Display::Pixel(Color colour) const {
  auto scale = [](unsigned value, ChannelMask channel) -> unsigned long {
    const unsigned long top = (1ul << channel.Bits) - 1;
    return ((value * top + 127) / 255) << channel.Shift;
  };
  return scale(colour & 0xFF, red_) | scale((colour >> 8) & 0xFF, green_) |
         scale((colour >> 16) & 0xFF, blue_);
}

// The inverse of Pixel, exact for 8-bit channels but not for narrower ones: the 16 that 128 became
// in 5 bits comes back as (16 * 255 + 15) / 31 = 132.
Color X11Display::ColourOf(unsigned long pixel) const {
  auto expand = [pixel](ChannelMask channel) -> Color {
    const unsigned long top = (1ul << channel.Bits) - 1;
    const unsigned long value = (pixel >> channel.Shift) & top;
    return static_cast<Color>((value * 255 + top / 2) / top);
  };
  return expand(red_) | (expand(green_) << 8) | (expand(blue_) << 16);
}

// Asks the server only while wmKnown_ is false; later calls return the kept answer, so a caller
// that needs a fresh one calls ForgetWindowManager first, as MapAndWait does.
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
  // The root property can outlive its manager, so the window it names may be gone and reading it
  // may fail. The trap also covers alsoRead, whose errors therefore make the result 0 too.
  ErrorTrap trap(display_);
  const std::vector<long> self = GetProperty32(child, atoms_.NetSupportingWmCheck, XA_WINDOW);
  if (alsoRead) alsoRead(child);
  const bool namesItself =
      trap.Finish() == 0 && !self.empty() && static_cast<::Window>(self[0]) == child;
  return namesItself ? child : 0;
}

// Returns an empty vector when the property is missing, has another type or format, or cannot be
// read. Callers must check before indexing.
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
    // Xlib hands format 32 data over as an array of C longs, even where a long has 64 bits.
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  // Xlib may allocate a buffer even for a property with no items, so it is freed whatever the
  // checks above decided.
  if (data != nullptr) XFree(data);
  return values;
}

// The count passed is of items, not bytes, and the items must be longs, as Xlib expects for format
// 32.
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

// Unaffected by changes to the wall clock, so a deadline such as WaitForEvents' holds. Only
// differences between two readings mean anything.
std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace sys::x11
