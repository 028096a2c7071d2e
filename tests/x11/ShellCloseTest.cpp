// Every way the program can be ended: the window manager's and the user's
// close requests, signals, the X server going away, and no server at all.
// Each ends the process with exit code 0, except the missing server.
#include <sys/stat.h>

#include <csignal>
#include <ostream>
#include <string>

#include "ShellFixture.h"

// Xlib last: its macros would clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace kolmira_shell_test {
namespace {

enum class Way {
  DeleteWindow,  // WM_DELETE_WINDOW sent straight to the window
  NetClose,      // _NET_CLOSE_WINDOW to openbox, as a task bar sends it
  AltF4,         // real key presses
  CloseButton,   // openbox's title bar button
  MenuByKeys,    // Alt+Space opens openbox's window menu, "c" closes
  MenuByClicks,  // the title bar's icon opens it, a click on Close
};

struct CloseCase {
  const char* name;
  Way way;
  bool windowManager;
};

// gtest names a failing case by this.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

constexpr CloseCase kCloseCases[] = {
    {"DeleteWindowWithoutManager", Way::DeleteWindow, false},
    {"NetCloseWindow", Way::NetClose, true},
    {"AltF4WithOpenbox", Way::AltF4, true},
    {"AltF4WithoutManager", Way::AltF4, false},
    {"TitleBarCloseButton", Way::CloseButton, true},
    {"WindowMenuByKeys", Way::MenuByKeys, true},
    {"WindowMenuByClicks", Way::MenuByClicks, true},
};

class ShellCloseTest : public ShellTest, public ::testing::WithParamInterface<CloseCase> {
 protected:
  void SetUp() override { StartServer(GetParam().windowManager); }

  void Close(Xid main) {
    auto& x = Client();
    const Box frame = x.OuterGeometry(main);
    const auto extents = x.FrameExtentsOf(main);
    // openbox's title bar buttons sit halfway down the bar: the icon (the
    // window menu) at its left end, the close button at its right.
    const int titleY = frame.y + (extents ? extents->top / 2 : 0);
    switch (GetParam().way) {
      case Way::DeleteWindow:
        x.SendDeleteWindow(main);
        break;
      case Way::NetClose:
        x.RequestClose(main);
        break;
      case Way::AltF4:
        x.TapKey(XK_F4, {XK_Alt_L});
        break;
      case Way::CloseButton:
        x.Click(frame.x + frame.width - 11, titleY);
        break;
      case Way::MenuByKeys: {
        x.TapKey(XK_space, {XK_Alt_L});
        ASSERT_TRUE(WaitForMenu(main));
        x.TapKey(XK_c);
        break;
      }
      case Way::MenuByClicks: {
        x.Click(frame.x + 11, titleY);
        const auto menu = WaitForMenu(main);
        ASSERT_TRUE(menu);
        // Close is the last entry.
        x.Click(menu->x + 30, menu->y + menu->height - 10);
        break;
      }
    }
  }

  // openbox's menu: a window of its own on the root, large enough to hold
  // entries, other than the program's frame.
  std::optional<Box> WaitForMenu(Xid main) {
    auto& x = Client();
    const Xid frame = x.Frame(main);
    std::optional<Box> menu;
    testx::WaitUntil([&] {
      for (Xid w : x.Children(x.Root())) {
        if (w == frame || !x.Viewable(w)) continue;
        const Box box = x.OuterGeometry(w);
        if (box.width > 50 && box.height > 50) menu = box;
      }
      return menu.has_value();
    });
    return menu;
  }
};

TEST_P(ShellCloseTest, EndsTheProgramWithCodeZero) {
  auto& program = Run();
  const Xid main = WaitForMain(program);
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(WaitForFocus(main));
  Close(main);
  EXPECT_EQ(program.WaitExit(), 0) << program.Stderr();
  // The server destroys the window once it sees the connection close.
  EXPECT_TRUE(testx::WaitUntil([&] { return !Client().Exists(main); }));
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ShellSignalTest : public ShellTest, public ::testing::WithParamInterface<int> {};

// Logging off sends these.
TEST_P(ShellSignalTest, EndsTheProgramWithCodeZero) {
  StartServer(false);
  auto& program = Run();
  ASSERT_NE(WaitForMain(program), 0u);
  program.Signal(GetParam());
  EXPECT_EQ(program.WaitExit(), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Hup"; });

TEST_F(ShellTest, EndsWithCodeZeroWhenTheServerGoesAway) {
  StartServer(false);
  auto& program = Run();
  ASSERT_NE(WaitForMain(program), 0u);
  DropClient();
  KillServer();
  EXPECT_EQ(program.WaitExit(), 0) << program.Stderr();
}

// A display number nobody serves: no socket, no lock file.
std::string UnservedDisplay() {
  for (int n = 977;; ++n) {
    struct stat info;
    const std::string number = std::to_string(n);
    if (stat(("/tmp/.X11-unix/X" + number).c_str(), &info) != 0 &&
        stat(("/tmp/.X" + number + "-lock").c_str(), &info) != 0) {
      return ":" + number;
    }
  }
}

TEST_F(ShellTest, ExitsWithCodeOneAndOneLineWithoutAServer) {
  const std::string display = UnservedDisplay();
  auto& program = Run({.display = display});
  EXPECT_EQ(program.WaitExit(), 1);
  const std::string errors = program.Stderr();
  EXPECT_NE(errors.find(display), std::string::npos) << errors;
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
}

}  // namespace
}  // namespace kolmira_shell_test
