// The window tour on every desktop a user may have: no manager, openbox,
// metacity (invisible frame borders), twm (no EWMH), weston's Xwayland
// (moves ignored) and openbox with the window fullscreen (moves answered
// with where it stays). Where moves are honoured the frame's corner is at
// (0, 0) before and after a run and the run carries out exactly the tour;
// where they are not, the run ends quickly and the backend counts them.
#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "RunFixture.h"
#include "harness/XServer.h"
#include "system/x11/X11System.h"

namespace kolmira_x11_test {
namespace {

using namespace std::chrono_literals;
using testx::Desktop;

enum class State { Normal, Fullscreen, Shaded };

struct DesktopCase {
  Desktop desktop;
  State state;
  bool movesHonoured;
};

std::string NameOf(const DesktopCase& c) {
  const char* states[] = {"", "Fullscreen", "Shaded"};
  return testx::DesktopName(c.desktop) + states[static_cast<int>(c.state)];
}

std::string CaseName(const ::testing::TestParamInfo<DesktopCase>& info) {
  return NameOf(info.param);
}

// For gtest's listing of the parameter.
void PrintTo(const DesktopCase& c, std::ostream* out) { *out << NameOf(c); }

const DesktopCase kDesktops[] = {
    {Desktop::NoManager, State::Normal, true}, {Desktop::Openbox, State::Normal, true},
    {Desktop::Metacity, State::Normal, true},  {Desktop::Twm, State::Normal, true},
    {Desktop::Weston, State::Normal, false},   {Desktop::Openbox, State::Fullscreen, false},
};
// A shaded window shows no client area to click; the backend alone is
// checked there.
const DesktopCase kShaded{Desktop::Openbox, State::Shaded, false};

// Where every refused move waited out its bound, a run took 35 s.
constexpr auto kQuickRun = 10s;

// --- the program, driven by real input ---------------------------------------

class DesktopRunTest : public RunFixture, public ::testing::WithParamInterface<DesktopCase> {
 protected:
  void SetUp() override {
    Launch(GetParam().desktop);
    if (GetParam().state == State::Fullscreen) MakeFullscreen();
  }
  // weston places X windows itself and moves them where it likes.
  bool PlacesItself() const { return GetParam().desktop == Desktop::Weston; }
};

TEST_P(DesktopRunTest, TheTourIsCarriedOutOrEndsQuickly) {
  if (!PlacesItself()) {
    EXPECT_EQ(FrameCorner(), (Corner{0, 0})) << "after start-up";
  }
  std::size_t mark = Mark();
  const auto pressed = std::chrono::steady_clock::now();
  PressStart(Press::Click);
  const auto moves = NextRun(mark);
  ASSERT_TRUE(moves) << "no run ended";
  if (GetParam().movesHonoured) {
    ExpectTour(*moves);
    ExpectRestored();
  } else {
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, kQuickRun);
    EXPECT_TRUE(moves->empty()) << moves->size() << " moves, the first to " << moves->front();
    if (!PlacesItself()) {
      EXPECT_EQ(FrameCorner(), (Corner{0, 0})) << "after the run";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopRunTest, ::testing::ValuesIn(kDesktops), CaseName);

// --- the backend, for what only it can tell -----------------------------------

class DesktopBackendTest : public ::testing::TestWithParam<DesktopCase> {
 protected:
  void SetUp() override {
    server_ = std::make_unique<testx::XServer>(GetParam().desktop);
    sys::x11::EndPolicy policy;
    policy.WindowLostStatus = -1;
    system_ = sys::x11::OpenX11System(server_->Display().c_str(), policy);
    client_ = std::make_unique<testx::XClient>(server_->Display());
  }
  void TearDown() override {
    system_.reset();
    client_.reset();
    server_.reset();
  }

  std::unique_ptr<testx::XServer> server_;
  std::unique_ptr<sys::System> system_;
  std::unique_ptr<testx::XClient> client_;
};

TEST_P(DesktopBackendTest, HealthCountsTheMovesNotCarriedOut) {
  sys::System& system = *system_;
  const int errorsBefore = sys::x11::X11ProtocolErrorCount();
  sys::TopWindowParams params;
  params.Owner = system.CreateAppWindow("tour app");
  params.Caption = "tour";
  params.ClientSize = {600, 400};
  const sys::WindowId window = system.CreateTopWindow(params);
  system.ShowWindow(window, sys::ShowCmd::Normal);
  const auto native = client_->WaitForWindow({.title = "tour"});
  ASSERT_TRUE(native);
  const State state = GetParam().state;
  if (state != State::Normal) {
    const char* name =
        state == State::Fullscreen ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_SHADED";
    client_->SendClientMessage(client_->Root(), *native, "_NET_WM_STATE",
                               {1, static_cast<long>(client_->InternAtom(name)), 0, 1});
    ASSERT_TRUE(testx::WaitUntil([&] {
      const auto states = client_->Atoms(*native, "_NET_WM_STATE");
      return states && std::find(states->begin(), states->end(), name) != states->end();
    }));
  }
  // A shaded window's client is unmapped.
  const bool shown = state != State::Shaded;
  EXPECT_TRUE(testx::WaitUntil([&] { return system.IsFullyVisible(window) == shown; }));
  sys::Event event;
  while (system.PeekEvent(event)) {
  }

  const std::uint32_t before = system.GetHealth().MovesNotCarriedOut;
  for (const Corner& at : TourCorners()) system.SetWindowPos(window, {at.x, at.y});
  system.GetTickCount();
  const std::uint32_t notCarriedOut = system.GetHealth().MovesNotCarriedOut - before;
  if (GetParam().movesHonoured) {
    EXPECT_EQ(notCarriedOut, 0u);
    const Box frame = client_->VisibleFrame(*native);
    EXPECT_EQ((Corner{frame.x, frame.y}), (Corner{0, 0})) << "after the tour";
  } else {
    // All but a last move home that the window never left.
    EXPECT_GE(notCarriedOut, TourCorners().size() - 1);
  }
  EXPECT_FALSE(system.GetHealth().WindowLost);
  EXPECT_EQ(sys::x11::X11ProtocolErrorCount(), errorsBefore);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopBackendTest,
                         ::testing::Values(kDesktops[0], kDesktops[1], kDesktops[2], kDesktops[3],
                                           kDesktops[4], kDesktops[5], kShaded),
                         CaseName);

}  // namespace
}  // namespace kolmira_x11_test
