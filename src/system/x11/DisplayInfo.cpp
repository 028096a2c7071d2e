// What the backend runs on, for a measuring harness's report: the server,
// the screen, the window manager's own name, and the file a font came from.
// Each call asks the server (a round trip or two): call them outside a timed
// interval.
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system/x11/Backend.h"
#include "system/x11/ClientPid.h"

namespace sys::x11 {

namespace {

// A format-8 property as text, whatever its type (_NET_WM_NAME is
// UTF8_STRING, but some managers set it as STRING); empty when missing.
std::string TextProperty(Display* display, ::Window window, ::Atom property) {
  ::Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 8) {
    text.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return text;
}

// Whether some client redirects the root's substructure: the server lets
// only one client at a time select SubstructureRedirect there, and that
// client is the window manager (ICCCM 4), with or without EWMH.
bool RootIsRedirected(Display* display, ::Window root) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, root, &attributes) != 0 &&
         (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

// The process at the other end of the connection, when it is a local socket:
// the kernel records the server's credentials when it accepts. 0 for TCP
// (even to localhost, which may be a forwarding ssh) and when the peer is
// in a PID namespace of its own, which the kernel reports as 0 too.
int ServerPid(Display* display) {
  const int fd = ConnectionNumber(display);
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.ss_family != AF_UNIX) {
    return 0;
  }
  ucred credentials{};
  length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return 0;
  return credentials.pid > 0 ? static_cast<int>(credentials.pid) : 0;
}

// A compositing manager announces itself by owning the selection
// _NET_WM_CM_Sn of the screen it composes (EWMH "Compositing Managers"),
// whether or not it is also the window manager (mutter and kwin are both;
// picom beside openbox is not).
bool CompositingManagerRuns(Display* display, int screen) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  const ::Atom selection = XInternAtom(display, name.c_str(), True);
  return selection != None && XGetSelectionOwner(display, selection) != None;
}

}  // namespace

// A manager that announces itself (X11Display::AnnouncedManagerWindow)
// carries its name in _NET_WM_NAME on its check window. A manager without
// EWMH (twm) sets none of it, but it still holds the root's redirect, so it
// is reported unnamed rather than as none.
std::string Backend::WindowManagerName() {
  std::string name = AnnouncedManagerName();
  if (!name.empty()) return name;
  return RootIsRedirected(X(), display_.Root()) ? std::string(kUnannouncedManager) : std::string();
}

// The manager's process: _NET_WM_PID on its check window when it sets one
// (metacity does, openbox does not), else what the X-Resource extension
// (1.2, QueryClientIds) says of the client that made the check window: the
// server takes a local client's process from its socket's credentials.
int Backend::AnnouncedManagerPid() {
  long pid = 0;
  (void)display_.AnnouncedManagerWindow([&](::Window window) {
    const std::vector<long> values = display_.GetProperty32(window, A().NetWmPid, XA_CARDINAL);
    pid = values.empty() ? ClientPid(X(), window) : values[0];
  });
  return pid > 0 && pid <= INT32_MAX ? static_cast<int>(pid) : 0;
}

std::string Backend::AnnouncedManagerName() {
  std::string name;
  const ::Window check = display_.AnnouncedManagerWindow(
      [&](::Window window) { name = TextProperty(X(), window, A().NetWmName); });
  if (check == 0) return {};
  return name.empty() ? "(unnamed)" : name;
}

DisplayInfo Backend::GetDisplayInfo() {
  DisplayInfo info;
  info.Name = display_.Name();
  info.ServerVendor = ServerVendor(X());
  info.ServerRelease = VendorRelease(X());
  info.Screen = GetScreenSize();
  info.Depth = DefaultDepth(X(), display_.Screen());
  info.WindowManager = WindowManagerName();
  info.Compositing = CompositingManagerRuns(X(), display_.Screen());
  info.ServerPid = ServerPid(X());
  // A process id is only ours to read when the server, and so (as far as
  // can be told) its manager, is on this machine.
  if (info.ServerPid > 0) info.ManagerPid = AnnouncedManagerPid();
  return info;
}

std::string Backend::GetFontFile(FontId id) {
  XftFont* font = FontOf(id, "GetFontFile: unknown font handle");
  FcChar8* file = nullptr;
  if (FcPatternGetString(font->pattern, FC_FILE, 0, &file) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(file);
}

}  // namespace sys::x11
