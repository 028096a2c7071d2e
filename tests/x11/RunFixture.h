// What the tests of the benchmark run share: a private server, with or
// without openbox, the program on it, and a watch over the program's windows
// kept from the test's own connection. The watch logs, in the server's
// order, where the window's outer corner goes, when the Start button is
// hidden and shown again, and when the window goes away.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "DigitReader.h"
#include "harness/Program.h"
#include "harness/XClient.h"
#include "harness/XServer.h"

namespace kolmira_x11_test {

using testx::Box;
using testx::Rgb;
using testx::Xid;

constexpr Rgb kBlack = Rgb::Hex(0x000000);
constexpr Rgb kWhite = Rgb::Hex(0xFFFFFF);
constexpr Rgb kFuchsia = Rgb::Hex(0xFF00FF);

// The window's client area, in its own coordinates.
constexpr Box kLabel1{88, 40, 425, 64};
constexpr Box kArrow{256, 128, 64, 64};
constexpr Box kButton{216, 208, 153, 57};
constexpr Box kLabel3{304, 312, 98, 16};
constexpr Box kLabel4{440, 312, 82, 16};
constexpr Box kLabel5{320, 344, 212, 16};

// A run ends in well under a second; this bounds it on a loaded machine or
// under the sanitizers.
constexpr std::chrono::milliseconds kRunWait{60000};

struct Corner {
  int x = 0, y = 0;
  friend bool operator==(const Corner&, const Corner&) = default;
};
std::ostream& operator<<(std::ostream& out, const Corner& corner);

// Every position one run gives the outer corner, in order: right along the
// top to (40, 0), down to (40, 30), left to (1, 30), up to (1, 1), then
// (1, 0) and home to (0, 0). Assignments that repeat the position are not
// moves and do not appear.
const std::vector<Corner>& TourCorners();

// Checks one run's moves against TourCorners(), naming the first that differs.
void ExpectTour(const std::vector<Corner>& moves);

enum class Press { Click, Space, Enter };
std::string PressName(Press how);
inline void PrintTo(Press how, std::ostream* out) { *out << PressName(how); }

enum class Sight { Moved, ButtonHidden, ButtonShown, WindowGone };
struct Sighting {
  Sight what;
  Corner at;  // where it moved to, for Moved
};

class RunFixture : public ::testing::Test {
 protected:
  // Starts the server and the program, and returns once the window is shown
  // at (0, 0), painted, and has the keyboard focus. Under weston, which
  // places X windows itself, only once it is shown and painted.
  void Launch(bool withWindowManager);
  void Launch(testx::Desktop desktop);
  // Has the manager make the window fullscreen, and returns once it is.
  void MakeFullscreen();
  void TearDown() override;

  testx::XClient& X() { return *client_; }
  testx::Program& Kolmira() { return *program_; }
  bool Managed() const { return server_->HasWindowManager(); }
  testx::Desktop Kind() const { return server_->Kind(); }
  // Where the frame's outer corner is, as the manager shows it.
  Corner FrameCorner();
  Xid Main() const { return main_; }
  Xid Button() const { return button_; }
  testx::PixelGrid Read(const Box& box) { return client_->ReadWindow(main_, box); }

  void PressStart(Press how);

  // --- the watch ------------------------------------------------------------
  // Takes in every event that has reached the connection.
  void Poll();
  // Takes events in as they arrive until `done` holds or the time is up.
  bool WatchUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Where the log ends now; the Since functions look at what came after.
  std::size_t Mark() const { return log_.size(); }
  std::vector<Corner> MovesSince(std::size_t mark) const;
  int CountSince(std::size_t mark, Sight what) const;
  int VisitsSince(std::size_t mark, Corner corner) const;
  // The moves of the next run after `mark`, from hiding the button to
  // showing it again, and moves `mark` past it; nothing if no run ends in
  // time or the window goes away first.
  std::optional<std::vector<Corner>> NextRun(std::size_t& mark);

  // --- the window after a run ----------------------------------------------
  // The digits Label1 shows now, if it shows digits.
  std::optional<std::string> ShownScore() { return digits_->Read(Read(kLabel1)); }
  // Waits for the program to repaint after a run: Label1 reads as digits and
  // the fuchsia labels are back. The digits, or nothing.
  std::optional<std::string> WaitForScore();
  // What a run leaves: the focus, the button, the arrow gone, the labels and
  // the columns their nudges uncovered repainted, the window home.
  void ExpectRestored();

 private:
  bool RunEnded(std::size_t mark, std::size_t& hidden, std::size_t& shown) const;

  std::unique_ptr<testx::XServer> server_;
  std::unique_ptr<testx::XClient> client_;
  std::unique_ptr<DigitReader> digits_;
  std::unique_ptr<testx::Program> program_;
  Xid main_ = 0;
  Xid frame_ = 0;       // the top-level window: the manager's frame, else main_
  Corner frameOffset_;  // from frame_'s corner to the visible frame's
  Xid button_ = 0;
  Corner corner_;
  std::vector<Sighting> log_;
};

// A suite run once without and once with openbox.
class ServerTest : public RunFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { Launch(GetParam()); }
};
std::string ServerName(const ::testing::TestParamInfo<bool>& info);

// Checks the digits Label1 shows: a positive score without a leading zero,
// from a run that took between 1 ms and 100 s.
void ExpectPlausibleScore(const std::optional<std::string>& digits);

}  // namespace kolmira_x11_test
