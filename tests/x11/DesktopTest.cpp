// The window tour on every desktop a user may have: no manager, openbox,
// metacity (invisible frame borders), twm (no EWMH), weston's Xwayland
// (moves ignored), openbox with the window fullscreen (moves answered with
// where it stays), kwin_x11 (each move answered twice) and mutter; and
// under managers of our own that answer awkwardly: each move twice, the
// repeat after the next move has reached them, each move late, or one move
// after a stall longer than a refusing manager is given. Where
// moves are honoured the frame's corner is at
// (0, 0) before and after a run and the run carries out exactly the tour;
// where they are not, the run ends quickly and the backend counts them;
// kolmira-bench's JSON then says the series is valid, or marks it invalid
// quickly, naming the moves.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "OpenBackend.h"
#include "RunFixture.h"
#include "harness/XServer.h"
#include "system/Types.h"
#include "system/x11/X11System.h"

namespace kolmira_x11_test {
namespace {

using namespace std::chrono_literals;
using testx::Desktop;

// Reframed: the manager's frame extents change after the backend read them.
enum class State { Normal, Fullscreen, Shaded, Reframed };

struct DesktopCase {
  Desktop desktop;
  State state;
  bool movesHonoured;
};

std::string NameOf(const DesktopCase& c) {
  const char* states[] = {"", "Fullscreen", "Shaded", "Reframed"};
  return testx::DesktopName(c.desktop) + states[static_cast<int>(c.state)];
}

std::string CaseName(const ::testing::TestParamInfo<DesktopCase>& info) {
  return NameOf(info.param);
}

// For gtest's listing of the parameter.
void PrintTo(const DesktopCase& c, std::ostream* out) { *out << NameOf(c); }

const DesktopCase kDesktops[] = {
    {Desktop::NoManager, State::Normal, true},    {Desktop::Openbox, State::Normal, true},
    {Desktop::Metacity, State::Normal, true},     {Desktop::Twm, State::Normal, true},
    {Desktop::Weston, State::Normal, false},      {Desktop::Openbox, State::Fullscreen, false},
    {Desktop::Kwin, State::Normal, true},         {Desktop::Mutter, State::Normal, true},
    {Desktop::AnswersTwice, State::Normal, true}, {Desktop::AnswersLate, State::Normal, true},
    {Desktop::Stalls, State::Normal, true},
};
// A shaded window shows no client area to click; the backend alone is
// checked there.
const DesktopCase kShaded{Desktop::Openbox, State::Shaded, false};
const DesktopCase kReframed{Desktop::Openbox, State::Reframed, true};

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
  PressStart(Press::Click);
  const auto moves = NextRun(mark);
  ASSERT_TRUE(moves) << "no run ended";
  if (GetParam().movesHonoured) {
    ExpectTour(*moves);
    ExpectRestored();
  } else {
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
    system_ = OpenBackend(server_->Display());
    client_ = std::make_unique<testx::XClient>(server_->Display());
  }
  void TearDown() override {
    system_.reset();
    client_.reset();
    server_.reset();
  }

  std::unique_ptr<testx::XServer> server_;
  std::unique_ptr<sys::ProbedSystem> system_;
  std::unique_ptr<testx::XClient> client_;
};

TEST_P(DesktopBackendTest, HealthCountsTheMovesNotCarriedOut) {
  sys::ProbedSystem& system = *system_;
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
  if (state == State::Fullscreen || state == State::Shaded) {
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
  if (state == State::Reframed) {
    // openbox sometimes answers _NET_REQUEST_FRAME_EXTENTS with zeros and
    // sets the real extents only once the program has stopped reading
    // events: the backend holds the zeros, the server the real ones.
    const auto extents = client_->Cardinals(*native, "_NET_FRAME_EXTENTS");
    ASSERT_TRUE(extents && extents->size() == 4u);
    client_->SetCardinals(*native, "_NET_FRAME_EXTENTS", {0, 0, 0, 0});
    system.GetTickCount();  // a round trip: the change's notice is queued
    while (system.PeekEvent(event)) {
    }
    client_->SetCardinals(*native, "_NET_FRAME_EXTENTS", *extents);
  }

  const std::uint32_t before = system.GetHealth().MovesNotCarriedOut;
  const int waitsBefore = sys::x11::X11MoveWaitsRunOut();
  for (const Corner& at : TourCorners()) system.SetWindowPos(window, {at.x, at.y});
  system.GetTickCount();
  const std::uint32_t notCarriedOut = system.GetHealth().MovesNotCarriedOut - before;
  const int waitsRunOut = sys::x11::X11MoveWaitsRunOut() - waitsBefore;
  if (GetParam().movesHonoured) {
    EXPECT_EQ(notCarriedOut, 0u);
    const Box frame = client_->VisibleFrame(*native);
    EXPECT_EQ((Corner{frame.x, frame.y}), (Corner{0, 0})) << "after the tour";
  } else {
    // All but a last move home that the window never left.
    EXPECT_GE(notCarriedOut, TourCorners().size() - 1);
    // Ended quickly, whatever the load: the refused moves did not each wait
    // out the bound for an answer.
    EXPECT_LE(waitsRunOut, 1);
  }
  EXPECT_FALSE(system.GetHealth().WindowLost);
  EXPECT_EQ(sys::x11::X11ProtocolErrorCount(), errorsBefore);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopBackendTest,
                         ::testing::Values(kDesktops[0], kDesktops[1], kDesktops[2], kDesktops[3],
                                           kDesktops[4], kDesktops[5], kDesktops[6], kDesktops[7],
                                           kDesktops[8], kDesktops[9], kDesktops[10], kShaded,
                                           kReframed),
                         CaseName);

// --- kolmira-bench, as a harness runs it --------------------------------------

// What the desktop announces through EWMH: the name on the window the root's
// _NET_SUPPORTING_WM_CHECK names; nothing where no manager announces itself.
std::optional<std::string> AnnouncedManager(const testx::XClient& client) {
  const auto check = client.Property32(client.Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW");
  if (!check || check->empty()) return std::nullopt;
  auto name = client.Utf8Property((*check)[0], "_NET_WM_NAME");
  return name ? name : client.StringProperty((*check)[0], "_NET_WM_NAME");
}

// The runner's own lines on standard error (the sanitizer build adds a
// report of its own at exit).
std::vector<std::string> RunnerLines(const std::string& errors) {
  std::vector<std::string> lines;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("kolmira-bench: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

class DesktopBenchTest : public ::testing::TestWithParam<DesktopCase> {
 protected:
  // A fullscreen window is made so by the manager as it maps it: the runner
  // starts its first run as soon as its window is up.
  void SetUp() override {
    testx::WindowRules rules;
    if (GetParam().state == State::Fullscreen) rules.fullscreenClass = "Kolmira";
    server_ = std::make_unique<testx::XServer>(GetParam().desktop, "", rules);
    client_ = std::make_unique<testx::XClient>(server_->Display());
  }
  void TearDown() override {
    client_.reset();
    server_.reset();
  }

  std::unique_ptr<testx::XServer> server_;
  std::unique_ptr<testx::XClient> client_;
};

// What a harness reads: `--runs 2 --warmup 0 --json` (kept open to look at
// the frame afterwards, then closed as a user would).
TEST_P(DesktopBenchTest, TheSeriesIsValidOrQuicklyMarkedInvalid) {
  const DesktopCase& desktop = GetParam();
  testx::Program runner({.display = server_->Display(),
                         .arguments = {"--runs", "2", "--warmup", "0", "--json", "--keep-open"},
                         .executable = KOLMIRA_BENCH_EXE});
  const auto window = client_->WaitForWindow({.pid = runner.Pid()}, 10s);
  ASSERT_TRUE(window) << "the runner's window never came up\n" << runner.Stderr();
  if (desktop.state == State::Fullscreen) {
    ASSERT_TRUE(testx::WaitUntil([&] {
      const auto states = client_->Atoms(*window, "_NET_WM_STATE");
      return states &&
             std::find(states->begin(), states->end(), "_NET_WM_STATE_FULLSCREEN") != states->end();
    })) << "openbox did not map the window fullscreen";
  }
  // The report is out once it parses.
  nlohmann::json report;
  ASSERT_TRUE(testx::WaitUntil(
      [&] {
        report = nlohmann::json::parse(runner.Stdout(), nullptr, false);
        return !report.is_discarded();
      },
      kRunWait))
      << "no report\n"
      << runner.Stderr();
  if (desktop.movesHonoured) {
    const Box frame = client_->VisibleFrame(*window);
    EXPECT_EQ((Corner{frame.x, frame.y}), (Corner{0, 0})) << "after the series";
  }
  client_->SendDeleteWindow(*window);
  const auto status = runner.WaitExit(10s);
  const std::string errors = runner.Stderr();
  SCOPED_TRACE(errors);
  EXPECT_EQ(errors.find("X protocol error"), std::string::npos);
  // Focus and activation carry a real time (mutter names a client that
  // sends time 0 buggy).
  EXPECT_EQ(server_->ManagerLog().find("timestamp of 0"), std::string::npos)
      << server_->ManagerLog();

  const auto& environment = report.at("environment");
  const auto announced = AnnouncedManager(*client_);
  EXPECT_EQ(announced.has_value(),
            desktop.desktop != Desktop::NoManager && desktop.desktop != Desktop::Twm);
  if (announced) {
    EXPECT_EQ(environment.at("window_manager"), *announced);
  } else if (desktop.desktop == Desktop::Twm) {
    // Not "none": a manager runs, it only does not say its name.
    EXPECT_EQ(environment.at("window_manager"), sys::kUnannouncedManager);
  } else {
    EXPECT_TRUE(environment.at("window_manager").is_null()) << environment.at("window_manager");
  }
  const std::vector<std::string> lines = RunnerLines(errors);
  const auto& reasons = report.at("invalid_reasons");
  if (desktop.movesHonoured) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(report.at("valid"), true);
    EXPECT_EQ(reasons, nlohmann::json::array());
    EXPECT_TRUE(lines.empty());
    const std::int64_t median = report.at("summary").at("score").at("median");
    // 91700000 / elapsed milliseconds: a run of 1 ms to 100 s.
    EXPECT_GE(median, 917);
    EXPECT_LE(median, 91700000);
  } else {
    EXPECT_EQ(status, 4);
    EXPECT_EQ(report.at("valid"), false);
    for (const auto& run : report.at("runs")) EXPECT_EQ(run.at("valid"), false) << run;
    ASSERT_FALSE(reasons.empty());
    EXPECT_NE(reasons.dump().find("window moves were not carried out"), std::string::npos)
        << reasons;
    ASSERT_EQ(lines.size(), reasons.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], "kolmira-bench: not valid: " + reasons[i].get<std::string>());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopBenchTest, ::testing::ValuesIn(kDesktops), CaseName);

}  // namespace
}  // namespace kolmira_x11_test
