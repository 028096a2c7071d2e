// Real input through XTest, focus, client messages and resource counts.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>

#include <iterator>
#include <stdexcept>
#include <vector>

#include "XClient.h"

namespace testx {

// Each fake event is synced so that the server has delivered it before the
// call returns; the test then waits on whatever the program does with it.
void XClient::MovePointer(int rootX, int rootY) const {
  // XTest's last argument is a delay in milliseconds, not a timestamp; CurrentTime is 0, so the
  // event is played at once.
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), rootX, rootY, CurrentTime);
  XSync(dpy_, False);
}

// Acts wherever the pointer is, which is why Click moves it first. A press stays down until a
// matching call with press false.
void XClient::Button(unsigned button, bool press) const {
  XTestFakeButtonEvent(dpy_, button, press ? True : False, CurrentTime);
  XSync(dpy_, False);
}

void XClient::Click(int rootX, int rootY, unsigned button) const {
  MovePointer(rootX, rootY);
  Button(button, true);
  Button(button, false);
}

void XClient::Key(unsigned long keysym, bool press) const {
  // Only the keycode is sent, so the shift level of the keysym is lost: XK_a and XK_A give the
  // same key, and a capital needs XK_Shift_L held as a modifier.
  const KeyCode code = XKeysymToKeycode(dpy_, keysym);
  if (code == 0) {
    // XKeysymToString gives null for a keysym it has no name for, and the message then shows the
    // number in decimal. The string belongs to Xlib and must not be freed.
    const char* name = XKeysymToString(keysym);
    throw std::runtime_error(std::string("XClient: no key for keysym ") +
                             (name != nullptr ? name : std::to_string(keysym)));
  }
  XTestFakeKeyEvent(dpy_, code, press ? True : False, CurrentTime);
  XSync(dpy_, False);
}

void XClient::TapKey(unsigned long keysym, std::initializer_list<unsigned long> modifiers) const {
  for (auto m : modifiers) Key(m, true);
  Key(keysym, true);
  Key(keysym, false);
  for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) Key(*m, false);
}

Xid XClient::FocusWindow() const {
  Window focus = 0;
  int revert = 0;
  // The result may be None or PointerRoot instead of a window, so callers must check before using
  // it as one.
  XGetInputFocus(dpy_, &focus, &revert);
  return focus;
}

bool XClient::HasFocus(Xid window) const {
  Xid w = FocusWindow();
  // None and PointerRoot are not windows.
  if (w == None || w == static_cast<Xid>(PointerRoot)) return false;
  // Climbs from the focused window towards the root, so focus on a grandchild of `window` matches
  // on the third pass. The root itself never matches.
  while (w != 0 && w != Root()) {
    if (w == window) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A zero return means the tree could not be read, for instance because the window has just
    // gone; that counts as no focus.
    if (XQueryTree(dpy_, w, &root, &parent, &children, &count) == 0) return false;
    if (children != nullptr) XFree(children);
    w = parent;
  }
  return false;
}

void XClient::SendClientMessage(Xid destination, Xid window, const std::string& type,
                                std::initializer_list<long> data) const {
  // Checked first because the loop below writes into data.l, which has five slots. With fewer
  // values the rest stay zero from the initialiser.
  if (data.size() > 5) throw std::invalid_argument("a client message holds five longs");
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = InternAtom(type);
  event.xclient.format = 32;
  int i = 0;
  for (long value : data) event.xclient.data.l[i++] = value;
  // An empty mask sends the event to the window's creator (ICCCM 4.2.8).
  const long mask =
      destination == Root() ? SubstructureRedirectMask | SubstructureNotifyMask : NoEventMask;
  XSendEvent(dpy_, destination, False, mask, &event);
  XSync(dpy_, False);
}

void XClient::RequestClose(Xid window) const {
  // Source indication 2: a pager or similar acting for the user.
  SendClientMessage(Root(), window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

void XClient::SendDeleteWindow(Xid window) const {
  SendClientMessage(window, window, "WM_PROTOCOLS",
                    {static_cast<long>(InternAtom("WM_DELETE_WINDOW")), CurrentTime});
}

std::map<std::string, int> XClient::ResourceCounts(Xid window) const {
  int count = 0;
  XResType* types = nullptr;
  if (XResQueryClientResources(dpy_, window, &count, &types) == 0) {
    throw std::runtime_error("XClient: XResQueryClientResources failed");
  }
  std::map<std::string, int> out;
  for (int i = 0; i < count; ++i) {
    out[AtomName(types[i].resource_type)] = static_cast<int>(types[i].count);
  }
  if (types != nullptr) XFree(types);
  return out;
}

}  // namespace testx
