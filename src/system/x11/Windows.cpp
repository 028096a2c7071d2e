// Creating and destroying windows, and the properties that tell a window
// manager and task bars who they belong to (ICCCM and EWMH).
#include <unistd.h>

#include <algorithm>
#include <string>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

constexpr long kTopEvents = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | FocusChangeMask | PropertyChangeMask |
                            VisibilityChangeMask;
// Keys reach the top-level window: children do not select them, so the
// server hands key events on to the parent. StructureNotifyMask for the
// DestroyNotify another client's XDestroyWindow makes (a loss noticed while
// idle, not only at the next request that names the window).
constexpr long kChildEvents = ExposureMask | StructureNotifyMask | ButtonPressMask |
                              ButtonReleaseMask | PointerMotionMask | LeaveWindowMask;
// The group leader is never mapped: only its destruction is news.
constexpr long kLeaderEvents = StructureNotifyMask;

// _MOTIF_WM_HINTS, as Motif's MwmUtil.h defines it.
constexpr long kMwmHintsFunctions = 1L << 0;
constexpr long kMwmHintsDecorations = 1L << 1;
constexpr long kMwmFuncMove = 1L << 2;
constexpr long kMwmFuncMinimize = 1L << 3;
constexpr long kMwmFuncClose = 1L << 5;
constexpr long kMwmDecorBorder = 1L << 1;
constexpr long kMwmDecorTitle = 1L << 3;
constexpr long kMwmDecorMenu = 1L << 4;
constexpr long kMwmDecorMinimize = 1L << 5;

}  // namespace

::Window Backend::MakeXWindow(::Window parent, const Rect& box, Color background, long events) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = display_.Pixel(background);
  attributes.border_pixel = 0;
  attributes.event_mask = events;
  // X has no zero-sized windows; callers keep empty ones unmapped.
  const auto width = static_cast<unsigned>(std::max(1, box.Width()));
  const auto height = static_cast<unsigned>(std::max(1, box.Height()));
  return XCreateWindow(X(), parent, box.Left, box.Top, width, height, 0, CopyFromParent,
                       InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask,
                       &attributes);
}

void Backend::SetIdentity(::Window xid) {
  std::string name = "kolmira";
  std::string className = "Kolmira";
  XClassHint classHint{name.data(), className.data()};
  XSetClassHint(X(), xid, &classHint);
  if (!hostName_.empty()) {
    char* hosts[] = {hostName_.data()};
    XTextProperty machine{};
    if (XStringListToTextProperty(hosts, 1, &machine) != 0) {
      XSetWMClientMachine(X(), xid, &machine);
      XFree(machine.value);
    }
  }
  const long pid = getpid();
  display_.SetProperty32(xid, A().NetWmPid, XA_CARDINAL, {&pid, 1});
}

void Backend::SetNames(::Window xid, std::string_view utf8) {
  display_.SetUtf8Property(xid, A().NetWmName, utf8);
  // WM_NAME for managers that predate _NET_WM_NAME: Latin-1 or compound
  // text, whichever holds the title.
  std::string text(utf8);
  char* list[] = {text.data()};
  XTextProperty property{};
  if (Xutf8TextListToTextProperty(X(), list, 1, XStdICCTextStyle, &property) >= 0) {
    XSetWMName(X(), xid, &property);
    XFree(property.value);
  } else {
    display_.SetUtf8Property(xid, XA_WM_NAME, utf8);
  }
}

void Backend::ApplyWmHints(const WindowRecord& window) {
  XWMHints hints{};
  hints.flags = WindowGroupHint;
  hints.window_group = window.Group;
  if (window.Role != WindowRole::App) {
    hints.flags |= InputHint | StateHint;
    hints.input = True;
    hints.initial_state = window.InitialState;
  }
  if (const IconRecord* icon = icons_.Find(window.Icon)) {
    hints.flags |= IconPixmapHint | IconMaskHint;
    hints.icon_pixmap = icon->Image;
    hints.icon_mask = icon->Mask;
  }
  XSetWMHints(X(), window.Xid, &hints);
}

void Backend::ApplyNormalHints(const WindowRecord& window) {
  // USPosition and NorthWest gravity: a manager puts the frame's outer
  // corner where we asked (without them openbox centres the window).
  XSizeHints hints{};
  hints.flags = PPosition | USPosition | PMinSize | PMaxSize | PWinGravity;
  hints.x = window.Outer.X;
  hints.y = window.Outer.Y;
  hints.min_width = hints.max_width = std::max(1, window.Client.Width);
  hints.min_height = hints.max_height = std::max(1, window.Client.Height);
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(X(), window.Xid, &hints);
}

void Backend::ApplyMotifHints(const WindowRecord& window) {
  // A fixed border: no resize and no maximize. The manager then leaves
  // them out of _NET_WM_ALLOWED_ACTIONS, which is its property, not ours.
  const bool minimize = window.Role == WindowRole::Main && window.MinimizeBox;
  long functions = kMwmFuncMove | kMwmFuncClose;
  long decorations = kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu;
  if (minimize) {
    functions |= kMwmFuncMinimize;
    decorations |= kMwmDecorMinimize;
  }
  const long hints[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
  display_.SetProperty32(window.Xid, A().MotifWmHints, A().MotifWmHints, hints);
}

WindowId Backend::CreateAppWindow(std::string_view title) {
  WindowRecord window;
  window.Role = WindowRole::App;
  window.Xid = MakeXWindow(display_.Root(), Rect{0, 0, 1, 1}, 0, kLeaderEvents);
  window.Group = window.Xid;
  window.XParent = display_.Root();
  SetIdentity(window.Xid);
  SetNames(window.Xid, title);
  ApplyWmHints(window);
  return Track(window);
}

WindowId Backend::CreateTopWindow(const TopWindowParams& params) {
  const bool dialog = params.Kind == WindowKind::ModalDialog;
  const WindowRecord* owner = windows_.Find(params.Owner);
  Expect(params.Owner == WindowId{} || owner != nullptr, "CreateTopWindow: unknown owner handle");
  Expect(!dialog || owner != nullptr, "CreateTopWindow: a modal dialog needs an owner");

  WindowRecord window;
  window.Role = dialog ? WindowRole::Dialog : WindowRole::Main;
  window.MinimizeBox = params.MinimizeBox;
  window.Outer = params.Position;
  window.Client = params.ClientSize;
  const Rect box{params.Position.X, params.Position.Y, params.Position.X + params.ClientSize.Width,
                 params.Position.Y + params.ClientSize.Height};
  window.Xid = MakeXWindow(display_.Root(), box, params.Background, kTopEvents);
  window.XParent = display_.Root();
  window.Group = owner != nullptr ? owner->Group : window.Xid;

  SetIdentity(window.Xid);
  SetNames(window.Xid, params.Caption);
  ApplyNormalHints(window);
  ApplyWmHints(window);
  ApplyMotifHints(window);
  ::Atom protocols[] = {A().WmDeleteWindow};
  XSetWMProtocols(X(), window.Xid, protocols, 1);
  const long type =
      static_cast<long>(dialog ? A().NetWmWindowTypeDialog : A().NetWmWindowTypeNormal);
  display_.SetProperty32(window.Xid, A().NetWmWindowType, XA_ATOM, {&type, 1});
  if (!dialog) {
    // 1 asks a compositing manager not to redirect the window to an
    // offscreen pixmap, which it copies to the screen after each drawing
    // request (EWMH 1.5). kwin_x11 then suspends compositing while the
    // window exists; metacity and mutter go on compositing a window that is
    // not fullscreen. Set before the first map: no later request is needed.
    const long bypass = 1;
    display_.SetProperty32(window.Xid, A().NetWmBypassCompositor, XA_CARDINAL, {&bypass, 1});
  }
  if (dialog) {
    XSetTransientForHint(X(), window.Xid, owner->Xid);
    // Read by the manager when the window is first mapped.
    const long state[] = {static_cast<long>(A().NetWmStateModal),
                          static_cast<long>(A().NetWmStateSkipTaskbar)};
    display_.SetProperty32(window.Xid, A().NetWmState, XA_ATOM, state);
  }
  return Track(window);
}

WindowId Backend::CreateChildWindow(WindowId parent, const Rect& bounds, Color background) {
  const WindowRecord& parentWindow = WindowOf(parent);
  Expect(parentWindow.Role != WindowRole::App,
         "CreateChildWindow: the application window has no client area");
  WindowRecord window;
  window.Role = WindowRole::Child;
  window.Parent = parent;
  window.Xid = MakeXWindow(parentWindow.Xid, bounds, background, kChildEvents);
  window.XParent = parentWindow.Xid;
  window.Group = parentWindow.Group;
  window.Outer = {bounds.Left, bounds.Top};
  window.Client = {bounds.Width(), bounds.Height()};
  window.EmptyBounds = bounds.IsEmpty();
  return Track(window);
}

void Backend::DestroyWindow(WindowId id) {
  if (WindowOf(id).Lost) {
    ForgetLostWindow(id);
    return;
  }
  const ::Window xid = WindowOf(id).Xid;
  ForgetWindowTree(id);
  // The server destroys the children with it.
  XDestroyWindow(X(), xid);
}

void Backend::ForgetWindowTree(WindowId id) {
  std::vector<WindowId> children;
  windows_.ForEach([&](WindowId child, const WindowRecord& window) {
    if (window.Role == WindowRole::Child && window.Parent == id) children.push_back(child);
  });
  for (WindowId child : children) ForgetWindowTree(child);

  std::vector<DcId> contexts;
  dcs_.ForEach([&](DcId dc, const DcRecord& record) {
    if (record.Window == id) contexts.push_back(dc);
  });
  for (DcId dc : contexts) {
    FreeDc(dcs_.Get(dc, "device context"));
    dcs_.Remove(dc);
  }
  byXid_.erase(WindowOf(id).Xid);
  windows_.Remove(id);
}

void Backend::SetWindowText(WindowId window, std::string_view utf8) {
  if (WindowOf(window).Lost) return;
  SetNames(WindowOf(window).Xid, utf8);
}

void Backend::SetWindowBackground(WindowId window, Color colour) {
  if (WindowOf(window).Lost) return;
  // Used by the server for the next exposure; what is on screen stays.
  XSetWindowBackground(X(), WindowOf(window).Xid, display_.Pixel(colour));
}

void Backend::MoveChildWindow(WindowId id, const Rect& bounds) {
  WindowRecord& window = WindowOf(id);
  Expect(window.Role == WindowRole::Child, "MoveChildWindow: not a child window");
  if (window.Lost) return;
  const bool wasMapped = window.Shown && !window.EmptyBounds;
  window.EmptyBounds = bounds.IsEmpty();
  if (window.EmptyBounds) {
    if (wasMapped) XUnmapWindow(X(), window.Xid);
    return;
  }
  window.Outer = {bounds.Left, bounds.Top};
  window.Client = {bounds.Width(), bounds.Height()};
  XMoveResizeWindow(X(), window.Xid, bounds.Left, bounds.Top, static_cast<unsigned>(bounds.Width()),
                    static_cast<unsigned>(bounds.Height()));
  if (window.Shown && !wasMapped) XMapWindow(X(), window.Xid);
}

}  // namespace sys::x11
