// A top-level window's frame: whether a manager holds the window in one, how
// far the frame reaches out of the client, and the outer corner that the
// system layer's positions name.
//
// The frame is the client's ancestor that is a child of the root (a manager
// may nest the client deeper: a frame, then a parent inside it). The outer
// corner is the frame's corner, or the client's own while no frame holds it;
// WindowRecord::Frame, the extents, turns the client's root position into
// the frame's corner.
#include <algorithm>
#include <optional>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// The window's X parent (0 for the root), or nothing when the window is gone.
std::optional<::Window> ParentOf(Display* display, ::Window window) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
  if (children != nullptr) XFree(children);
  return parent;
}

// The ancestor of `window` that is a child of the root: its frame, or itself
// when nothing frames it; nothing when a window on the way is gone.
std::optional<::Window> TopAncestor(Display* display, ::Window root, ::Window window) {
  for (;;) {
    const std::optional<::Window> parent = ParentOf(display, window);
    if (!parent) return std::nullopt;
    if (*parent == root || *parent == 0) return window;
    window = *parent;
  }
}

}  // namespace

// A manager without EWMH (twm) says nothing of itself, but it reparents the
// windows it manages into its frames: the client's parent tells.
void Backend::NoteReparenting(WindowRecord& window) {
  const std::optional<::Window> parent = ParentOf(X(), window.Xid);
  if (!parent) return;
  window.XParent = *parent;
  window.Managed = *parent != display_.Root();
  window.MoveBias = {};
  if (!window.Managed) return;
  // Such a manager (twm does) takes a move's position for its frame's
  // inside, the frame's border outside it, whatever the gravity: ask that
  // much further for the frame's outer corner to land where it is wanted.
  const int border = MeasureFrame(window);
  window.MoveBias = {border, border};
}

bool Backend::ManagerSetsFrameExtents() {
  const std::vector<long> atoms =
      display_.GetProperty32(display_.Root(), A().NetSupported, XA_ATOM);
  return std::find(atoms.begin(), atoms.end(), static_cast<long>(A().NetFrameExtents)) !=
         atoms.end();
}

bool Backend::ReadFrameExtents(WindowRecord& window) {
  const std::vector<long> values =
      display_.GetProperty32(window.Xid, A().NetFrameExtents, XA_CARDINAL);
  if (values.size() < 4) return false;
  window.Frame = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                  static_cast<int>(values[2]), static_cast<int>(values[3])};
  return true;
}

int Backend::MeasureFrame(WindowRecord& window) {
  // A manager without _NET_FRAME_EXTENTS: measure how far its frame reaches
  // out of the client.
  const std::optional<::Window> frame = TopAncestor(X(), display_.Root(), window.Xid);
  if (!frame) return 0;
  window.Frame = {};
  if (*frame == window.Xid) return 0;
  ::Window root = 0;
  int frameX = 0;
  int frameY = 0;
  unsigned frameWidth = 0;
  unsigned frameHeight = 0;
  unsigned border = 0;
  unsigned depth = 0;
  XGetGeometry(X(), *frame, &root, &frameX, &frameY, &frameWidth, &frameHeight, &border, &depth);
  const Point client = ClientOnRoot(window.Xid).value_or(Point{});
  const int outerWidth = static_cast<int>(frameWidth + 2 * border);
  const int outerHeight = static_cast<int>(frameHeight + 2 * border);
  window.Frame.Left = client.X - frameX;
  window.Frame.Top = client.Y - frameY;
  window.Frame.Right = frameX + outerWidth - (client.X + window.Client.Width);
  window.Frame.Bottom = frameY + outerHeight - (client.Y + window.Client.Height);
  return static_cast<int>(border);
}

std::optional<Point> Backend::ClientOnRoot(::Window xid) {
  int x = 0;
  int y = 0;
  ::Window child = 0;
  if (XTranslateCoordinates(X(), xid, display_.Root(), 0, 0, &x, &y, &child) == 0) {
    return std::nullopt;
  }
  return Point{x, y};
}

Point Backend::OuterCorner(const WindowRecord& window, Point client) const {
  if (window.XParent == display_.Root()) return client;
  return {client.X - window.Frame.Left, client.Y - window.Frame.Top};
}

bool Backend::ReadOuterCorner(WindowRecord& window) {
  const std::optional<Point> client = ClientOnRoot(window.Xid);
  if (!client) return false;
  window.Outer = OuterCorner(window, *client);
  return true;
}

Point Backend::OuterFromConfigure(const WindowRecord& window, const XConfigureEvent& configure) {
  // ICCCM: a manager's synthetic event gives the client's root position; a
  // real one is relative to the parent, which is the root itself unless a
  // frame holds the window.
  if (configure.send_event || window.XParent == display_.Root()) {
    return OuterCorner(window, {configure.x, configure.y});
  }
  const std::optional<Point> client = ClientOnRoot(window.Xid);
  return client ? OuterCorner(window, *client) : window.Outer;
}

}  // namespace sys::x11
