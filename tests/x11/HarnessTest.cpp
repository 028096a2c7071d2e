// The harness itself: servers come up as asked, and what XClient reads and
// sends is what the server really holds.
#include <gtest/gtest.h>

#include <csignal>

#include "harness/Program.h"
#include "harness/XClient.h"
#include "harness/XServer.h"

// Xlib last: its macros would clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace testx {
namespace {

// Both colour channels are non-zero, so a teal pixel can't be mistaken for the Rgb{} expected
// beside the window on a bare server.
constexpr Rgb kTeal = Rgb::Hex(0x008080);

// The next event of `type` on the connection (and for a key, of that
// keysym), waiting a bounded time.
std::optional<XEvent> NextEvent(const XClient& x, int type, KeySym key = NoSymbol) {
  // Takes events off the queue until one matches and drops those before it; later ones stay for
  // the next call. Callers must therefore ask for events in the order they arrive.
  std::optional<XEvent> found;
  WaitUntil([&] {
    while (!found && XPending(x.Raw()) > 0) {
      XEvent e;
      XNextEvent(x.Raw(), &e);
      // Keysym index 0 is the key's unshifted symbol, so Shift+A still matches XK_a. The type is
      // tested first because xkey is meaningful only for key events; a caller that passes a keysym
      // must ask for a key event type.
      if (e.type == type && (key == NoSymbol || XLookupKeysym(&e.xkey, 0) == key)) found = e;
    }
    return found.has_value();
  });
  return found;
}

TEST(XServerTest, BareServerHasNoWindowManagerAndCarriesResources) {
  XServer server(false, "Xft.dpi: 120\n");
  EXPECT_FALSE(server.HasWindowManager());
  XClient x(server.Display());
  EXPECT_FALSE(x.Property32(x.Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW"));
  EXPECT_EQ(x.StringProperty(x.Root(), "RESOURCE_MANAGER"), "Xft.dpi: 120\n");
}

TEST(XServerTest, WindowManagerHasClaimedTheScreen) {
  XServer server(true);
  ASSERT_TRUE(server.HasWindowManager());
  XClient x(server.Display());
  const auto check = x.Property32(x.Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW");
  ASSERT_TRUE(check && check->size() == 1);
  // The window named on the root must carry the same property pointing at itself, which a leftover
  // id from a manager that is gone would not.
  EXPECT_EQ(x.Property32(check->front(), "_NET_SUPPORTING_WM_CHECK", "WINDOW"), check);
}

TEST(XServerTest, ServersRunSideBySide) {
  XServer a(false), b(false);
  EXPECT_NE(a.Display(), b.Display());
  XClient xa(a.Display()), xb(b.Display());
  // The window is made on one server only; finding it through the other connection would mean that
  // both clients reached the same display.
  const Xid w = xa.CreateWindow({10, 10, 20, 20}, kTeal);
  EXPECT_EQ(xa.FindWindows({.wmClass = "testx"}), std::vector<Xid>{w});
  EXPECT_TRUE(xb.FindWindows({.wmClass = "testx"}).empty());
}

TEST(XClientTest, ReadsBackAWindowOnABareServer) {
  XServer server(false);
  XClient x(server.Display());
  const Xid w = x.CreateWindow({100, 50, 40, 30}, kTeal);
  EXPECT_EQ(x.WaitForWindow({.wmClass = "Testx"}), w);
  // With no window manager nothing reparents the window, so it is its own frame and the client and
  // outer boxes coincide.
  EXPECT_EQ(x.Frame(w), w);
  EXPECT_EQ(x.ClientGeometry(w), (Box{100, 50, 40, 30}));
  EXPECT_EQ(x.OuterGeometry(w), (Box{100, 50, 40, 30}));
  EXPECT_TRUE(x.ReadWindow(w, {0, 0, 40, 30}).All(kTeal));
  // One pixel more than the window on each side: the window starts at (1, 1) of this grid, so (0,
  // 0) lies outside it, and exactly 1200 teal pixels means none are missing or spilled.
  const auto screen = x.ReadScreen({99, 49, 42, 32});
  EXPECT_EQ(screen.Count(kTeal), 40 * 30);
  EXPECT_EQ(screen.At(0, 0), Rgb{});
  EXPECT_GE(x.ResourceCounts(w)["WINDOW"], 1);
  EXPECT_EQ(x.ErrorCount(), 0);
}

TEST(XClientTest, ReadsAFramedWindowUnderTheWindowManager) {
  XServer server(true);
  XClient x(server.Display());
  const Xid w = x.CreateWindow({200, 100, 60, 40}, kTeal);
  // The manager works asynchronously. Geometry read before it has set the extents and the normal
  // state (1) could be that of a window not yet framed.
  ASSERT_TRUE(WaitUntil([&] { return x.FrameExtentsOf(w).has_value(); }));
  ASSERT_TRUE(WaitUntil([&] { return x.WmState(w) == 1; }));
  const auto extents = *x.FrameExtentsOf(w);
  const Box outer = x.OuterGeometry(w);
  const Box client = x.ClientGeometry(w);
  EXPECT_NE(x.Frame(w), w);
  EXPECT_EQ(client.x - outer.x, extents.left);
  EXPECT_EQ(client.y - outer.y, extents.top);
  EXPECT_EQ(outer.width, client.width + extents.left + extents.right);
  EXPECT_TRUE(WaitUntil([&] { return x.ReadScreen(client).All(kTeal); }));
}

TEST(XClientTest, FindsWindowsByTitleAndSkipsUnmappedOnes) {
  XServer server(false);
  XClient x(server.Display());
  const Xid shown = x.CreateWindow({0, 0, 10, 10}, kTeal);
  const Xid hidden = x.CreateWindow({20, 0, 10, 10}, kTeal);
  XStoreName(x.Raw(), hidden, "hidden one");
  XUnmapWindow(x.Raw(), hidden);
  x.Sync();
  // Both windows have this class, so only the skipping of unmapped ones keeps the hidden one out.
  EXPECT_EQ(x.FindWindows({.wmClass = "testx"}), std::vector<Xid>{shown});
  EXPECT_EQ(x.FindWindows({.title = "hidden one", .viewableOnly = false}),
            std::vector<Xid>{hidden});
  EXPECT_FALSE(x.WaitForWindow({.wmClass = "nobody"}, std::chrono::milliseconds(50)));
}

TEST(XClientTest, FakeInputReachesTheWindow) {
  XServer server(false);
  XClient x(server.Display());
  const Xid w = x.CreateWindow({10, 10, 50, 50}, kTeal);
  // Events are delivered only if selected beforehand, and keys go to the focus window, which no
  // manager sets here; both calls must precede the input.
  XSelectInput(x.Raw(), w, ButtonPressMask | KeyPressMask);
  XSetInputFocus(x.Raw(), w, RevertToParent, CurrentTime);
  x.Click(30, 40);
  const auto click = NextEvent(x, ButtonPress);
  ASSERT_TRUE(click);
  // Event coordinates are relative to the window at (10, 10): 30 - 10 = 20 and 40 - 10 = 30.
  EXPECT_EQ(click->xbutton.x, 20);
  EXPECT_EQ(click->xbutton.y, 30);
  EXPECT_TRUE(x.HasFocus(w));
  x.TapKey(XK_a, {XK_Shift_L});
  // Shift's own press arrives first; asking for XK_a skips it.
  const auto key = NextEvent(x, KeyPress, XK_a);
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->xkey.state & ShiftMask);
}

TEST(XClientTest, CloseRequestGoesThroughTheWindowManager) {
  XServer server(true);
  XClient x(server.Display());
  const Xid w = x.CreateWindow({10, 10, 50, 50}, kTeal);
  ::Atom deleteWindow = x.InternAtom("WM_DELETE_WINDOW");
  // Announced before the close request, since a manager sends the delete message only to windows
  // that list the protocol.
  XSetWMProtocols(x.Raw(), w, &deleteWindow, 1);
  x.RequestClose(w);
  const auto message = NextEvent(x, ClientMessage);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->xclient.message_type, x.InternAtom("WM_PROTOCOLS"));
  EXPECT_EQ(static_cast<Xid>(message->xclient.data.l[0]), deleteWindow);
}

TEST(XClientTest, AFailedReadThrowsAndIsCounted) {
  XServer server(false);
  XClient x(server.Display());
  const Xid w = x.CreateWindow({0, 0, 10, 10}, kTeal);
  x.DestroyWindow(w);
  EXPECT_THROW(x.ReadWindow(w, {0, 0, 10, 10}), std::runtime_error);
  EXPECT_FALSE(x.Exists(w));
  // A lower bound, as more than one request may fail on the destroyed window.
  EXPECT_GE(x.ErrorCount(), 1);
}

TEST(ProgramTest, CapturesOutputAndExitStatus) {
  // The child shell expands both variables, so its output shows what environment it really
  // received.
  Program p({.display = ":99",
             .arguments = {"-c", "echo \"$DISPLAY $EXTRA\"; echo oops >&2; exit 3"},
             .environment = {"EXTRA=yes"},
             .executable = "/bin/sh"});
  EXPECT_EQ(p.WaitExit(), 3);
  EXPECT_FALSE(p.Running());
  EXPECT_EQ(p.Stdout(), ":99 yes\n");
  EXPECT_EQ(p.Stderr(), "oops\n");
}

TEST(ProgramTest, ASignalEndsIt) {
  Program p({.display = ":99", .arguments = {"30"}, .executable = "sleep"});
  EXPECT_FALSE(p.WaitExit(std::chrono::milliseconds(20)));
  p.Signal(SIGTERM);
  // A death by signal is reported the way shells do it: 128 + 15 = 143 for SIGTERM.
  EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
}

TEST(ProgramTest, AMissingProgramThrows) {
  EXPECT_THROW(Program(Program::Options{.display = ":99", .executable = "/nonexistent/kolmira"}),
               std::runtime_error);
}

}  // namespace
}  // namespace testx
