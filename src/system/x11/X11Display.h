// The X connection and what every part of the backend shares: atoms, the
// default visual's colour conversion, property helpers, the connection's
// record (its errors, the error trap: Connection.h) and whether a window
// manager is running.
//
// This header includes Xlib and stays inside src/system/x11: Xlib's macros
// (None, Bool, Status, Success) must not reach the rest of the program.
#pragma once

// The system layer's headers come first: they name enumerators `None`,
// which Xlib defines as a macro.
// clang-format off
#include "system/System.h"
#include "system/x11/X11System.h"
#include "system/x11/Connection.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sys::x11 {

struct Atoms {
  Atom WmProtocols;
  Atom WmDeleteWindow;
  Atom WmState;
  Atom Utf8String;
  Atom MotifWmHints;
  Atom NetWmName;
  Atom NetWmPid;
  Atom NetWmIcon;
  Atom NetWmWindowType;
  Atom NetWmWindowTypeNormal;
  Atom NetWmWindowTypeDialog;
  Atom NetWmState;
  Atom NetWmStateModal;
  Atom NetWmStateSkipTaskbar;
  Atom NetWmBypassCompositor;
  Atom NetActiveWindow;
  Atom NetFrameExtents;
  Atom NetRequestFrameExtents;
  Atom NetSupportingWmCheck;
  Atom NetSupported;
  // Ours: the property UserActionTime appends nothing to, for a server time.
  Atom KolmiraTime;
};

class X11Display {
 public:
  // Throws SystemError naming the display when it cannot be opened or has
  // no TrueColor visual.
  X11Display(const char* name, const ServerLoss& serverLoss, FirstErrorSink firstError);
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;
  ~X11Display();

  [[nodiscard]] Display* Get() const { return display_; }
  [[nodiscard]] int Screen() const { return screen_; }
  [[nodiscard]] ::Window Root() const { return root_; }
  [[nodiscard]] Visual* ScreenVisual() const { return visual_; }
  [[nodiscard]] Colormap ScreenColormap() const { return colormap_; }
  [[nodiscard]] const Atoms& KnownAtoms() const { return atoms_; }
  // The display connected to, as Xlib names it (the name given, or $DISPLAY's).
  [[nodiscard]] const std::string& Name() const { return name_; }
  // What Xlib's handlers keep for this connection: its protocol errors and
  // the claim on errors that are news of a lost window.
  [[nodiscard]] ConnectionRecord& Connection() { return record_; }
  [[nodiscard]] const ConnectionRecord& Connection() const { return record_; }
  // RENDER's BadPicture error code on this connection (0: no RENDER).
  [[nodiscard]] int BadPictureCode() const { return badPicture_; }

  // The visual's pixel for a 0x00BBGGRR colour, computed from the TrueColor
  // masks: no server round trip.
  [[nodiscard]] unsigned long Pixel(Color colour) const;
  // The 0x00BBGGRR colour a pixel of the visual shows, each channel
  // expanded to 8 bits; and the channels' widths.
  [[nodiscard]] Color ColourOf(unsigned long pixel) const;
  [[nodiscard]] int RedBits() const { return red_.Bits; }
  [[nodiscard]] int GreenBits() const { return green_.Bits; }
  [[nodiscard]] int BlueBits() const { return blue_.Bits; }

  // Whether a window manager announces itself. Remembered; Forget makes
  // the next call ask the server again.
  bool HasWindowManager();
  // The window an EWMH manager names in the root's _NET_SUPPORTING_WM_CHECK,
  // when it names itself in its own; 0 when none does (a manager without
  // EWMH, or a stale root property left by one that died). The window
  // belongs to the manager and may be gone at any time: `alsoRead`, when
  // given, is called with it inside the same error trap to read more of it,
  // and is called whether or not it names itself back.
  ::Window AnnouncedManagerWindow(const std::function<void(::Window)>& alsoRead = {});
  void ForgetWindowManager() { wmKnown_ = false; }

  // Format-32 property values (Xlib hands them over as longs), empty when
  // the property is missing or of another type. A window that may be gone
  // needs an ErrorTrap around the call.
  std::vector<long> GetProperty32(::Window window, ::Atom property, ::Atom type);
  void SetProperty32(::Window window, ::Atom property, ::Atom type, std::span<const long> values);
  void SetUtf8Property(::Window window, ::Atom property, std::string_view utf8);

 private:
  struct ChannelMask {
    int Shift = 0;
    int Bits = 0;
  };
  static ChannelMask Channel(unsigned long mask);
  void InternAtoms();

  ConnectionRecord record_;
  std::string name_;
  Display* display_ = nullptr;
  int screen_ = 0;
  ::Window root_ = 0;
  Visual* visual_ = nullptr;
  Colormap colormap_ = 0;
  Atoms atoms_{};
  ChannelMask red_, green_, blue_;
  bool wmKnown_ = false;
  bool wmPresent_ = false;
  int badPicture_ = 0;
};

// Milliseconds on CLOCK_MONOTONIC, for bounded waits.
std::int64_t MonotonicMilliseconds();

}  // namespace sys::x11
