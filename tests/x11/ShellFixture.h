// What the application shell's X11 tests share: a private server per test,
// the program (or the error-report fixture) as a child on it, a client of the
// test's own, and where the main window's components are by design.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/Program.h"
#include "harness/XClient.h"
#include "harness/XServer.h"

namespace kolmira_shell_test {

using testx::Box;
using testx::PixelGrid;
using testx::Rgb;
using testx::Xid;

// The main window in client coordinates at 96 dpi.
constexpr int kClientWidth = 600;
constexpr int kClientHeight = 400;
constexpr Box kLabel1{88, 40, 425, 64};
constexpr Box kLabel2{256, 128, 64, 64};
constexpr Box kLabel3{304, 312, 98, 16};
constexpr Box kLabel4{440, 312, 82, 16};
constexpr Box kLabel5{320, 344, 212, 16};
constexpr Box kButton{216, 208, 153, 57};
// Spots no component covers.
constexpr Box kEmptySpots[] = {{10, 380, 1, 1}, {590, 200, 1, 1}, {10, 10, 1, 1}};

constexpr Rgb kBlack{};
constexpr Rgb kWhite = Rgb::Hex(0xFFFFFF);
constexpr Rgb kFuchsia = Rgb::Hex(0xFF00FF);
constexpr Rgb kButtonFace = Rgb::Hex(0xF0F0F0);

constexpr const char* kTitle = "Kolmira";
constexpr const char* kFixtureTitle = "Kolmira error test";

// Anti-aliased text blends its colour with the background, so text pixels
// are recognised by their dominant channels.
bool IsFuchsia(const Rgb& p);
bool IsRed(const Rgb& p);
bool IsDark(const Rgb& p);

// Pixels of `grid` inside `box` (grid coordinates, clipped to the grid) for
// which `match` holds.
template <typename Predicate>
int CountIn(const PixelGrid& grid, const Box& box, Predicate&& match) {
  int n = 0;
  for (int y = std::max(box.y, 0); y < std::min(box.y + box.height, grid.Height()); ++y) {
    for (int x = std::max(box.x, 0); x < std::min(box.x + box.width, grid.Width()); ++x) {
      n += match(grid.At(x, y)) ? 1 : 0;
    }
  }
  return n;
}
inline int CountIn(const PixelGrid& grid, const Box& box, const Rgb& colour) {
  return CountIn(grid, box, [&](const Rgb& p) { return p == colour; });
}

class ShellTest : public ::testing::Test {
 protected:
  // Every program the test ran must have reported no X protocol error.
  void TearDown() override;

  void StartServer(bool windowManager, const std::string& xResources = "");
  bool HasWindowManager() const { return server_->HasWindowManager(); }
  const std::string& DisplayName() const { return server_->Display(); }
  testx::XClient& Client() { return *client_; }
  // Closes the test's connection, before the server goes away under it.
  void DropClient() { client_.reset(); }
  // Ends the X server with SIGKILL, as a crash would.
  void KillServer();

  // Starts the program on the test's server (unless `options` names another
  // display).
  testx::Program& Run(testx::Program::Options options = {});
  // The error-report fixture in the given KOLMIRA_FIXTURE mode.
  testx::Program& RunFixture(const std::string& mode);

  // The program's viewable top-level windows with that title.
  std::vector<Xid> Windows(const testx::Program& program, const std::string& title);
  // Waits for the program's viewable window titled `title`.
  std::optional<Xid> WaitForWindow(const testx::Program& program, const std::string& title);
  // Waits for kolmira's main window and its first paint (Label1's text);
  // fails the test if either does not come.
  Xid WaitForMain(const testx::Program& program);

  // The client area as the screen shows it.
  PixelGrid ReadClient(Xid window);
  // The window's position inside its parent window's client area.
  Box GeometryInParent(Xid child, Xid parent);
  // Waits for the window to hold the input focus.
  bool WaitForFocus(Xid window);

 private:
  std::unique_ptr<testx::XServer> server_;
  std::unique_ptr<testx::XClient> client_;
  std::vector<std::unique_ptr<testx::Program>> programs_;
};

// The same checks with openbox managing the server and with no window
// manager at all.
class ShellWmTest : public ShellTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { StartServer(GetParam()); }
};

std::string ManagerName(const ::testing::TestParamInfo<bool>& info);

}  // namespace kolmira_shell_test
