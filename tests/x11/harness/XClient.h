// A test's own connection to the X server: it finds the program's windows,
// reads their properties, geometry and pixels, and drives real input.
//
// This header does not include Xlib, so its macros (None, Bool, Status...)
// stay out of test code; X resources are plain XIDs. Raw() gives the Xlib
// connection to code that includes Xlib itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Pixels.h"
#include "Wait.h"

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name

namespace testx {

using Xid = unsigned long;

// Which top-level client windows match; empty fields match anything.
struct WindowQuery {
  // Every member has an initialiser so that designated initialisers
  // ({.wmClass = "kolmira"}) need not name them all.
  std::string wmClass{};       // either half of WM_CLASS (instance or class name)
  std::optional<pid_t> pid{};  // _NET_WM_PID
  std::string title{};         // _NET_WM_NAME, else WM_NAME
  bool viewableOnly = true;    // skip withdrawn (unmapped) windows
};

struct SizeHints {  // WM_NORMAL_HINTS
  bool userPosition = false, programPosition = false;
  bool userSize = false, programSize = false;
  bool hasMinSize = false, hasMaxSize = false, hasGravity = false;
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  int gravity = 0;
};

struct WmHints {  // WM_HINTS
  std::optional<bool> input;
  std::optional<int> initialState;
  std::optional<Xid> iconPixmap, iconMask, windowGroup;
};

struct FrameExtents {  // _NET_FRAME_EXTENTS
  int left = 0, right = 0, top = 0, bottom = 0;
};

class XClient {
 public:
  // Throws std::runtime_error if the display cannot be opened. Protocol
  // errors on this connection are counted, never fatal.
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  _XDisplay* Raw() const { return dpy_; }
  Xid Root() const;
  Xid InternAtom(const std::string& name) const;
  std::string AtomName(Xid atom) const;
  // The window that owns the selection `name` ("WM_S0": the window
  // manager of screen 0); 0 when none does.
  Xid SelectionOwner(const std::string& name) const;
  // Waits until the server has handled every request so far.
  void Sync() const;
  // Protocol errors this connection received (a window that vanished while
  // it was being looked at, a bad read).
  int ErrorCount() const;

  // --- finding windows ----------------------------------------------------
  // Top-level client windows (with or without a window manager's frame),
  // in stacking order, bottom first.
  std::vector<Xid> FindWindows(const WindowQuery& query) const;
  std::optional<Xid> WaitForWindow(const WindowQuery& query,
                                   std::chrono::milliseconds timeout = kDefaultWait) const;
  bool Exists(Xid window) const;
  bool Viewable(Xid window) const;
  std::vector<Xid> Children(Xid window) const;
  // The top-level ancestor, a direct child of the root: the frame when a
  // window manager has reparented the window.
  Xid Frame(Xid window) const;

  // --- properties (nothing when absent or of another type) ---------------
  std::optional<std::string> StringProperty(Xid window, const std::string& name) const;
  std::optional<std::string> Utf8Property(Xid window, const std::string& name) const;
  // Any 32-bit property of the given type ("CARDINAL", "WINDOW", "ATOM"...;
  // empty: any type). Each value fits 32 bits.
  std::optional<std::vector<std::uint32_t>> Property32(Xid window, const std::string& name,
                                                       const std::string& type) const;
  std::optional<std::vector<std::uint32_t>> Cardinals(Xid window, const std::string& name) const {
    return Property32(window, name, "CARDINAL");
  }
  std::optional<std::vector<std::string>> Atoms(Xid window, const std::string& name) const;
  // res_name and res_class.
  std::optional<std::pair<std::string, std::string>> WmClass(Xid window) const;
  // 0 withdrawn, 1 normal, 3 iconic.
  std::optional<int> WmState(Xid window) const;
  std::optional<SizeHints> NormalHints(Xid window) const;
  std::optional<WmHints> Hints(Xid window) const;
  std::optional<FrameExtents> FrameExtentsOf(Xid window) const;
  // Replaces a CARDINAL property, as a window manager sets one
  // (_NET_FRAME_EXTENTS); the server has it when this returns.
  void SetCardinals(Xid window, const std::string& name,
                    const std::vector<std::uint32_t>& values) const;

  // --- geometry and pixels ------------------------------------------------
  // The window's inside (no border) in root coordinates.
  Box ClientGeometry(Xid window) const;
  // The frame around it (or the window and its border without one).
  Box OuterGeometry(Xid window) const;
  // The frame as the manager shows it: the client with _NET_FRAME_EXTENTS
  // around it where the manager sets them (metacity's frame window reaches
  // further, into invisible borders), else OuterGeometry.
  Box VisibleFrame(Xid window) const;
  // What the screen shows: reads the root, so overlapping windows count.
  PixelGrid ReadScreen(const Box& box) const;
  // The window's own contents, in its coordinates; the box must lie inside
  // the window and the window must be viewable.
  PixelGrid ReadWindow(Xid window, const Box& box) const;
  Rgb ScreenPixel(int x, int y) const { return ReadScreen({x, y, 1, 1}).At(0, 0); }

  // A plain window of the test's own with a solid background, mapped.
  Xid CreateWindow(const Box& box, const Rgb& background, bool overrideRedirect = false) const;
  void DestroyWindow(Xid window) const;

  // --- input --------------------------------------------------------------
  void MovePointer(int rootX, int rootY) const;
  void Click(int rootX, int rootY, unsigned button = 1) const;
  void Button(unsigned button, bool press) const;
  // Presses the modifiers (keysyms such as XK_Shift_L) in order, taps the key
  // and releases them in reverse. Throws if a keysym has no key.
  void TapKey(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {}) const;
  void Key(unsigned long keysym, bool press) const;
  Xid FocusWindow() const;
  // True when the focus is on the window or inside it.
  bool HasFocus(Xid window) const;

  // --- messages -----------------------------------------------------------
  // Asks the window manager to close the window (_NET_CLOSE_WINDOW); it
  // sends WM_DELETE_WINDOW to a client that takes part in it.
  void RequestClose(Xid window) const;
  // WM_PROTOCOLS / WM_DELETE_WINDOW straight to the window, as a window
  // manager would.
  void SendDeleteWindow(Xid window) const;
  // A 32-bit client message; to the root it goes with the substructure masks
  // that window managers listen on.
  void SendClientMessage(Xid destination, Xid window, const std::string& type,
                         std::initializer_list<long> data) const;

  // --- resources ----------------------------------------------------------
  // How many resources of each type ("WINDOW", "GC", "PIXMAP", "FONT"...)
  // the client owning `window` holds, by XRes.
  std::map<std::string, int> ResourceCounts(Xid window) const;

 private:
  std::vector<Xid> FindWindowsUncounted(const WindowQuery& query) const;

  _XDisplay* dpy_ = nullptr;
};

}  // namespace testx
