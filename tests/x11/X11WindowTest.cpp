// The X11 backend's windows with and without a window manager: what they
// tell the manager, moves that have happened when the call returns, and the
// events the program gets back.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "X11BackendFixture.h"

// Xlib last: its macros would clash with gtest's and the system layer's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace kolmira_x11_test {
namespace {

// The type parameter picks the base fixture: std::false_type runs a test with no window manager,
// std::true_type with openbox. Because the base depends on that parameter, inherited members must
// be reached through this->, and member templates such as NextEvent need the extra template
// keyword in the typed tests.
template <typename WithWm>
class WindowTest : public BackendTest<WithWm::value> {
 protected:
  // A compile-time copy of the parameter, so one test body can branch where the two set-ups have
  // to differ, such as in the frame checks.
  static constexpr bool kWm = WithWm::value;
  using Shown = typename BackendTest<WithWm::value>::Shown;

  // A main window 300 x 200 at (100, 80), with a title of its own.
  Shown ShowMain() {
    // The number goes up before each use, so the titles run "window 1", "window 2" and so on, and
    // a search by title cannot pick up a window from an earlier test.
    return this->ShowMainWindow("window " + std::to_string(++serial_), {100, 80}, {300, 200});
  }
  testx::Box Outer(Xid window) { return this->Client().OuterGeometry(window); }
  bool Has(const std::vector<std::string>& atoms, const std::string& name) {
    return std::find(atoms.begin(), atoms.end(), name) != atoms.end();
  }
  // Static, because gtest builds a new fixture object for each test and a plain member would start
  // again at 0. Each instantiation of the template has its own counter; ManagedWindowTest shares
  // the one of the openbox typed tests.
  static inline int serial_ = 0;
};

using Managers = ::testing::Types<std::false_type, std::true_type>;

// gtest calls GetName with the type's index and puts the result into the suite name, so a failure
// reads WindowTest/Openbox rather than WindowTest/1. The index is not needed, as the type alone
// decides the name.
class ManagerName {
 public:
  template <typename T>
  static std::string GetName(int) {
    return T::value ? "Openbox" : "NoWindowManager";
  }
};

TYPED_TEST_SUITE(WindowTest, Managers, ManagerName);

// The position asked for is that of the outer corner, the frame's when there is one, while the
// size asked for is the client area's. So the test reads x and y from the outer box and width and
// height from the client box.
TYPED_TEST(WindowTest, AShownMainWindowHasItsOuterCornerWhereAsked) {
  const auto shown = this->ShowMain();
  if (this->kWm) {
    // The geometry is read through the frame; on a loaded machine the test
    // may look before openbox has reparented the window.
    EXPECT_TRUE(
        testx::WaitUntil([&] { return this->Client().Frame(shown.Native) != shown.Native; }));
  }
  const testx::Box outer = this->Outer(shown.Native);
  EXPECT_EQ(outer.x, 100);
  EXPECT_EQ(outer.y, 80);
  const testx::Box client = this->Client().ClientGeometry(shown.Native);
  EXPECT_EQ(client.width, 300);
  EXPECT_EQ(client.height, 200);
  // Without a manager there is no frame and both heights are 200, so the comparison holds under
  // openbox alone.
  if (this->kWm) {
    EXPECT_GT(outer.height, client.height) << "openbox adds a title bar";
  }
  EXPECT_TRUE(this->template NextEvent<sys::ExposeEvent>(
      [&](const sys::ExposeEvent& e) { return e.Window == shown.Window; }));
}

// SetWindowPos has to be synchronous: the test reads the geometry over its own connection straight
// after the call, so a move still on its way to the manager would show up as the old position.
TYPED_TEST(WindowTest, SetWindowPosHasMovedTheFrameWhenItReturns) {
  const auto shown = this->ShowMain();
  // The second target repeats the first, so a move that changes nothing must also return and leave
  // the window in place. The last one differs from the starting position by a single pixel in x.
  const sys::Point targets[] = {{250, 170}, {250, 170}, {0, 0}, {37, 611}, {101, 80}};
  for (const sys::Point target : targets) {
    SCOPED_TRACE("to " + std::to_string(target.X) + ", " + std::to_string(target.Y));
    this->System().SetWindowPos(shown.Window, target);
    // Read from a connection of our own, with no wait in between.
    const testx::Box outer = this->Outer(shown.Native);
    EXPECT_EQ(outer.x, target.X);
    EXPECT_EQ(outer.y, target.Y);
    const testx::Box client = this->Client().ClientGeometry(shown.Native);
    const auto extents = this->Client().FrameExtentsOf(shown.Native);
    // A manager publishes the frame extents, so they must be there with openbox and absent without
    // it. The assertion also guards the two lines below, which count a missing extent as 0.
    ASSERT_EQ(extents.has_value(), this->kWm);
    // The same corner worked out the other way round, from the client area minus the frame's
    // border. With a left border of 1 and a title bar of 20, a move to 250, 170 puts the client at
    // 251, 190, and subtracting gives the target again.
    EXPECT_EQ(client.x - (extents ? extents->left : 0), target.X);
    EXPECT_EQ(client.y - (extents ? extents->top : 0), target.Y);
  }
}

// A move that waits for its own confirmation has to read from the event queue while key events may
// already be in it. The test makes sure that those events are kept, in order and with their
// modifiers.
TYPED_TEST(WindowTest, KeysPressedBeforeAMoveAreStillDeliveredAfterIt) {
  const auto shown = this->ShowMain();
  this->System().SetForegroundWindow(shown.Window);
  // Key events go to the window that has the focus, so tapping before the focus has arrived would
  // send them elsewhere.
  ASSERT_TRUE(testx::WaitUntil([&] { return this->Client().HasFocus(shown.Native); }));
  this->Client().TapKey(XK_space);
  this->Client().TapKey(XK_Tab, {XK_Shift_L});
  // The sync makes the server handle the taps before the moves are asked for, which puts the key
  // events ahead of the moves.
  this->Client().Sync();
  this->System().SetWindowPos(shown.Window, {200, 150});
  this->System().SetWindowPos(shown.Window, {220, 150});

  std::vector<sys::KeyEvent> keys;
  bool focused = false;
  // The result of the wait is dropped on purpose: if keys are missing, the comparison at the end
  // fails and prints the ones that did arrive.
  testx::WaitUntil([&] {
    sys::Event event;
    while (this->System().PeekEvent(event)) {
      // Keys the backend reports as Other are left out, so that the list can be compared with
      // exactly the Space and Tab entries below.
      if (const auto* key = std::get_if<sys::KeyEvent>(&event);
          key && key->Code != sys::Key::Other) {
        keys.push_back(*key);
      }
      // Each focus event overwrites the flag, so it ends up holding the last one seen. A focus
      // that came in and was lost again during the moves leaves it false.
      if (const auto* focus = std::get_if<sys::FocusEvent>(&event)) {
        focused = focus->Window == shown.Window && focus->In;
      }
    }
    // Two keys with a press and a release each make four events.
    return keys.size() >= 4;
  });
  EXPECT_TRUE(focused) << "the focus came in and stayed";
  const std::vector<sys::KeyEvent> expected = {
      {shown.Window, true, sys::Key::Space, 0},
      {shown.Window, false, sys::Key::Space, 0},
      {shown.Window, true, sys::Key::Tab, sys::ModShift},
      {shown.Window, false, sys::Key::Tab, sys::ModShift},
  };
  EXPECT_EQ(keys, expected);
}

// The move comes from the test's own connection, not through SetWindowPos. With a manager the
// server redirects such a request to it, and the manager moves the frame; without one the server
// moves the window directly. In both cases the program must be told the outer corner.
TYPED_TEST(WindowTest, AMoveByAnotherClientArrivesAsTheOuterPosition) {
  const auto shown = this->ShowMain();
  XMoveWindow(this->Client().Raw(), shown.Native, 300, 200);
  this->Client().Sync();
  const auto configure =
      this->template NextEvent<sys::ConfigureEvent>([&](const sys::ConfigureEvent& e) {
        // Showing the window can cause configure events of its own, so the predicate asks for the
        // one that carries the new position.
        return e.Position == sys::Point{300, 200};
      });
  ASSERT_TRUE(configure.has_value());
  EXPECT_EQ(configure->Window, shown.Window);
  EXPECT_EQ(configure->ClientSize, (sys::Size{300, 200}));
  EXPECT_EQ(this->Outer(shown.Native).x, 300);
}

// Closing is a request, not an act: the window must outlive the first event, since the second half
// of the test sends another request to the same window.
TYPED_TEST(WindowTest, ACloseRequestBecomesACloseEvent) {
  const auto shown = this->ShowMain();
  this->Client().SendDeleteWindow(shown.Native);
  this->System().WaitEvent();  // returns: an event is on its way
  EXPECT_TRUE(this->template NextEvent<sys::CloseEvent>(
      [&](const sys::CloseEvent& e) { return e.Window == shown.Window; }));
  // _NET_CLOSE_WINDOW is addressed to the window manager, which passes it on to the window; with
  // no manager nobody would answer.
  if (!this->kWm) return;
  this->Client().RequestClose(shown.Native);  // _NET_CLOSE_WINDOW, as a task bar does
  EXPECT_TRUE(this->template NextEvent<sys::CloseEvent>(
      [&](const sys::CloseEvent& e) { return e.Window == shown.Window; }));
}

// A fixed size is expressed to a manager as equal minimum and maximum sizes. Both must follow the
// new size: limits left at 300 x 200 would contradict a client area of 200 x 150.
TYPED_TEST(WindowTest, SetClientSizeResizesAndKeepsTheSizeFixed) {
  const auto shown = this->ShowMain();
  this->System().SetClientSize(shown.Window, {200, 150});
  const testx::Box client = this->Client().ClientGeometry(shown.Native);
  EXPECT_EQ(client.width, 200);
  EXPECT_EQ(client.height, 150);
  const auto hints = this->Client().NormalHints(shown.Native);
  ASSERT_TRUE(hints.has_value());
  EXPECT_EQ(hints->minWidth, 200);
  EXPECT_EQ(hints->maxWidth, 200);
  EXPECT_EQ(hints->minHeight, 150);
  EXPECT_EQ(hints->maxHeight, 150);
}

TYPED_TEST(WindowTest, HiddenWindowsAreWithdrawn) {
  const auto shown = this->ShowMain();
  this->System().ShowWindow(shown.Window, sys::ShowCmd::Hide);
  // Hiding is given time to take effect, whereas the show below is checked at once, so ShowWindow
  // may not return before the window is viewable again.
  EXPECT_TRUE(testx::WaitUntil([&] { return !this->Client().Viewable(shown.Native); }));
  this->System().ShowWindow(shown.Window, sys::ShowCmd::Normal);
  EXPECT_TRUE(this->Client().Viewable(shown.Native));
  this->System().SetWindowPos(shown.Window, {150, 90});
  EXPECT_EQ(this->Outer(shown.Native).x, 150);
}

// Child rectangles are given as left, top, right and bottom. X has no windows of zero width or
// height, so an empty rectangle has to be carried out by unmapping the child, and a later
// non-empty one by mapping it again.
TYPED_TEST(WindowTest, AnEmptyRectangleHidesAChildAndANonEmptyOneShowsItAgain) {
  const auto shown = this->ShowMain();
  const sys::WindowId child =
      this->System().CreateChildWindow(shown.Window, {10, 10, 60, 30}, 0xF0F0F0);
  const sys::WindowId hidden =
      this->System().CreateChildWindow(shown.Window, {70, 10, 90, 30}, 0xF0F0F0);
  this->System().ShowWindow(child, sys::ShowCmd::Normal);
  this->System().GetTickCount();
  // XQueryTree lists children from the bottom of the stack to the top, and a new window is put on
  // top, so index 0 is the child created first and index 1 the hidden one.
  const std::vector<Xid> children = this->Client().Children(shown.Native);
  ASSERT_EQ(children.size(), 2u);
  const Xid native = children[0];
  EXPECT_TRUE(this->Client().Viewable(native));

  // Left and right are both 20, which makes the width 0.
  this->System().MoveChildWindow(child, {20, 20, 20, 40});
  this->System().MoveChildWindow(hidden, {80, 20, 100, 40});
  this->System().GetTickCount();
  EXPECT_FALSE(this->Client().Viewable(native));
  EXPECT_FALSE(this->Client().Viewable(children[1])) << "a move does not show a hidden child";

  // The size comes from the differences: 45 - 20 = 25 wide and 32 - 20 = 12 high, as compared
  // below. The child's position is relative to its parent's client area, hence the parent's origin
  // in the expected box.
  this->System().MoveChildWindow(child, {20, 20, 45, 32});
  this->System().GetTickCount();
  EXPECT_TRUE(this->Client().Viewable(native));
  const testx::Box parent = this->Client().ClientGeometry(shown.Native);
  EXPECT_EQ(this->Client().ClientGeometry(native),
            (testx::Box{parent.x + 20, parent.y + 20, 25, 12}));
}

TYPED_TEST(WindowTest, PointerEventsAreInTheClientsCoordinates) {
  const auto shown = this->ShowMain();
  const testx::Box client = this->Client().ClientGeometry(shown.Native);
  // The pointer first goes to 30, 40 and the click lands one pixel further on, so the expected 31,
  // 41 can come from the click's own position and not from the earlier motion.
  this->Client().MovePointer(client.x + 30, client.y + 40);
  this->Client().Click(client.x + 31, client.y + 41, 3);
  const auto press = this->template NextEvent<sys::PointerEvent>(
      [](const sys::PointerEvent& e) { return e.Action == sys::PointerAction::Press; });
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->Window, shown.Window);
  EXPECT_EQ(press->Where, (sys::Point{31, 41}));
  EXPECT_EQ(press->Button, 3);
  EXPECT_TRUE(this->template NextEvent<sys::PointerEvent>(
      [](const sys::PointerEvent& e) { return e.Action == sys::PointerAction::Release; }));
  // 50 pixels beyond the right edge of the client area, at 350 in its coordinates, so that the
  // pointer is past a thin frame border as well.
  this->Client().MovePointer(client.x + client.width + 50, client.y + 40);
  EXPECT_TRUE(this->template NextEvent<sys::PointerEvent>(
      [](const sys::PointerEvent& e) { return e.Action == sys::PointerAction::Leave; }));
}

// Only a window manager minimizes, frames and keeps a dialog modal.
using ManagedWindowTest = WindowTest<std::true_type>;

TEST_F(ManagedWindowTest, TheManagerIsToldWhatKindOfWindowItIs) {
  // A title outside Latin-1, so it survives only if it travels as UTF-8.
  const auto shown = ShowMainWindow("ウィンドウ", {100, 80}, {300, 200});
  testx::XClient& x = Client();
  EXPECT_EQ(x.Utf8Property(shown.Native, "_NET_WM_NAME"), "ウィンドウ");
  EXPECT_EQ(x.WmClass(shown.Native), (std::pair<std::string, std::string>{"kolmira", "Kolmira"}));
  EXPECT_EQ(x.Cardinals(shown.Native, "_NET_WM_PID"),
            (std::vector<std::uint32_t>{static_cast<std::uint32_t>(getpid())}));
  EXPECT_TRUE(x.StringProperty(shown.Native, "WM_CLIENT_MACHINE").has_value());
  const auto hints = x.Hints(shown.Native);
  ASSERT_TRUE(hints.has_value());
  EXPECT_EQ(hints->input, true);
  // The application window is not viewable, so the search must include unmapped windows to find
  // it. It is the group leader: both windows name it in their hints, itself included.
  const auto apps = x.FindWindows({.title = "ウィンドウ", .viewableOnly = false});
  ASSERT_EQ(apps.size(), 2u) << "the application window and the main window";
  // The two matches may come in either order, so the one that is not the main window is taken.
  const Xid app = apps[0] == shown.Native ? apps[1] : apps[0];
  EXPECT_EQ(hints->windowGroup, app);
  EXPECT_EQ(x.Hints(app)->windowGroup, app);
  const auto normal = x.NormalHints(shown.Native);
  ASSERT_TRUE(normal.has_value());
  // The user-position flag asks the manager to keep the given position instead of choosing one,
  // and north-west gravity makes that position refer to the frame's outer corner.
  EXPECT_TRUE(normal->userPosition);
  EXPECT_EQ(normal->gravity, NorthWestGravity);
  EXPECT_EQ(normal->minWidth, 300);
  EXPECT_EQ(normal->maxHeight, 200);
  const auto protocols = x.Atoms(shown.Native, "WM_PROTOCOLS");
  EXPECT_TRUE(protocols && Has(*protocols, "WM_DELETE_WINDOW"));
  EXPECT_EQ(x.Atoms(shown.Native, "_NET_WM_WINDOW_TYPE"),
            (std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"}));
  // A compositing manager may leave the main window uncomposited.
  EXPECT_EQ(x.Cardinals(shown.Native, "_NET_WM_BYPASS_COMPOSITOR"),
            (std::vector<std::uint32_t>{1}));
  System().SetWindowText(shown.Window, "Grüße");
  System().GetTickCount();
  EXPECT_EQ(x.Utf8Property(shown.Native, "_NET_WM_NAME"), "Grüße");
  // In Latin-1 ü is the byte FC and ß is DF. The literal is split because e is a hex digit:
  // written in one piece, it would be read as part of the escape that starts with DF.
  EXPECT_EQ(x.StringProperty(shown.Native, "WM_NAME"),
            "Gr\xFC\xDF"
            "e")
      << "Latin-1";
  // openbox works out the allowed actions from the fixed size and the hints.
  const auto actions = x.Atoms(shown.Native, "_NET_WM_ALLOWED_ACTIONS");
  ASSERT_TRUE(actions.has_value());
  EXPECT_TRUE(Has(*actions, "_NET_WM_ACTION_MINIMIZE"));
  EXPECT_TRUE(Has(*actions, "_NET_WM_ACTION_CLOSE"));
  EXPECT_FALSE(Has(*actions, "_NET_WM_ACTION_RESIZE"));
  EXPECT_FALSE(Has(*actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
}

// The dialog is tied to its owner in two ways: the transient-for property names the main window
// itself, and both windows belong to the same group.
TEST_F(ManagedWindowTest, AModalDialogStaysWithItsOwner) {
  const auto main = ShowMain();
  sys::TopWindowParams params;
  params.Kind = sys::WindowKind::ModalDialog;
  params.Owner = main.Window;
  params.Caption = "dialog";
  params.Position = {150, 120};
  params.ClientSize = {200, 100};
  const sys::WindowId dialog = System().CreateTopWindow(params);
  System().ShowWindow(dialog, sys::ShowCmd::Normal);
  // The test knows the dialog by its backend id only, so it looks up the X window by its caption.
  const auto native = Client().WaitForWindow({.title = "dialog"});
  ASSERT_TRUE(native.has_value());
  testx::XClient& x = Client();
  EXPECT_EQ(x.Property32(*native, "WM_TRANSIENT_FOR", "WINDOW"),
            (std::vector<std::uint32_t>{static_cast<std::uint32_t>(main.Native)}));
  EXPECT_EQ(x.Hints(*native)->windowGroup, x.Hints(main.Native)->windowGroup);
  EXPECT_EQ(x.Atoms(*native, "_NET_WM_WINDOW_TYPE"),
            (std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"}));
  // The desktop's compositing stays on for a dialog (kwin_x11 would
  // suspend it for the whole screen).
  EXPECT_FALSE(x.Cardinals(*native, "_NET_WM_BYPASS_COMPOSITOR").has_value());
  const auto state = x.Atoms(*native, "_NET_WM_STATE");
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(Has(*state, "_NET_WM_STATE_MODAL"));
  EXPECT_TRUE(Has(*state, "_NET_WM_STATE_SKIP_TASKBAR"));
  // Move and close, no minimize box (openbox still offers to minimize it).
  EXPECT_EQ(x.Property32(*native, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS"),
            (std::vector<std::uint32_t>{0x3, 0x24, 0x1A, 0, 0}));
  EXPECT_EQ(Outer(*native).x, 150);
  System().DestroyWindow(dialog);
}

TEST_F(ManagedWindowTest, MinimizingAndRestoringAreReported) {
  const auto shown = ShowMain();
  // Kept so that the end of the restore can be recognised: the frame must be back at this exact
  // box before the next move is tried.
  const testx::Box before = Outer(shown.Native);
  System().ShowWindow(shown.Window, sys::ShowCmd::Minimize);
  EXPECT_TRUE(
      NextEvent<sys::ShowStateEvent>([](const sys::ShowStateEvent& e) { return e.Iconic; }));
  // WM_STATE is written by the manager, so this checks the manager's own record and not just what
  // the backend reported.
  EXPECT_EQ(Client().WmState(shown.Native), 3);
  System().ShowWindow(shown.Window, sys::ShowCmd::Normal);
  EXPECT_TRUE(Client().Viewable(shown.Native));
  EXPECT_TRUE(
      NextEvent<sys::ShowStateEvent>([](const sys::ShowStateEvent& e) { return !e.Iconic; }));
  // openbox animates the restore and carries out a move only once the
  // animation is over: wait until the frame is whole again.
  EXPECT_TRUE(testx::WaitUntil([&] { return Outer(shown.Native) == before; }));
  System().SetWindowPos(shown.Window, {160, 100});
  EXPECT_EQ(Outer(shown.Native).x, 160);
}

}  // namespace
}  // namespace kolmira_x11_test
