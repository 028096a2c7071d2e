// The connection, finding windows and reading their properties.
#include "XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "XClientDetail.h"

namespace testx {
namespace {

// Xlib has one error handler per process. Ours counts the errors of the
// connections XClient opened and hands any other connection's errors to
// whatever handler was there before it.
std::mutex gErrorsMutex;
// Error count per connection; having an entry here is what marks a connection as one of XClient's.
std::map<Display*, int> gErrors;
XErrorHandler gPreviousHandler = nullptr;

// Xlib calls this while it reads replies, on whichever thread is doing so. The lock is released
// before the previous handler runs, so that handler is never called with the mutex held.
int CountError(Display* dpy, XErrorEvent* event) {
  {
    std::lock_guard lock(gErrorsMutex);
    if (auto it = gErrors.find(dpy); it != gErrors.end()) {
      ++it->second;
      return 0;
    }
  }
  return gPreviousHandler != nullptr ? gPreviousHandler(dpy, event) : 0;
}

void Register(Display* dpy) {
  std::lock_guard lock(gErrorsMutex);
  // Installed once and left in place: a second XSetErrorHandler would return CountError itself as
  // the previous handler, and a foreign connection's error would then recurse without end.
  if (gPreviousHandler == nullptr) gPreviousHandler = XSetErrorHandler(CountError);
  gErrors[dpy] = 0;
}

void Unregister(Display* dpy) {
  std::lock_guard lock(gErrorsMutex);
  gErrors.erase(dpy);
}

}  // namespace

namespace detail {

// Reads a whole property in one request; a `type` of 0 accepts whatever type it has. A missing
// property and one of another type both give nothing, while a property that exists but is empty
// gives an empty RawProperty. Format 8 fills `bytes`, formats 16 and 32 fill `items`.
std::optional<RawProperty> ReadProperty(Display* dpy, Window window, Atom name, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so 1 << 24 asks for up to 64 MiB.
  const int status =
      XGetWindowProperty(dpy, window, name, 0, 1L << 24, False, type == 0 ? AnyPropertyType : type,
                         &actualType, &format, &count, &after, &data);
  std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
  if (status != Success || actualType == 0 || (type != 0 && actualType != type)) {
    return std::nullopt;
  }
  RawProperty out{actualType, format, {}, {}};
  if (format == 8) {
    out.bytes.assign(reinterpret_cast<const char*>(data), count);
  } else if (format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      out.items.push_back(static_cast<std::uint32_t>(items[i]));
    }
  } else if (format == 16) {
    const auto* items = reinterpret_cast<const short*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      // The items are signed shorts; going through uint16_t keeps 0xFFFF as 65535 instead of
      // sign-extending it to 4294967295.
      out.items.push_back(static_cast<std::uint16_t>(items[i]));
    }
  }
  return out;
}

}  // namespace detail

XClient::XClient(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
  // Throwing here means the destructor does not run, so the other methods and the destructor can
  // rely on a non-null dpy_.
  if (dpy_ == nullptr) throw std::runtime_error("XClient: cannot open display " + display);
  Register(dpy_);
}

XClient::~XClient() {
  // Errors still on their way must arrive while the connection is registered; after Unregister
  // they would go to the previous handler.
  XSync(dpy_, False);
  Unregister(dpy_);
  XCloseDisplay(dpy_);
}

Xid XClient::Root() const { return DefaultRootWindow(dpy_); }

Xid XClient::InternAtom(const std::string& name) const {
  return XInternAtom(dpy_, name.c_str(), False);
}

Xid XClient::SelectionOwner(const std::string& name) const {
  return XGetSelectionOwner(dpy_, InternAtom(name));
}

std::string XClient::AtomName(Xid atom) const {
  char* name = XGetAtomName(dpy_, atom);
  if (name == nullptr) return {};
  std::string out(name);
  XFree(name);
  return out;
}

void XClient::Sync() const { XSync(dpy_, False); }

int XClient::ErrorCount() const {
  // The round trip brings in the errors of all earlier requests. It must come before the lock:
  // CountError runs inside XSync and takes the same mutex, which is not recursive.
  XSync(dpy_, False);
  std::lock_guard lock(gErrorsMutex);
  return gErrors.at(dpy_);
}

// Children come in stacking order, bottom first. A window that is gone gives an empty list, as one
// without children does, but adds to the error count.
std::vector<Xid> XClient::Children(Xid window) const {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Xid> out;
  if (XQueryTree(dpy_, window, &root, &parent, &children, &count) != 0) {
    out.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  return out;
}

// Climbs until the parent is the root and returns the window just below it, which is the window
// itself when no manager framed it. If a query fails on the way up, the last window reached is
// returned.
Xid XClient::Frame(Xid window) const {
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy_, window, &root, &parent, &children, &count) == 0) return window;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

// Asking about a window that is gone raises a protocol error, which ErrorCount will include.
bool XClient::Exists(Xid window) const {
  XWindowAttributes attributes;
  return XGetWindowAttributes(dpy_, window, &attributes) != 0;
}

bool XClient::Viewable(Xid window) const {
  XWindowAttributes attributes;
  // IsViewable needs every ancestor mapped too, so a mapped window inside an unmapped frame does
  // not count.
  return XGetWindowAttributes(dpy_, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// A client's top-level window is the first window down from the root that
// carries WM_CLASS: a direct child of the root, or inside a frame. Other
// clients' windows may vanish while the walk looks at them (a manager
// drops the frame of a window that is gone, or a menu): those errors are
// the walk's, not the test's, and are not counted.
std::vector<Xid> XClient::FindWindows(const WindowQuery& query) const {
  // ErrorCount syncs, so earlier errors are already in this number. With 2 before the walk and 3
  // raised during it, the count reaches 5 and is set back to 2.
  const int errorsBefore = ErrorCount();
  std::vector<Xid> found = FindWindowsUncounted(query);
  XSync(dpy_, False);
  std::lock_guard lock(gErrorsMutex);
  gErrors.at(dpy_) = errorsBefore;
  return found;
}

std::vector<Xid> XClient::FindWindowsUncounted(const WindowQuery& query) const {
  std::vector<Xid> found;
  auto matches = [&](Xid w, const std::pair<std::string, std::string>& cls) {
    // The query's class may equal either the instance or the class name; empty query fields match
    // any window.
    if (!query.wmClass.empty() && cls.first != query.wmClass && cls.second != query.wmClass) {
      return false;
    }
    if (query.viewableOnly && !Viewable(w)) return false;
    if (query.pid) {
      const auto pid = Cardinals(w, "_NET_WM_PID");
      if (!pid || pid->empty() || static_cast<pid_t>(pid->front()) != *query.pid) return false;
    }
    if (!query.title.empty()) {
      auto title = Utf8Property(w, "_NET_WM_NAME");
      if (!title) title = StringProperty(w, "WM_NAME");
      // Compares an optional with a string, so a window that has neither title property is
      // rejected as well.
      if (title != query.title) return false;
    }
    return true;
  };
  auto walk = [&](auto& self, Xid parent, int depth) -> void {
    for (Xid w : Children(parent)) {
      // A window with WM_CLASS ends the descent whether it matches or not, so a client's inner
      // windows are not reported. The root's children are looked at with depth 0, so the search
      // reaches five levels below the root.
      if (auto cls = WmClass(w)) {
        if (matches(w, *cls)) found.push_back(w);
      } else if (depth < 4) {
        self(self, w, depth + 1);
      }
    }
  };
  walk(walk, Root(), 0);
  return found;
}

std::optional<Xid> XClient::WaitForWindow(const WindowQuery& query,
                                          std::chrono::milliseconds timeout) const {
  std::optional<Xid> found;
  WaitUntil(
      [&] {
        const auto all = FindWindows(query);
        // Siblings are found bottom first, so among several matches directly under the root the
        // last is the topmost.
        if (!all.empty()) found = all.back();
        return found.has_value();
      },
      timeout);
  return found;
}

std::optional<std::string> XClient::StringProperty(Xid window, const std::string& name) const {
  auto p = detail::ReadProperty(dpy_, window, InternAtom(name), XA_STRING);
  if (!p || p->format != 8) return std::nullopt;
  return p->bytes;
}

std::optional<std::string> XClient::Utf8Property(Xid window, const std::string& name) const {
  auto p = detail::ReadProperty(dpy_, window, InternAtom(name), InternAtom("UTF8_STRING"));
  if (!p || p->format != 8) return std::nullopt;
  return p->bytes;
}

// An empty `type` accepts any type. Nothing is returned unless the format is 32, so 16-bit items
// are not passed off as 32-bit ones.
std::optional<std::vector<std::uint32_t>> XClient::Property32(Xid window, const std::string& name,
                                                              const std::string& type) const {
  auto p =
      detail::ReadProperty(dpy_, window, InternAtom(name), type.empty() ? 0 : InternAtom(type));
  if (!p || p->format != 32) return std::nullopt;
  return p->items;
}

void XClient::SetCardinals(Xid window, const std::string& name,
                           const std::vector<std::uint32_t>& values) const {
  // Format 32 travels as longs through Xlib.
  const std::vector<long> longs(values.begin(), values.end());
  XChangeProperty(dpy_, window, InternAtom(name), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(longs.data()),
                  static_cast<int>(longs.size()));
  // Once this returns, the server has handled the change, so other connections can see it and a
  // refusal is already counted.
  Sync();
}

std::optional<std::vector<std::string>> XClient::Atoms(Xid window, const std::string& name) const {
  auto items = Property32(window, name, "ATOM");
  if (!items) return std::nullopt;
  std::vector<std::string> names;
  for (auto atom : *items) names.push_back(AtomName(atom));
  return names;
}

// "xterm\0XTerm\0" splits at index 5 into "xterm" and "XTerm", the closing NUL dropped. Without a
// NUL the whole text is the instance and the class is empty.
std::optional<std::pair<std::string, std::string>> XClient::WmClass(Xid window) const {
  auto p = detail::ReadProperty(dpy_, window, XA_WM_CLASS, XA_STRING);
  if (!p || p->format != 8) return std::nullopt;
  // Two NUL-terminated strings: instance, then class.
  const std::string& b = p->bytes;
  const auto split = b.find('\0');
  if (split == std::string::npos) return std::pair{b, std::string()};
  std::string second = b.substr(split + 1);
  if (!second.empty() && second.back() == '\0') second.pop_back();
  return std::pair{b.substr(0, split), second};
}

// The first item is the state, 1 for normal and 3 for iconic; nothing is returned while the window
// has no WM_STATE.
std::optional<int> XClient::WmState(Xid window) const {
  auto items = Property32(window, "WM_STATE", "WM_STATE");
  if (!items || items->empty()) return std::nullopt;
  return static_cast<int>(items->front());
}

// The sizes and gravity are copied whether or not their flag is set, so a caller must check the
// matching has... field before using them.
std::optional<SizeHints> XClient::NormalHints(Xid window) const {
  XSizeHints h{};
  long supplied = 0;
  if (XGetWMNormalHints(dpy_, window, &h, &supplied) == 0) return std::nullopt;
  SizeHints out;
  out.userPosition = (h.flags & USPosition) != 0;
  out.programPosition = (h.flags & PPosition) != 0;
  out.userSize = (h.flags & USSize) != 0;
  out.programSize = (h.flags & PSize) != 0;
  out.hasMinSize = (h.flags & PMinSize) != 0;
  out.hasMaxSize = (h.flags & PMaxSize) != 0;
  out.hasGravity = (h.flags & PWinGravity) != 0;
  out.minWidth = h.min_width;
  out.minHeight = h.min_height;
  out.maxWidth = h.max_width;
  out.maxHeight = h.max_height;
  out.gravity = h.win_gravity;
  return out;
}

// Fields whose flag is not set keep the defaults of WmHints, so "not given" stays distinct from a
// value the client set.
std::optional<WmHints> XClient::Hints(Xid window) const {
  std::unique_ptr<XWMHints, int (*)(void*)> h(XGetWMHints(dpy_, window), XFree);
  if (!h) return std::nullopt;
  WmHints out;
  if (h->flags & InputHint) out.input = h->input != 0;
  if (h->flags & StateHint) out.initialState = h->initial_state;
  if (h->flags & IconPixmapHint) out.iconPixmap = h->icon_pixmap;
  if (h->flags & IconMaskHint) out.iconMask = h->icon_mask;
  if (h->flags & WindowGroupHint) out.windowGroup = h->window_group;
  return out;
}

std::optional<FrameExtents> XClient::FrameExtentsOf(Xid window) const {
  auto items = Cardinals(window, "_NET_FRAME_EXTENTS");
  // The property holds left, right, top and bottom, in that order; any other number of items is
  // treated as if it were absent.
  if (!items || items->size() != 4) return std::nullopt;
  const auto& v = *items;
  return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                      static_cast<int>(v[3])};
}

}  // namespace testx
