// The error report on a real server, driven through the fixture program
// (fixtures/ErrorFixture.cpp): an exception from a handler or from start-up
// shows a modal box; while it is open the other windows get no input.
#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "ShellFixture.h"

// Xlib last: its macros would clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace kolmira_shell_test {
namespace {

using namespace std::chrono_literals;

// The fixture's window, in client coordinates.
constexpr Box kFailButton{100, 120, 100, 40};
constexpr Box kFixtureLabel{10, 10, 280, 32};
// The box's stop icon and, right of it, its text.
constexpr Box kStopIcon{12, 12, 32, 32};
constexpr int kTextLeft = 56;
bool Differ(const PixelGrid& a, const PixelGrid& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return true;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.At(x, y) != b.At(x, y)) return true;
    }
  }
  return false;
}

// How long the tests watch for something that must not happen.
constexpr auto kQuiet = 500ms;

class ErrorReportX11 : public ShellTest {
 protected:
  // The fixture's window once it shows its label.
  Xid WaitForFixture(const testx::Program& program) {
    const auto main = WaitForWindow(program, kFixtureTitle);
    if (!main) {
      ADD_FAILURE() << "no fixture window; stderr:\n" << program.Stderr();
      return 0;
    }
    if (!testx::WaitUntil([&] { return CountIn(ReadClient(*main), kFixtureLabel, kWhite) > 0; })) {
      ADD_FAILURE() << "the fixture window never showed its label";
    }
    return *main;
  }
  PixelGrid ReadLabel(Xid main) {
    const Box client = Client().ClientGeometry(main);
    return Client().ReadScreen({client.x + kFixtureLabel.x, client.y + kFixtureLabel.y,
                                kFixtureLabel.width, kFixtureLabel.height});
  }
  void ClickFail(Xid main) {
    const Box client = Client().ClientGeometry(main);
    Client().Click(client.x + kFailButton.x + kFailButton.width / 2,
                   client.y + kFailButton.y + kFailButton.height / 2);
  }
  // The program's message boxes: its viewable windows titled like the
  // application.
  std::vector<Xid> Boxes(const testx::Program& program) { return Windows(program, kTitle); }
  std::optional<Xid> WaitForBox(const testx::Program& program) {
    const auto box = WaitForWindow(program, kTitle);
    if (!box) ADD_FAILURE() << "no message box; stderr:\n" << program.Stderr();
    return box;
  }
  bool WaitUntilNoBox(const testx::Program& program) {
    return testx::WaitUntil([&] { return Boxes(program).empty(); });
  }
  void ClickOk(Xid box) {
    const auto children = Client().Children(box);
    ASSERT_EQ(children.size(), 1u) << "the OK button is the box's only child window";
    const Box ok = Client().ClientGeometry(children.front());
    Client().Click(ok.x + ok.width / 2, ok.y + ok.height / 2);
  }

  // A stop icon, text right of it, and an OK button below both.
  void ExpectReportLooks(Xid box) {
    PixelGrid grid;
    EXPECT_TRUE(testx::WaitUntil([&] {
      grid = ReadClient(box);
      return CountIn(grid, kStopIcon, IsRed) > 200;
    })) << "no red stop icon";
    const Box text{kTextLeft, kStopIcon.y, grid.Width() - kTextLeft, kStopIcon.height};
    EXPECT_GT(CountIn(grid, text, IsDark), 10) << "no text right of the icon";
    EXPECT_EQ(CountIn(grid, text, IsRed), 0);
    const auto children = Client().Children(box);
    ASSERT_EQ(children.size(), 1u);
    const Box ok = GeometryInParent(children.front(), box);
    EXPECT_GE(ok.y, kStopIcon.y + kStopIcon.height);
    EXPECT_GT(ok.width, 0);
    EXPECT_GT(ok.height, 0);
    EXPECT_GT(CountIn(grid, ok, kButtonFace), 0);
  }
  // A dialog kept above its owner, which is blocked while it is open.
  void ExpectModalFor(Xid box, Xid owner) {
    auto& x = Client();
    const auto type = x.Atoms(box, "_NET_WM_WINDOW_TYPE");
    ASSERT_TRUE(type && !type->empty());
    EXPECT_EQ(type->front(), "_NET_WM_WINDOW_TYPE_DIALOG");
    EXPECT_EQ(x.Property32(box, "WM_TRANSIENT_FOR", "WINDOW"),
              std::vector<std::uint32_t>{static_cast<std::uint32_t>(owner)});
    EXPECT_TRUE(testx::WaitUntil([&] {
      const auto state = x.Atoms(box, "_NET_WM_STATE");
      return state &&
             std::find(state->begin(), state->end(), "_NET_WM_STATE_MODAL") != state->end();
    })) << "not marked modal";
  }
};

class ErrorReportX11Test : public ErrorReportX11, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { StartServer(GetParam()); }
};

TEST_P(ErrorReportX11Test, AFailingClickShowsOneModalBoxAtATime) {
  auto& program = RunFixture("click");
  const Xid main = WaitForFixture(program);
  ASSERT_NE(main, 0u);
  const PixelGrid ready = ReadLabel(main);
  ClickFail(main);
  const auto box = WaitForBox(program);
  ASSERT_TRUE(box);
  ExpectModalFor(*box, main);
  ExpectReportLooks(*box);
  EXPECT_TRUE(testx::WaitUntil([&] { return Differ(ReadLabel(main), ready); }))
      << "Label1 did not change to the handler's caption before the exception";

  // The main window's input is dropped, not queued, while the box is open.
  ClickFail(main);
  EXPECT_FALSE(testx::WaitUntil([&] { return Boxes(program).size() > 1; }, kQuiet))
      << "a second box opened";
  ASSERT_TRUE(WaitForFocus(*box));
  Client().TapKey(XK_Return);
  EXPECT_TRUE(WaitUntilNoBox(program));
  EXPECT_FALSE(testx::WaitUntil([&] { return !Boxes(program).empty(); }, kQuiet))
      << "the dropped click opened a box after the first one closed";
  EXPECT_TRUE(program.Running());

  // The program goes on: the next click fails again, and OK closes.
  ASSERT_TRUE(WaitForFocus(main));
  ClickFail(main);
  const auto again = WaitForBox(program);
  ASSERT_TRUE(again);
  EXPECT_EQ(Boxes(program).size(), 1u);
  ClickOk(*again);
  EXPECT_TRUE(WaitUntilNoBox(program));
  EXPECT_TRUE(program.Running());
  Client().SendDeleteWindow(main);
  EXPECT_EQ(program.WaitExit(), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Shell, ErrorReportX11Test, ::testing::Values(false, true), ManagerName);

// Failures before the event loop runs.
class ErrorReportX11StartupTest : public ErrorReportX11 {};

TEST_F(ErrorReportX11StartupTest, AFailingCreationHandlerIsReportedBeforeTheWindowShows) {
  StartServer(false);
  auto& program = RunFixture("create");
  const auto box = WaitForBox(program);
  ASSERT_TRUE(box);
  EXPECT_TRUE(Windows(program, kFixtureTitle).empty()) << "the main window showed first";
  ExpectReportLooks(*box);
  ASSERT_TRUE(WaitForFocus(*box));
  ClickOk(*box);
  const Xid main = WaitForFixture(program);
  EXPECT_NE(main, 0u);
  EXPECT_TRUE(Boxes(program).empty());
  EXPECT_TRUE(program.Running());
}

TEST_F(ErrorReportX11StartupTest, BrokenDesignDataIsReportedAndEndsTheProgram) {
  StartServer(true);
  auto& program = RunFixture("design");
  const auto box = WaitForBox(program);
  ASSERT_TRUE(box);
  ExpectReportLooks(*box);
  EXPECT_TRUE(Windows(program, kFixtureTitle).empty());
  // The fault is named with its place in the design text.
  EXPECT_TRUE(std::regex_search(program.Stderr(), std::regex("TBROKENTEST:[0-9]+:[0-9]+")))
      << program.Stderr();
  ASSERT_TRUE(WaitForFocus(*box));
  Client().TapKey(XK_Return);
  EXPECT_EQ(program.WaitExit(), 1) << program.Stderr();
}

}  // namespace
}  // namespace kolmira_shell_test
