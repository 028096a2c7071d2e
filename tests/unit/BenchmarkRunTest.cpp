// The benchmark run against the recording fake: the whole call stream of a
// run, checked against what the workload is defined to be.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <string_view>

#include "TestApp.h"
#include "bench/RunPhases.h"
#include "bench/RunWork.h"

namespace {

namespace rec = sys::record;
using testing_support::TTestApp;

// Starts the application on a recording fake, runs the benchmark and checks the calls it makes:
// shapes, pens and brushes, the device context, window moves, the score and the repaint that
// follows. The fixture drains the start-up events first, so that Run() can cut out just the calls
// of one run. Only() picks one kind of call from that slice, and Normalised() turns it into text
// that compares between runs. The plain tests at the end build their own application, to set
// another clock or to watch the phases from inside a run.
class BenchmarkRun : public testing::Test {
 protected:
  void SetUp() override {
    // The clock cycles through Ticks, so a run that reads it twice gets the start value and then
    // the end value, and the next run gets the same pair. An odd number of other reads would swap
    // the two.
    App.Fake.Tick = [this] { return Ticks.at(TickCalls++ % Ticks.size()); };
    App.Start();
    App.RunUntilIdle();
  }

  // Presses Start with Return and lets the loop dispatch it; returns the
  // calls made while the handler ran.
  std::vector<rec::Call> Run() {
    App.Fake.PushEvent(sys::KeyEvent{App.MainWindow(), true, sys::Key::Return, 0});
    // The mark is taken with the key queued but not yet dispatched, and one message is handled.
    // The slice therefore ends with the handler; the repaint comes with a later RunUntilIdle().
    const std::size_t mark = App.Fake.Mark();
    App.App->HandleMessage();
    return App.Fake.Since(mark);
  }

  template <class T>
  static std::vector<T> Only(const std::vector<rec::Call>& calls) {
    std::vector<T> out;
    for (const rec::Call& call : calls) {
      if (const T* c = std::get_if<T>(&call)) out.push_back(*c);
    }
    return out;
  }

  // The stream as text with handles renumbered by first appearance, so two
  // runs compare although the handles they were given differ.
  static std::vector<std::string> Normalised(const std::vector<rec::Call>& calls) {
    std::map<std::string, std::string> names;
    std::vector<std::string> out;
    // The map lives for the whole stream, so a handle keeps its number from call to call: pen12,
    // dc3, pen12 become #1, #2, #1.
    for (const rec::Call& call : calls) out.push_back(Renumbered(rec::Describe(call), names));
    return out;
  }

  // Replaces each handle name ("pen12") by its number in `names`.
  static std::string Renumbered(const std::string& text,
                                std::map<std::string, std::string>& names) {
    // No kind is the beginning of another, so the first match is the only one and the loop may
    // break there.
    static const std::array<std::string_view, 6> kKinds{"brush", "font", "icon",
                                                        "pen",   "win",  "dc"};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t length = 0;
      for (std::string_view kind : kKinds) {
        if (text.compare(i, kind.size(), kind) != 0) continue;
        // Only a kind followed by digits is a handle name. A bare "pen" leaves length at 0 and is
        // copied one character at a time. The cast is needed because isdigit() is undefined for
        // negative char values.
        std::size_t end = i + kind.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end > i + kind.size()) length = end - i;
        break;
      }
      if (length == 0) {
        out += text[i++];
        continue;
      }
      auto [entry, added] = names.try_emplace(text.substr(i, length), "");
      // Appending, not "#" + std::to_string(...): GCC 12 at -O2 warns of a
      // memcpy overlap inside that operator+ that cannot happen
      // (-Wrestrict, a known false positive).
      if (added) entry->second.append("#").append(std::to_string(names.size()));
      out += entry->second;
      i += length;
    }
    return out;
  }

  TTestApp App;
  // In 32-bit unsigned arithmetic 0x95 - 0xFFFFFF00 is 149 + 256 = 405; the same difference in a
  // wider signed type would be negative.
  std::vector<std::uint32_t> Ticks{0xFFFFFF00U, 0x00000095U};  // 405 ms across the wrap
  std::size_t TickCalls = 0;
};

TEST_F(BenchmarkRun, MakesTheDrawingCallsOfTheWorkload) {
  const auto calls = Run();
  EXPECT_EQ(Only<rec::Ellipse>(calls).size(), 2U * 760);
  EXPECT_EQ(Only<rec::Rectangle>(calls).size(), 4U * 760);
  const auto moves = Only<rec::MoveTo>(calls);
  const auto lines = Only<rec::LineTo>(calls);
  // Each line is one MoveTo and one LineTo. A fan has 401 lines to the right edge and 601 to the
  // bottom edge, and there are two fans: 2 x 1002 = 2004.
  ASSERT_EQ(moves.size(), 2U * (401 + 601));
  ASSERT_EQ(lines.size(), moves.size());
  for (const auto& move : moves) EXPECT_EQ(std::pair(move.X, move.Y), std::pair(0, 0));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int n = static_cast<int>(i % 1002);
    const auto expected = n <= 400 ? std::pair(600, n) : std::pair(n - 401, 400);
    EXPECT_EQ(std::pair(lines[i].X, lines[i].Y), expected) << "line " << i;
  }
  const auto ellipses = Only<rec::Ellipse>(calls);
  EXPECT_EQ(ellipses.front(), (rec::Ellipse{ellipses.front().Dc, 7, 2, 107, 102}));
  EXPECT_EQ(ellipses[759], (rec::Ellipse{ellipses.front().Dc, 347, 152, 447, 252}));
  EXPECT_EQ(Only<rec::GetTickCount>(calls).size(), 2U);
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(App.Fake.Violations.empty()) << App.Fake.Violations.front();
}

TEST_F(BenchmarkRun, MakesSelectsAndDeletesPensAndBrushesOnlyWhenTheyChange) {
  const auto calls = Run();
  std::vector<sys::LogPen> pens;
  for (const auto& pen : Only<rec::CreatePen>(calls)) pens.push_back(pen.Pen);
  // Five pens, then 760 alike for the fourth pass of rectangles, then two more: 767 in creation
  // order. Equal neighbours are separate pens, each made anew.
  std::vector<sys::LogPen> expected{{sys::PenStyle::Solid, 1, 0xFF0000},
                                    {sys::PenStyle::Solid, 1, 0x0000FF},
                                    {sys::PenStyle::Solid, 3, 0x000000},
                                    {sys::PenStyle::Solid, 2, 0x000000},
                                    {sys::PenStyle::Solid, 1, 0xFF0000}};
  expected.insert(expected.end(), 760, {sys::PenStyle::Solid, 1, 0x008000});
  expected.push_back({sys::PenStyle::Solid, 1, 0xFFFFFF});
  expected.push_back({sys::PenStyle::Solid, 2, 0x000000});
  EXPECT_EQ(pens, expected);
  EXPECT_EQ(Only<rec::DeletePen>(calls).size(), expected.size()) << "every pen let go in the run";

  std::vector<sys::Color> brushes;
  for (const auto& brush : Only<rec::CreateBrush>(calls)) brushes.push_back(brush.Brush.Colour);
  EXPECT_EQ(brushes,
            (std::vector<sys::Color>{0x0000FF, 0xFF0000, 0xFFFF00, 0xFFFFFF, 0x00FFFF, 0x008000}));
  std::size_t selectedPens = 0;
  for (const auto& select : Only<rec::SelectPen>(calls))
    selectedPens += select.Pen != sys::PenId::Stock;
  EXPECT_EQ(selectedPens, expected.size());

  // Pass 4 of the rectangles: every rectangle gets a pen made and selected
  // for it since the rectangle before.
  std::size_t fourth = 0;
  bool created = false;
  bool selected = false;
  std::size_t seen = 0;
  for (const rec::Call& call : calls) {
    if (std::holds_alternative<rec::CreatePen>(call)) created = true;
    if (const auto* select = std::get_if<rec::SelectPen>(&call)) {
      selected = selected || select->Pen != sys::PenId::Stock;
    }
    if (!std::holds_alternative<rec::Rectangle>(call)) continue;
    if (++seen > 3 * 760) {
      EXPECT_TRUE(created && selected) << "rectangle " << seen;
      ++fourth;
    }
    // Cleared after every rectangle, in the earlier passes too, so that rectangle 2281, the first
    // one checked, cannot pass on a pen made before rectangle 2280.
    created = selected = false;
  }
  EXPECT_EQ(fourth, 760U);
  EXPECT_TRUE(App.Fake.Violations.empty());
}

TEST_F(BenchmarkRun, UsesOneDeviceContextUntilTheFirstWindowMove) {
  const auto calls = Run();
  const sys::WindowId main = App.MainWindow();
  std::vector<std::size_t> gets;
  std::vector<std::size_t> releases;
  std::vector<std::size_t> movesAt;
  // Positions are kept, not just counts, because the rule is about order: get, first move, and the
  // release as the very next call.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (std::holds_alternative<rec::GetDC>(calls[i])) gets.push_back(i);
    if (std::holds_alternative<rec::ReleaseDC>(calls[i])) releases.push_back(i);
    if (std::holds_alternative<rec::SetWindowPos>(calls[i])) movesAt.push_back(i);
  }
  ASSERT_EQ(gets.size(), 1U);
  ASSERT_EQ(releases.size(), 1U);
  ASSERT_FALSE(movesAt.empty());
  EXPECT_EQ(std::get<rec::GetDC>(calls[gets[0]]).Window, main);
  EXPECT_EQ(releases[0], movesAt[0] + 1) << "given back right after the first move";
  EXPECT_LT(gets[0], movesAt[0]);
}

TEST_F(BenchmarkRun, ToursTheWindowWith140MovesAndEndsAtTheCorner) {
  const auto calls = Run();
  std::vector<sys::Point> expected;
  // Right to (40, 0), down to (40, 30), left to (1, 30), up to (1, 1), then (1, 0) and (0, 0): 40
  // + 30 + 39 + 29 + 2 = 140. The last two loops start at 2 because the loop before them already
  // reached the corner.
  for (int i = 1; i <= 40; ++i) expected.push_back({i, 0});
  for (int i = 1; i <= 30; ++i) expected.push_back({40, i});
  for (int i = 2; i <= 40; ++i) expected.push_back({41 - i, 30});
  for (int i = 2; i <= 30; ++i) expected.push_back({1, 31 - i});
  expected.push_back({1, 0});
  expected.push_back({0, 0});
  std::vector<sys::Point> moves;
  for (const auto& move : Only<rec::SetWindowPos>(calls)) moves.push_back(move.Outer);
  EXPECT_EQ(moves.size(), 140U);
  EXPECT_EQ(moves, expected);
  EXPECT_EQ(std::pair(Unit1::Test->Left(), Unit1::Test->Top()), std::pair(0, 0));
}

TEST_F(BenchmarkRun, BringsAWindowFromElsewhereHomeBeforeTheTimingStarts) {
  App.Fake.PushEvent(sys::ConfigureEvent{App.MainWindow(), {100, 50}, {600, 400}});
  App.RunUntilIdle();
  const auto calls = Run();
  std::vector<rec::Call> head;
  for (const rec::Call& call : calls) {
    if (std::holds_alternative<rec::SetWindowPos>(call) ||
        std::holds_alternative<rec::MoveChildWindow>(call) ||
        std::holds_alternative<rec::GetTickCount>(call)) {
      head.push_back(call);
    }
    if (head.size() == 4) break;
  }
  const sys::WindowId main = App.MainWindow();
  // Home is reached one axis at a time, first y, then x, and the button shrinks to zero width (216
  // to 216), all before the first tick. From (0, 0) no such moves are made, so the tour test sees
  // exactly 140.
  EXPECT_EQ(head, (std::vector<rec::Call>{
                      rec::SetWindowPos{main, {100, 0}},
                      rec::SetWindowPos{main, {0, 0}},
                      rec::MoveChildWindow{App.ButtonWindow(), {216, 208, 216, 265}},
                      rec::GetTickCount{Ticks[0]},
                  }));
}

TEST_F(BenchmarkRun, ShowsTheScoreBringsTheButtonBackAndRepaintsTheNudgedLabels) {
  const auto calls = Run();
  EXPECT_EQ(Unit1::Test->Label1->Caption(), "226419");  // 91700000 / 405
  EXPECT_EQ(Unit1::StartTick, 226419);
  EXPECT_EQ(Unit1::Test->Button1->BoundsRect(), (sys::Rect{216, 208, 369, 265}));
  const auto child = Only<rec::MoveChildWindow>(calls);
  ASSERT_EQ(child.size(), 2U);
  EXPECT_TRUE(child[0].Bounds.IsEmpty());
  EXPECT_EQ(child[1].Bounds, (sys::Rect{216, 208, 369, 265}));
  EXPECT_EQ(Unit1::Test->Label2->Width(), 0);
  EXPECT_FALSE(Unit1::Test->Label2->AutoSize());

  const std::size_t mark = App.Fake.Mark();
  App.RunUntilIdle();
  std::vector<sys::Rect> erased;
  std::vector<std::string> texts;
  bool inLabel = false;
  for (const rec::Call& call : App.Fake.Since(mark)) {
    // Fills made while a non-empty clip list is set are a label's own and are skipped; an empty
    // list ends that state.
    if (const auto* clip = std::get_if<rec::SetClipRects>(&call)) inLabel = !clip->Rects.empty();
    if (const auto* fill = std::get_if<rec::FillRect>(&call); fill && !inLabel) {
      erased.push_back(fill->Box);
    }
    if (const auto* text = std::get_if<rec::TextOut>(&call)) texts.push_back(text->Text);
  }
  // True when one erased rectangle alone holds column x from top to bottom; two that cover half
  // each do not count. Right and Bottom are exclusive.
  const auto covers = [&erased](int x, int top, int bottom) {
    for (const sys::Rect& r : erased) {
      if (r.Left <= x && x < r.Right && r.Top <= top && bottom <= r.Bottom) return true;
    }
    return false;
  };
  EXPECT_TRUE(covers(256, 128, 192) && covers(319, 128, 192)) << "the arrow's square";
  EXPECT_TRUE(covers(303, 312, 328) && covers(401, 312, 328)) << "Label3 and its column";
  EXPECT_TRUE(covers(440, 312, 328) && covers(522, 312, 328)) << "Label4 and its column";
  EXPECT_TRUE(covers(320, 344, 360) && covers(532, 344, 360)) << "Label5 and its column";
  EXPECT_TRUE(covers(88, 40, 104) && covers(513, 40, 104)) << "Label1 and its column";
  // Together with the checks at 303 and 522 these fix the outer edges: the erased part of this row
  // begins at column 303 and ends with column 522.
  EXPECT_FALSE(covers(302, 312, 328));
  EXPECT_FALSE(covers(523, 312, 328));
  EXPECT_EQ(texts, (std::vector<std::string>{"226419", "Kolmira", "Version 1.00",
                                             "© 2026 Kolmira team", "スタート"}));
}

TEST_F(BenchmarkRun, EveryRunMakesTheSameCalls) {
  const auto first = Normalised(Run());
  App.RunUntilIdle();
  const auto second = Normalised(Run());
  App.RunUntilIdle();
  const auto third = Normalised(Run());
  EXPECT_EQ(second, third);
  // The first run differs in one call only: the green brush that every run
  // leaves behind is not there yet to be let go.
  ASSERT_EQ(second.size(), first.size() + 1);
  // Finds the first difference. If that is at the very end, extra equals first.size(), which is
  // still a valid index because second is one call longer.
  std::size_t extra = 0;
  while (extra < first.size() && first[extra] == second[extra]) ++extra;
  EXPECT_NE(second[extra].find("DeleteBrush"), std::string::npos) << second[extra];
}

TEST(BenchmarkRunTick, AZeroElapsedTimeCountsAsOneMillisecondAndTheRunFinishes) {
  TTestApp app;
  // Both reads give 5000, so the elapsed time is 0 and cannot be divided by; taken as 1 ms it
  // makes the score 91700000 / 1.
  app.Fake.Tick = [] { return 5000U; };
  app.Start();
  app.RunUntilIdle();
  app.Fake.PushEvent(sys::KeyEvent{app.MainWindow(), true, sys::Key::Return, 0});
  app.RunUntilIdle();
  EXPECT_EQ(Unit1::Test->Label1->Caption(), "91700000");
  EXPECT_EQ(Unit1::Test->Button1->Width(), 153);
  EXPECT_EQ(app.Fake.Count<rec::CreateTopWindow>(), 1U) << "no error box";
}

TEST(BenchmarkRunPhases, AnObserverSeesThePhasesInOrder) {
  TTestApp app;
  app.Start();
  std::vector<Unit1::TRunPhase> seen;
  Unit1::Test->OnRunPhase = [&seen](Unit1::TRunPhase phase) { seen.push_back(phase); };
  // Click() runs the whole benchmark before it returns, so seen is complete without the event
  // loop.
  Unit1::Test->Button1->Click();
  // The run enters every phase of the one table, in its order.
  std::vector<Unit1::TRunPhase> table;
  for (const Unit1::TRunPhaseInfo& phase : Unit1::kRunPhases) table.push_back(phase.Phase);
  EXPECT_EQ(seen, table);
}

// The runner takes the run's ticks by the phase they are read in.
TEST(BenchmarkRunPhases, TheTickIsReadOnceInTheStartPhaseAndOnceInTheEndPhase) {
  TTestApp app;
  app.Start();
  app.RunUntilIdle();
  std::vector<Unit1::TRunPhase> readIn;
  Unit1::TRunPhase current{};
  Unit1::Test->OnRunPhase = [&current](Unit1::TRunPhase phase) { current = phase; };
  // Set after the start-up has settled, so that only the run's own reads are noted. The observer
  // must hear of a phase before the tick in it is read.
  app.Fake.Tick = [&] {
    readIn.push_back(current);
    return 1000U;
  };
  Unit1::Test->Button1->Click();
  EXPECT_EQ(readIn, (std::vector<Unit1::TRunPhase>{Unit1::kStartTickPhase, Unit1::kEndTickPhase}));
}

// The rates' counts are the workload's: each phase makes as many shape
// calls or window moves as PhaseWork says, every shape in a 100 x 100 box,
// and no other phase draws.
TEST(BenchmarkRunPhases, EachPhaseDrawsWhatItsWorkCountSays) {
  TTestApp app;
  app.Start();
  app.RunUntilIdle();
  std::vector<std::size_t> marks;
  // The mark is taken as a phase is entered, so phase p owns the calls from marks[p] up to marks[p
  // + 1]. The last timed phase needs another phase after it to close its slice.
  Unit1::Test->OnRunPhase = [&](Unit1::TRunPhase) { marks.push_back(app.Fake.Mark()); };
  Unit1::Test->Button1->Click();
  ASSERT_EQ(marks.size(), Unit1::kRunPhases.size());
  for (std::size_t p = 0; p < Unit1::kTimedPhaseCount; ++p) {
    const auto calls = app.Fake.Since(marks[p]);
    const std::vector<rec::Call> phase(calls.begin(),
                                       calls.begin() + std::ptrdiff_t(marks[p + 1] - marks[p]));
    std::int64_t objects = 0;
    for (const rec::Call& call : phase) {
      if (const auto* e = std::get_if<rec::Ellipse>(&call)) {
        EXPECT_EQ(std::pair(e->X2 - e->X1, e->Y2 - e->Y1), std::pair(100, 100));
        ++objects;
      } else if (const auto* r = std::get_if<rec::Rectangle>(&call)) {
        EXPECT_EQ(std::pair(r->X2 - r->X1, r->Y2 - r->Y1), std::pair(100, 100));
        ++objects;
      } else if (std::holds_alternative<rec::LineTo>(call) ||
                 (std::holds_alternative<rec::SetWindowPos>(call) && p > 0)) {
        // Window moves count only from phase 1 on, because a run may first have to bring the
        // window home.
        ++objects;
      }
    }
    EXPECT_EQ(objects, Unit1::PhaseWork(p).Objects) << Unit1::kRunPhases[p].Name;
  }
  // A fan of 1-pixel and one of 2-pixel lines, each line at least as long
  // as the edge it goes across and at most the diagonal (721 pixels).
  const double lines = Unit1::PhaseWork(3).Pixels;
  // The factor 3 is the sum of the two line widths. The bounds come to 3 x 481,000 = 1,443,000 and
  // about 2,167,927 pixels.
  EXPECT_GT(lines, 3 * (401 * 600.0 + 601 * 400.0));
  EXPECT_LT(lines, 3 * 1002 * 721.2);
}

}  // namespace
