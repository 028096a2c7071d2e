/*
 * Pins down the behaviour that other tests can rely on when a fake window system stands in for the
 * real one. The recording fake hands out numbered handles, keeps each call together with its
 * answer, and notes misuse as text in Violations instead of stopping. Events come from a queue the
 * test fills, and fonts and the clock follow a fixed model, so a run gives the same answers each
 * time. Describe turns a recorded call into one line, which is also what a failed comparison
 * prints. The last test holds the null system to the same answers.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "system/record/NullSystem.h"
#include "system/record/RecordingSystem.h"

namespace sys::record {
namespace {

TopWindowParams MainWindowParams() {
  TopWindowParams params;
  params.Caption = "Main";
  params.ClientSize = Size{300, 200};
  return params;
}

// Each test gets its own fake with one top-level window already made, so win1 is taken and the
// next window is win2. Main is initialised by a call on Fake, so Fake has to stay declared before
// it.
class RecordingSystemTest : public testing::Test {
 protected:
  RecordingSystem Fake;
  WindowId Main = Fake.CreateTopWindow(MainWindowParams());
};

// Every kind of handle has its own count, which is why brush1 can follow pen1. A deleted number is
// not given out again: the second pen is pen2, so a stale pen1 can still be recognised as deleted.
TEST_F(RecordingSystemTest, HandsOutHandlesPerKindFromOneAndNeverReusesThem) {
  const PenId pen1 = Fake.CreatePen(LogPen{});
  const BrushId brush1 = Fake.CreateBrush(LogBrush{});
  Fake.DeletePen(pen1);
  const PenId pen2 = Fake.CreatePen(LogPen{});
  const DcId dc1 = Fake.GetDC(Main);
  Fake.ReleaseDC(Main, dc1);
  const DcId dc2 = Fake.GetDC(Main);

  EXPECT_EQ(Main, WindowId{1});
  EXPECT_EQ(pen1, PenId{1});
  EXPECT_EQ(pen2, PenId{2});
  EXPECT_EQ(brush1, BrushId{1});
  EXPECT_EQ(dc1, DcId{1});
  EXPECT_EQ(dc2, DcId{2});
  // Only kinds with something live are listed, by kind and not by time of creation; pen1 and dc1
  // are gone from the text.
  EXPECT_EQ(Fake.LiveObjects(), "windows: win1; dcs: dc2; pens: pen2; brushes: brush1");
  EXPECT_TRUE(Fake.Violations.empty());
}

TEST_F(RecordingSystemTest, RecordsEveryCallInOrderWithItsAnswer) {
  // The fixture has already created a window through the fake, so the comparison starts from here
  // and not from the first call.
  const std::size_t mark = Fake.Mark();
  const DcId dc = Fake.GetDC(Main);
  const PenId pen = Fake.CreatePen(LogPen{.Width = 2, .Colour = 0x0000FF});
  Fake.SelectPen(dc, pen);
  Fake.Ellipse(dc, 7, 2, 107, 102);
  // The pen has to be out of the context before it is deleted; deleting it while selected would be
  // noted as a violation.
  Fake.SelectPen(dc, PenId::Stock);
  Fake.DeletePen(pen);
  Fake.ReleaseDC(Main, dc);
  // The fake clock starts at 1000 and moves on by one per call, so times in a recording do not
  // depend on the real clock.
  Fake.GetTickCount();
  Fake.GetTickCount();

  // Where a call has an answer, it is the last field: the handle from GetDC and CreatePen, the
  // time from GetTickCount.
  const std::vector<Call> expected{
      GetDC{Main, DcId{1}},
      CreatePen{LogPen{.Width = 2, .Colour = 0x0000FF}, PenId{1}},
      SelectPen{DcId{1}, PenId{1}},
      Ellipse{DcId{1}, 7, 2, 107, 102},
      SelectPen{DcId{1}, PenId::Stock},
      DeletePen{PenId{1}},
      ReleaseDC{Main, DcId{1}},
      GetTickCount{1000},
      GetTickCount{1001},
  };
  EXPECT_EQ(Fake.Since(mark), expected);
  // Selecting the stock pen counts like selecting a created one, hence two.
  EXPECT_EQ(Fake.Count<SelectPen>(), 2U);
  EXPECT_EQ(Fake.All<Ellipse>(), (std::vector<Ellipse>{{DcId{1}, 7, 2, 107, 102}}));
  EXPECT_TRUE(Fake.Violations.empty());
  EXPECT_EQ(Fake.LiveObjects(), "windows: win1");

  // Clearing drops the recorded calls but not the state: the window still exists and its handle
  // stays usable.
  Fake.Clear();
  EXPECT_TRUE(Fake.Calls.empty());
  EXPECT_NE(Fake.Window(Main), nullptr);
}

TEST_F(RecordingSystemTest, DescribesCallsReadablyInGtestFailures) {
  EXPECT_EQ(Describe(Ellipse{DcId{1}, 7, 2, 107, 102}), "Ellipse(dc1, 7, 2, 107, 102)");
  EXPECT_EQ(Describe(CreatePen{LogPen{.Width = 1, .Colour = 0x0000FF}, PenId{3}}),
            "CreatePen({Solid, 1, 0x0000FF}) -> pen3");
  EXPECT_EQ(Describe(TextOut{DcId{2}, FontId{1}, 0, {4, 5}, "a\"b"}),
            "TextOut(dc2, font1, 0x000000, (4, 5), \"a\\\"b\")");
  EXPECT_EQ(Describe(PeekEvent{CloseEvent{Main}}), "PeekEvent() -> Close(win1)");
  const std::string printed =
      testing::PrintToString(std::vector<Call>{SelectBrush{DcId{1}, BrushId::Stock}});
  // Searches for the description instead of comparing the whole text, because GoogleTest adds its
  // own decoration around the elements of a vector.
  EXPECT_NE(printed.find("SelectBrush(dc1, stock)"), std::string::npos) << printed;
}

// Every call's description, made from the list of calls: each field in
// its place and form (a colour in hex, a handle by name, the answer after
// the arrow). The table has a row for every kind of call.
TEST(CallDescription, EveryCallReadsLikeItsCall) {
  // The caption holds a quote, a line break and a control byte, to show that each is escaped and
  // the description stays on one line. The final false is what appears as "no minimize box".
  TopWindowParams dialog{
      WindowKind::ModalDialog, WindowId{2}, "Cap\"\n\x01", {3, 4}, {5, 6}, 0x123456, false};
  // Parts that do not apply are left out of the text: a clear brush shows no colour, and a font
  // shows bold, italic and underline only when set.
  const std::pair<Call, const char*> cases[] = {
      {GetScreenPixelsPerInch{96}, "GetScreenPixelsPerInch() -> 96"},
      {GetScreenSize{{1024, 768}}, "GetScreenSize() -> 1024x768"},
      {GetSysColor{SysColor::BtnFace, 0xF0F0F0}, "GetSysColor(BtnFace) -> 0xF0F0F0"},
      {CreateAppWindow{"Kolmira", WindowId{1}}, "CreateAppWindow(\"Kolmira\") -> win1"},
      {CreateTopWindow{dialog, WindowId{3}},
       "CreateTopWindow({ModalDialog, owner win2, \"Cap\\\"\\n\\x01\", (3, 4), 5x6, 0x123456, no "
       "minimize box}) -> win3"},
      {CreateChildWindow{WindowId{3}, {1, 2, 3, 4}, 0xFF, WindowId{4}},
       "CreateChildWindow(win3, {1, 2, 3, 4}, 0x0000FF) -> win4"},
      {DestroyWindow{WindowId{4}}, "DestroyWindow(win4)"},
      {SetWindowText{WindowId{1}, R"(t\x)"}, R"(SetWindowText(win1, "t\\x"))"},
      {SetWindowIcon{WindowId{1}, IconId::None}, "SetWindowIcon(win1, none)"},
      {SetWindowBackground{WindowId{2}, 0xABCDEF}, "SetWindowBackground(win2, 0xABCDEF)"},
      {ShowWindow{WindowId{2}, ShowCmd::Minimize}, "ShowWindow(win2, Minimize)"},
      {SetForegroundWindow{WindowId{2}}, "SetForegroundWindow(win2)"},
      {SetWindowPos{WindowId{2}, {-1, 5}}, "SetWindowPos(win2, (-1, 5))"},
      {SetClientSize{WindowId{2}, {600, 400}}, "SetClientSize(win2, 600x400)"},
      {MoveChildWindow{WindowId{3}, {}}, "MoveChildWindow(win3, {0, 0, 0, 0})"},
      {LoadIcon{"MAINICON", 1234, IconId{1}}, "LoadIcon(\"MAINICON\", 1234) -> icon1"},
      {DestroyIcon{IconId{1}}, "DestroyIcon(icon1)"},
      {PeekEvent{}, "PeekEvent() -> no event"},
      {WaitEvent{}, "WaitEvent()"},
      {GetDC{WindowId{2}, DcId{1}}, "GetDC(win2) -> dc1"},
      {ReleaseDC{WindowId{2}, DcId{1}}, "ReleaseDC(win2, dc1)"},
      {SetClipRects{DcId{1}, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
       "SetClipRects(dc1, [{1, 2, 3, 4}, {5, 6, 7, 8}])"},
      {CreatePen{LogPen{PenStyle::Solid, 2, 0xFF}, PenId{2}},
       "CreatePen({Solid, 2, 0x0000FF}) -> pen2"},
      {CreateBrush{LogBrush{BrushStyle::Clear, 0}, BrushId{1}}, "CreateBrush({Clear}) -> brush1"},
      {SelectPen{DcId{1}, PenId::Stock}, "SelectPen(dc1, stock)"},
      {SelectBrush{DcId{1}, BrushId{3}}, "SelectBrush(dc1, brush3)"},
      {DeletePen{PenId{2}}, "DeletePen(pen2)"},
      {DeleteBrush{BrushId{2}}, "DeleteBrush(brush2)"},
      {Ellipse{DcId{1}, 7, 2, 107, 102}, "Ellipse(dc1, 7, 2, 107, 102)"},
      {Rectangle{DcId{1}, -1, -2, 3, 4}, "Rectangle(dc1, -1, -2, 3, 4)"},
      {MoveTo{DcId{1}, 1, 2}, "MoveTo(dc1, 1, 2)"},
      {LineTo{DcId{1}, 3, 4}, "LineTo(dc1, 3, 4)"},
      {FillRect{DcId{1}, {1, 2, 3, 4}, 0x010203}, "FillRect(dc1, {1, 2, 3, 4}, 0x010203)"},
      {CreateFont{LogFont{"ＭＳ", -16, true, true, true}, FontId{1}},
       "CreateFont({\"ＭＳ\", -16, bold, italic, underline}) -> font1"},
      {DeleteFont{FontId{1}}, "DeleteFont(font1)"},
      {GetFontMetrics{FontId{1}, FontMetrics{15, 12, "Ume"}},
       "GetFontMetrics(font1) -> {15, 12, \"Ume\"}"},
      {GetTextExtent{FontId{1}, "ab", {16, 15}}, "GetTextExtent(font1, \"ab\") -> 16x15"},
      {TextOut{DcId{2}, FontId{1}, 0, {4, 5}, "a\"b"},
       R"(TextOut(dc2, font1, 0x000000, (4, 5), "a\"b"))"},
      {CheckGlyphs{{{LogFont{"A", -16}, "字?"}}, {{"字", "Ume"}}},
       R"(CheckGlyphs([{"A", -16} "字?"]) -> ["字" in "Ume"])"},
      {GetTickCount{4294967295u}, "GetTickCount() -> 4294967295"},
  };
  // One flag per alternative of the Call variant, sized at compile time. A new kind of call
  // therefore fails this test until it gets a row.
  std::vector<bool> covered(std::variant_size_v<Call>);
  for (const auto& [call, text] : cases) {
    EXPECT_EQ(Describe(call), text);
    covered[call.index()] = true;
  }
  for (std::size_t i = 0; i < covered.size(); ++i) {
    EXPECT_TRUE(covered[i]) << "no row for the call at index " << i << " of Call";
  }
}

// Misuse is noted and the test runs on, so one sequence can collect eight violations. They are
// listed in the order of the calls.
TEST_F(RecordingSystemTest, ReportsMisuseOfHandlesWithoutCrashing) {
  const DcId dc = Fake.GetDC(Main);
  const PenId pen = Fake.CreatePen(LogPen{});
  Fake.SelectPen(dc, pen);
  // The deletion is reported but still takes effect, which is why the LineTo after it is reported
  // as drawing with a deleted pen.
  Fake.DeletePen(pen);
  Fake.LineTo(dc, 5, 5);
  // This first release is correct and adds nothing to the list; it sets up the two calls after it,
  // which use dc1 once it is gone.
  Fake.ReleaseDC(Main, dc);
  Fake.Ellipse(dc, 0, 0, 1, 1);
  Fake.ReleaseDC(Main, dc);
  const DcId other = Fake.GetDC(Main);
  // A context must be given back for the window it was taken from. The message names both windows,
  // here win1 and win9.
  Fake.ReleaseDC(WindowId{9}, other);
  Fake.DeleteBrush(BrushId{4});
  Fake.MoveChildWindow(Main, Rect{});
  // The None handle has its own message, distinct from that for a number that was never handed
  // out, as with brush4 above.
  Fake.DestroyIcon(IconId::None);

  const std::vector<std::string> expected{
      "DeletePen(pen1): pen1 is still selected in dc1",
      "LineTo(dc1, 5, 5): draws with pen1, which was already deleted",
      "Ellipse(dc1, 0, 0, 1, 1): dc1 was already released",
      "ReleaseDC(win1, dc1): dc1 was already released",
      "ReleaseDC(win9, dc2): dc2 belongs to win1, not win9",
      "DeleteBrush(brush4): brush4 was never created",
      "MoveChildWindow(win1, {0, 0, 0, 0}): win1 is a top-level window, not a child window",
      "DestroyIcon(none): no icon given",
  };
  EXPECT_EQ(Fake.Violations, expected);
}

TEST_F(RecordingSystemTest, DestroyingAWindowDestroysItsChildrenAndReportsHeldContexts) {
  // Main is win1, so the button becomes win2, the number named in the violation below.
  const WindowId button = Fake.CreateChildWindow(Main, Rect{1, 2, 30, 40}, 0xF0F0F0);
  Fake.MoveChildWindow(button, Rect{5, 6, 50, 60});
  Fake.SetWindowPos(Main, Point{10, 20});
  EXPECT_EQ(Fake.Window(button)->Bounds, (Rect{5, 6, 50, 60}));
  EXPECT_EQ(Fake.Window(Main)->Outer, (Point{10, 20}));

  const DcId dc = Fake.GetDC(button);
  // Destroying the parent takes the button with it. The context still held is the button's, so the
  // report names win2 although the call was for win1.
  Fake.DestroyWindow(Main);
  EXPECT_EQ(Fake.Window(button), nullptr);
  EXPECT_EQ(Fake.Violations, (std::vector<std::string>{"DestroyWindow(win1): dc1 of win2 is "
                                                       "still held"}));
  // A context can still be given back after its window has gone; with that, nothing is left live.
  Fake.ReleaseDC(button, dc);
  EXPECT_EQ(Fake.LiveObjects(), "");
}

TEST_F(RecordingSystemTest, DeliversScriptedEventsFirstInFirstOut) {
  Fake.PushEvent(ExposeEvent{Main, Rect{0, 0, 10, 10}});
  Fake.PushEvent(CloseEvent{Main});
  Event event;
  ASSERT_TRUE(Fake.PeekEvent(event));
  EXPECT_EQ(event, (Event{ExposeEvent{Main, Rect{0, 0, 10, 10}}}));
  // Waiting does not take the event off the queue, so the PeekEvent after it still receives the
  // Close.
  Fake.WaitEvent();  // one still queued: returns at once
  ASSERT_TRUE(Fake.PeekEvent(event));
  EXPECT_EQ(event, (Event{CloseEvent{Main}}));
  EXPECT_FALSE(Fake.PeekEvent(event));
  // A look at the empty queue is recorded too, as a PeekEvent without an event.
  EXPECT_EQ(Fake.All<PeekEvent>().back(), PeekEvent{});
}

TEST_F(RecordingSystemTest, WaitEventOnAnEmptyQueueThrowsUnlessOnWaitPushes) {
  // No one else could push an event while the test waits, so an empty queue is an error in the
  // test's script and throws instead of hanging.
  EXPECT_THROW(Fake.WaitEvent(), std::logic_error);

  // The hook runs when WaitEvent finds the queue empty and gets the chance to fill it. The pushed
  // event is still pending afterwards, for PeekEvent to fetch.
  Fake.OnWait = [this] { Fake.PushEvent(FocusEvent{Main, true}); };
  EXPECT_NO_THROW(Fake.WaitEvent());
  EXPECT_EQ(Fake.PendingEvents(), 1U);
}

TEST_F(RecordingSystemTest, MeasuresFontsByTheModelOrByTheTestsCellHeight) {
  const FontId font = Fake.CreateFont(LogFont{.Family = "Tahoma", .Height = -11});
  EXPECT_EQ(Fake.GetFontMetrics(font), (FontMetrics{11, 8, "Tahoma"}));
  // A Latin letter is half the cell wide, rounded down, and a Japanese character the full cell: at
  // height 11 that is 5 + 5 + 11 + 11 = 32. Width goes by characters, not by UTF-8 bytes.
  EXPECT_EQ(Fake.GetTextExtent(font, "Ab日本"), (Size{5 + 5 + 11 + 11, 11}));

  // The replacement height applies to a font that already exists, since it is asked for when
  // measuring. At 15 each letter is 15 / 2 = 7 wide, so "OK" measures 14.
  Fake.CellHeight = [](const LogFont&) { return 15; };
  EXPECT_EQ(Fake.GetFontMetrics(font), (FontMetrics{15, 12, "Tahoma"}));
  EXPECT_EQ(Fake.GetTextExtent(font, "OK"), (Size{14, 15}));
  EXPECT_EQ(Fake.All<GetTextExtent>().back(), (GetTextExtent{font, "OK", {14, 15}}));
  Fake.DeleteFont(font);
  EXPECT_TRUE(Fake.Violations.empty());
}

TEST_F(RecordingSystemTest, RefusesAnIconThatIsNoXpmImage) {
  EXPECT_THROW(Fake.LoadIcon("MAINICON", "GIF89a"), SystemError);
  // The refused image used up no handle, so the first icon that loads is still icon1.
  EXPECT_EQ(Fake.LoadIcon("MAINICON", "/* XPM */\nstatic char* x[] = {};"), IconId{1});
}

// Code run on the null system must see the same numbers as on the recording fake, or layouts would
// differ between the two. Metrics and extents are compared directly; handles, the button colour
// and the first tick are compared with fixed values.
TEST(NullSystem, AnswersLikeTheRecordingFakeAndNeverWaits) {
  NullSystem null;
  RecordingSystem fake;
  const LogFont request{.Family = "Tahoma", .Height = -13};
  const FontId font = null.CreateFont(request);
  const FontId fakeFont = fake.CreateFont(request);
  EXPECT_EQ(font, FontId{1});
  EXPECT_EQ(null.CreatePen(LogPen{}), PenId{1});
  EXPECT_EQ(null.CreatePen(LogPen{}), PenId{2});
  EXPECT_EQ(null.GetFontMetrics(font), fake.GetFontMetrics(fakeFont));
  // The text mixes a character of two UTF-8 bytes with one of a single byte, so both systems have
  // to count characters alike.
  EXPECT_EQ(null.GetTextExtent(font, "é1"), fake.GetTextExtent(fakeFont, "é1"));
  EXPECT_EQ(null.GetSysColor(SysColor::BtnFace), 0xF0F0F0U);
  EXPECT_EQ(null.GetTickCount(), 1000U);
  Event event;
  EXPECT_FALSE(null.PeekEvent(event));
  // Nothing can arrive here, so a wait throws as it does on the fake's empty queue.
  EXPECT_THROW(null.WaitEvent(), std::logic_error);
}

}  // namespace
}  // namespace sys::record
