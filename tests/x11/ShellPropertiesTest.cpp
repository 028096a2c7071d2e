// What the program tells the window manager about its windows, and what
// the window manager may then do with them: one task-bar entry, a fixed
// size, minimizing and restoring.
#include <algorithm>
#include <string>
#include <vector>

#include "ShellFixture.h"

namespace kolmira_shell_test {
namespace {

// Atom lists carry no promised order, so the tests look for names instead of comparing positions.
bool Contains(const std::vector<std::string>& atoms, const std::string& name) {
  return std::find(atoms.begin(), atoms.end(), name) != atoms.end();
}

class ShellPropertiesTest : public ShellWmTest {};

TEST_P(ShellPropertiesTest, NamesItsWindowsAndTheirGroup) {
  auto& program = Run();
  const Xid main = WaitForMain(program);
  ASSERT_NE(main, 0u);
  auto& x = Client();
  EXPECT_EQ(x.StringProperty(main, "WM_NAME"), kTitle);
  EXPECT_EQ(x.Utf8Property(main, "_NET_WM_NAME"), kTitle);
  EXPECT_EQ(x.WmClass(main), (std::pair<std::string, std::string>{"kolmira", "Kolmira"}));
  EXPECT_EQ(x.Cardinals(main, "_NET_WM_PID"),
            std::vector<std::uint32_t>{static_cast<std::uint32_t>(program.Pid())});
  const auto protocols = x.Atoms(main, "WM_PROTOCOLS");
  ASSERT_TRUE(protocols);
  EXPECT_TRUE(Contains(*protocols, "WM_DELETE_WINDOW"));

  // 32 x 32 ARGB: a transparent strip along the top, opaque in the middle.
  const auto icon = x.Cardinals(main, "_NET_WM_ICON");
  ASSERT_TRUE(icon);
  // Width and height come first, then one value per pixel: 2 + 1024 = 1026.
  ASSERT_EQ(icon->size(), 2u + 32 * 32);
  EXPECT_EQ((*icon)[0], 32u);
  EXPECT_EQ((*icon)[1], 32u);
  // Pixels are stored row by row with alpha in the top byte, so (16, 16) is element 2 + 16 * 32 +
  // 16 = 530.
  auto alpha = [&](int px, int py) { return (*icon)[2 + py * 32 + px] >> 24; };
  int transparent = 0;
  for (int py = 0; py < 3; ++py) {
    for (int px = 0; px < 32; ++px) transparent += alpha(px, py) == 0 ? 1 : 0;
  }
  EXPECT_GT(transparent, 0);
  EXPECT_EQ(alpha(16, 16), 0xFFu);
  EXPECT_EQ(alpha(8, 10), 0xFFu);

  // The application window leads the group, titled and with the icon, but
  // never shown.
  const auto hints = x.Hints(main);
  // The group hint is optional; without it there would be no leader to inspect below.
  ASSERT_TRUE(hints && hints->windowGroup);
  const Xid leader = *hints->windowGroup;
  ASSERT_NE(leader, main);
  ASSERT_TRUE(x.Exists(leader));
  EXPECT_FALSE(x.Viewable(leader));
  EXPECT_EQ(x.WmClass(leader), x.WmClass(main));
  EXPECT_EQ(x.StringProperty(leader, "WM_NAME"), kTitle);
  EXPECT_TRUE(x.Cardinals(leader, "_NET_WM_ICON"));
  const Box leaderBox = x.ClientGeometry(leader);
  EXPECT_EQ(leaderBox.width, 1);
  EXPECT_EQ(leaderBox.height, 1);
}

// A task bar lists the viewable, managed top-level windows that are neither
// transient nor marked to skip it.
TEST_P(ShellPropertiesTest, MakesOneTaskBarEntry) {
  auto& program = Run();
  const Xid main = WaitForMain(program);
  ASSERT_NE(main, 0u);
  auto& x = Client();
  // The search gives no title, so a second viewable top-level window under any name would fail
  // this.
  EXPECT_EQ(x.FindWindows({.pid = program.Pid()}), std::vector<Xid>{main});
  // 1 is NormalState. The window manager is the one that writes WM_STATE, so without one there is
  // nothing to wait for.
  if (GetParam()) {
    EXPECT_TRUE(testx::WaitUntil([&] { return x.WmState(main) == 1; }));
  }
  EXPECT_FALSE(x.Property32(main, "WM_TRANSIENT_FOR", "WINDOW"));
  const auto state = x.Atoms(main, "_NET_WM_STATE");
  // A missing property passes, as nothing then marks the window to be skipped. The type below is
  // treated alike: a window without one that is not transient counts as normal.
  if (state) {
    EXPECT_FALSE(Contains(*state, "_NET_WM_STATE_SKIP_TASKBAR"));
  }
  const auto type = x.Atoms(main, "_NET_WM_WINDOW_TYPE");
  if (type) {
    EXPECT_EQ(*type, std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
  }
}

TEST_P(ShellPropertiesTest, AsksForAFixedSize) {
  const Xid main = WaitForMain(Run());
  ASSERT_NE(main, 0u);
  const auto hints = Client().NormalHints(main);
  ASSERT_TRUE(hints);
  // Equal minimum and maximum sizes are how an X11 window asks not to be resized.
  ASSERT_TRUE(hints->hasMinSize && hints->hasMaxSize);
  EXPECT_EQ(hints->minWidth, kClientWidth);
  EXPECT_EQ(hints->minHeight, kClientHeight);
  EXPECT_EQ(hints->maxWidth, kClientWidth);
  EXPECT_EQ(hints->maxHeight, kClientHeight);
  ASSERT_TRUE(hints->hasGravity);
  EXPECT_EQ(hints->gravity, 1) << "NorthWestGravity";
  // The allowed actions are published by the window manager, so the rest applies only under
  // openbox.
  if (!GetParam()) return;
  std::optional<std::vector<std::string>> actions;
  // The lambda stores each reading in `actions`, so the loops below check the very list that ended
  // the wait.
  ASSERT_TRUE(testx::WaitUntil(
      [&] { return (actions = Client().Atoms(main, "_NET_WM_ALLOWED_ACTIONS")).has_value(); }));
  for (const char* absent :
       {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
    EXPECT_FALSE(Contains(*actions, absent)) << absent;
  }
  for (const char* present :
       {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"}) {
    EXPECT_TRUE(Contains(*actions, present)) << present;
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellPropertiesTest, ::testing::Values(false, true), ManagerName);

class ShellOpenboxTest : public ShellTest {
 protected:
  void SetUp() override { StartServer(true); }

  // openbox handles client messages and input in the order they arrive: once
  // the window is kept above others, every earlier request has been dealt
  // with.
  bool Settle(Xid window) {
    auto& x = Client();
    const long add = 1, remove = 0;
    const long above = static_cast<long>(x.InternAtom("_NET_WM_STATE_ABOVE"));
    // The values are the action (1 adds, 0 removes), the first atom, no second atom, and 2 for a
    // request made by a pager.
    x.SendClientMessage(x.Root(), window, "_NET_WM_STATE", {add, above, 0, 2});
    const bool settled = testx::WaitUntil([&] {
      const auto state = x.Atoms(window, "_NET_WM_STATE");
      return state && Contains(*state, "_NET_WM_STATE_ABOVE");
    });
    // Sent even when the wait timed out; the result was saved beforehand, so taking the state back
    // does not alter it.
    x.SendClientMessage(x.Root(), window, "_NET_WM_STATE", {remove, above, 0, 2});
    return settled;
  }
  // openbox animates a restore, so the frame may still be on its way.
  void ExpectFixedAtTheCorner(Xid main) {
    auto& x = Client();
    // Size is taken from the client area but position from the frame, since under a title bar the
    // client area itself does not start at 0, 0. Both are read afresh on each poll.
    const auto atTheCorner = [&] {
      const Box client = x.ClientGeometry(main);
      const Box frame = x.OuterGeometry(main);
      return client.width == kClientWidth && client.height == kClientHeight && frame.x == 0 &&
             frame.y == 0;
    };
    EXPECT_TRUE(testx::WaitUntil(atTheCorner))
        << "client " << x.ClientGeometry(main) << ", frame " << x.OuterGeometry(main);
  }
};

TEST_F(ShellOpenboxTest, RefusesToBeMaximized) {
  const Xid main = WaitForMain(Run());
  ASSERT_NE(main, 0u);
  auto& x = Client();
  const long add = 1;
  // One message may name two states, so both directions are requested together, as a pager would
  // maximize a window.
  x.SendClientMessage(x.Root(), main, "_NET_WM_STATE",
                      {add, static_cast<long>(x.InternAtom("_NET_WM_STATE_MAXIMIZED_VERT")),
                       static_cast<long>(x.InternAtom("_NET_WM_STATE_MAXIMIZED_HORZ")), 2});
  // The checks below expect nothing to have changed, which would also hold if openbox had not yet
  // read the request. Settling first rules that out.
  ASSERT_TRUE(Settle(main));
  ExpectFixedAtTheCorner(main);
  const auto state = x.Atoms(main, "_NET_WM_STATE");
  ASSERT_TRUE(state);
  EXPECT_FALSE(Contains(*state, "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_FALSE(Contains(*state, "_NET_WM_STATE_MAXIMIZED_HORZ"));

  // The title bar's maximize button (left of the close button in openbox's
  // default theme) does nothing either.
  const Box frame = x.OuterGeometry(main);
  const auto extents = x.FrameExtentsOf(main);
  ASSERT_TRUE(extents);
  // Half the top extent is the middle of the title bar. The button is found from the right edge:
  // in a frame 602 wide at x = 0, the click lands at 575.
  x.Click(frame.x + frame.width - 27, frame.y + extents->top / 2);
  ASSERT_TRUE(Settle(main));
  ExpectFixedAtTheCorner(main);
}

TEST_F(ShellOpenboxTest, IsMinimizedAndRestoredAtTheCorner) {
  auto& program = Run();
  const Xid main = WaitForMain(program);
  ASSERT_NE(main, 0u);
  auto& x = Client();
  // 3 is IconicState, both as the value requested here and as the WM_STATE openbox then reports.
  const long iconic = 3;
  x.SendClientMessage(x.Root(), main, "WM_CHANGE_STATE", {iconic});
  EXPECT_TRUE(testx::WaitUntil([&] { return x.WmState(main) == 3 && !x.Viewable(main); }));
  // Minimizing must only hide the window; the program has to keep running to be restored.
  EXPECT_TRUE(program.Running());

  // The values are the source (2, a pager), a timestamp and the requester's active window, the
  // last two left at 0.
  const long fromPager = 2;
  x.SendClientMessage(x.Root(), main, "_NET_ACTIVE_WINDOW", {fromPager, 0, 0});
  EXPECT_TRUE(testx::WaitUntil([&] { return x.WmState(main) == 1 && x.Viewable(main); }));
  ExpectFixedAtTheCorner(main);
  EXPECT_TRUE(WaitForFocus(main));
  // X need not keep the contents of an unmapped window, so white label pixels show that the
  // program painted again after the restore.
  EXPECT_TRUE(testx::WaitUntil([&] { return CountIn(ReadClient(main), kLabel1, kWhite) > 0; }))
      << "not repainted after the restore";
  EXPECT_EQ(ReadClient(main).At(kEmptySpots[0].x, kEmptySpots[0].y), kBlack);
}

}  // namespace
}  // namespace kolmira_shell_test
