// The main window on the recording fake: start-up order, scaling, the
// "same value, no call" rule and the paint model.
#include <gtest/gtest.h>

#include "TestApp.h"
#include "kcl/DesignData.h"
#include "kcl/TLabel.h"

namespace {

namespace rec = sys::record;
using testing_support::RealDesign;
using testing_support::TResourcesWith;
using testing_support::TTestApp;

// Only the first match is replaced. If the pattern is absent, the failure names it and the text
// comes back unchanged, so a case can't quietly run on unbroken design data.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The window calls, in order, without queries and drawing.
std::vector<rec::Call> WindowCalls(const std::vector<rec::Call>& calls) {
  std::vector<rec::Call> out;
  for (const rec::Call& call : calls) {
    // The filter goes by the type of call, not by window, so a ShowWindow for the button's child
    // window is kept along with the main window's calls.
    if (std::holds_alternative<rec::CreateTopWindow>(call) ||
        std::holds_alternative<rec::ShowWindow>(call) ||
        std::holds_alternative<rec::SetWindowPos>(call) ||
        std::holds_alternative<rec::SetClientSize>(call) ||
        std::holds_alternative<rec::SetWindowBackground>(call) ||
        std::holds_alternative<rec::SetForegroundWindow>(call)) {
      out.push_back(call);
    }
  }
  return out;
}

TEST(MainWindow, IsBuiltHiddenAtTheDesignPlaceAndPinnedBeforeItIsShown) {
  TTestApp app;
  app.Start();
  const auto top = app.Fake.All<rec::CreateTopWindow>();
  // The assertion is fatal because the next lines index top[0].
  ASSERT_EQ(top.size(), 1U);
  const sys::WindowId main = top[0].Result;
  EXPECT_EQ(top[0].Params.Kind, sys::WindowKind::Main);
  EXPECT_EQ(top[0].Params.Owner, app.App->Handle());
  EXPECT_EQ(top[0].Params.Caption, "Kolmira");
  EXPECT_EQ(top[0].Params.Position, (sys::Point{184, 162}));
  EXPECT_EQ(top[0].Params.ClientSize, (sys::Size{600, 400}));
  const auto child = app.Fake.All<rec::CreateChildWindow>();
  ASSERT_EQ(child.size(), 1U);
  EXPECT_EQ(child[0].Bounds, (sys::Rect{216, 208, 369, 265}));

  // The whole sequence is compared, so an extra, missing or reordered window call fails. The child
  // is shown while its parent is still hidden. The move from {184, 162} to {0, 0} takes two calls,
  // top first and then left. The window is shown only after that and after its background is set.
  // top[0] is compared with itself, so here it fixes only the place of the creation.
  EXPECT_EQ(WindowCalls(app.Fake.Calls), (std::vector<rec::Call>{
                                             top[0],
                                             rec::ShowWindow{child[0].Result, sys::ShowCmd::Normal},
                                             rec::SetWindowPos{main, {184, 0}},
                                             rec::SetWindowPos{main, {0, 0}},
                                             rec::SetWindowBackground{main, 0x000000},
                                             rec::ShowWindow{main, sys::ShowCmd::Normal},
                                             rec::SetForegroundWindow{main},
                                         }));
  EXPECT_EQ(app.Fake.All<rec::SetWindowText>().front().Text, "Kolmira");
  EXPECT_EQ(app.Fake.All<rec::LoadIcon>().front().Name, "MAINICON");
  EXPECT_EQ(app.Fake.Count<rec::SetWindowIcon>(), 2U)
      << "the application window and the main window";
  EXPECT_EQ(Unit1::Test->ActiveControl, Unit1::Test->Button1);
  EXPECT_TRUE(Unit1::Test->Button1->Focused());
  EXPECT_TRUE(app.Fake.Violations.empty());
  // The form owns its components; the application owns the form.
  EXPECT_EQ(Unit1::Test->Button1->Owner(), Unit1::Test);
  EXPECT_EQ(Unit1::Test->Label5->Owner(), Unit1::Test);
  EXPECT_EQ(Unit1::Test->Owner(), nullptr);
}

// One start-up under a given screen resolution and window font, with the bounds, font height and
// resize calls it must lead to.
struct TScaleCase {
  const char* Name;
  int PixelsPerInch;
  int WindowFontCell;  // 0: the font model's own (the pixel size)
  sys::Rect Label1;
  sys::Rect Button1;
  int Label1FontHeight;
  std::vector<sys::Size> ClientSizes;  // the SetClientSize calls made
};

TEST(MainWindow, ScalesComponentsToTheWindowFontButKeepsTheClientArea) {
  // Both scaled cases have the factor 1.25: 120 / 96 in one, 15 / 12 in the other, 12 being the
  // design's TextHeight. Position and size are scaled separately and rounded: Label1's left 88
  // becomes 110 and its width 425 becomes 531, so its right edge is 641. The client width goes to
  // 750 and back to 600, while the height stays 400 in both calls.
  const TScaleCase cases[] = {
      {"design screen", 96, 0, {88, 40, 513, 104}, {216, 208, 369, 265}, -64, {}},
      {"Xft.dpi 120",
       120,
       0,
       {110, 50, 641, 130},
       {270, 260, 461, 331},
       -80,
       {{750, 400}, {600, 400}}},
      {"a font whose 0 is 15 high at 96",
       96,
       15,
       {110, 50, 641, 130},
       {270, 260, 461, 331},
       -80,
       {{750, 400}, {600, 400}}},
  };
  for (const TScaleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The fake is set up through the constructor's callback, so the resolution and font model are
    // in place before Start reads them. The stored lambda refers to c, an element of cases, which
    // outlives the app.
    TTestApp app(EmbeddedResources(), [&c](sys::record::RecordingSystem& fake) {
      fake.PixelsPerInch = c.PixelsPerInch;
      if (c.WindowFontCell == 0) return;
      fake.CellHeight = [&c](const sys::LogFont& font) {
        // Only the font of height -12 gets the case's cell height. Any other font keeps its pixel
        // size, so -64 still gives 64.
        return font.Height == -12 ? c.WindowFontCell : -font.Height;
      };
    });
    app.Start();
    EXPECT_EQ(Unit1::Test->Label1->BoundsRect(), c.Label1);
    EXPECT_EQ(Unit1::Test->Button1->BoundsRect(), c.Button1);
    EXPECT_EQ(Unit1::Test->Label1->Font.Height(), c.Label1FontHeight);
    // The sizes are compared as a list, so their order counts, and the empty list of the design
    // screen means that no resize call may be made.
    std::vector<sys::Size> sizes;
    for (const auto& call : app.Fake.All<rec::SetClientSize>()) sizes.push_back(call.Client);
    EXPECT_EQ(sizes, c.ClientSizes);
    EXPECT_EQ(Unit1::Test->ClientWidth(), 600);
    EXPECT_EQ(Unit1::Test->ClientHeight(), 400);
  }
}

TEST(MainWindow, AssigningTheValueAPropertyHasMakesNoCallAndNoRepaint) {
  TTestApp app;
  app.Start();
  // The paint left over from start-up is finished first. Otherwise its calls would land after the
  // mark, or PaintPending could be true for a reason other than the setters.
  app.RunUntilIdle();
  const std::size_t mark = app.Fake.Mark();
  // The values to repeat are those after start-up: the window stands at 0, 0 by now, not at the
  // design's 184, 162.
  Unit1::Test->SetLeft(0);
  Unit1::Test->SetTop(0);
  Unit1::Test->SetColor(kcl::clBlack);
  Unit1::Test->SetClientWidth(600);
  Unit1::Test->SetClientHeight(400);
  Unit1::Test->SetCaption("Kolmira");
  Unit1::Test->Label1->SetCaption("押すべし");
  Unit1::Test->Label1->SetLeft(88);
  Unit1::Test->Label2->SetAutoSize(true);
  Unit1::Test->Label3->SetWidth(98);
  Unit1::Test->Button1->SetWidth(153);
  Unit1::Test->Canvas.Pen.SetColor(kcl::clBlack);
  Unit1::Test->Canvas.Pen.SetWidth(1);
  Unit1::Test->Canvas.Pen.SetWidth(-5);  // negative widths are ignored
  Unit1::Test->Canvas.Brush.SetColor(kcl::clBlack);
  Unit1::Test->Canvas.Brush.SetStyle(kcl::bsSolid);
  // The list is not filtered, so even a query recorded after the mark would fail here.
  EXPECT_EQ(app.Fake.Since(mark), std::vector<rec::Call>{});
  // A repaint that was only scheduled would not show among the calls, since the event loop has not
  // run again. It is therefore checked on its own.
  EXPECT_FALSE(app.App->PaintPending());
}

// The fills and texts of one paint, after the given change.
struct TPaint {
  std::vector<sys::Rect> Erased;              // background fills (black)
  std::vector<std::string> Texts;             // labels drawn, in order
  // One entry for each clip set with at least one rectangle, in painting order.
  std::vector<std::vector<sys::Rect>> Clips;  // the clip of each label
  std::size_t Contexts = 0;                   // taken and given back
};

// Runs the app until idle, marks the recording, makes the change and runs until idle again, so the
// result holds only what the change caused.
TPaint PaintAfter(TTestApp& app, const std::function<void()>& change) {
  app.RunUntilIdle();
  const std::size_t mark = app.Fake.Mark();
  change();
  app.RunUntilIdle();
  TPaint paint;
  bool inLabels = false;
  for (const rec::Call& call : app.Fake.Since(mark)) {
    if (const auto* clip = std::get_if<rec::SetClipRects>(&call)) {
      // A clip with rectangles opens a label's drawing and an empty one lifts it. This flag tells
      // the two phases of the paint apart.
      inLabels = !clip->Rects.empty();
      if (inLabels) paint.Clips.push_back(clip->Rects);
    } else if (const auto* fill = std::get_if<rec::FillRect>(&call)) {
      // Fills made under a label's clip belong to that label and are not counted as erased
      // background.
      if (!inLabels) paint.Erased.push_back(fill->Box);
    } else if (const auto* text = std::get_if<rec::TextOut>(&call)) {
      paint.Texts.push_back(text->Text);
    } else if (std::holds_alternative<rec::GetDC>(call)) {
      ++paint.Contexts;
    }
  }
  // These counts cover the whole recording, start-up included, not just the calls since the mark.
  EXPECT_EQ(app.Fake.Count<rec::GetDC>(), app.Fake.Count<rec::ReleaseDC>());
  EXPECT_FALSE(inLabels) << "the clip is lifted after the labels";
  return paint;
}

TEST(PaintModel, AnExposedAreaIsErasedAndTheLabelsInItRepaintInOrder) {
  TTestApp app;
  app.Start();
  const TPaint paint = PaintAfter(app, [&] {
    // The box is left, top, right, bottom. It cuts through three labels and also the button, whose
    // caption is not among the texts expected.
    app.Fake.PushEvent(sys::ExposeEvent{app.MainWindow(), {250, 0, 420, 330}});
  });
  EXPECT_EQ(paint.Erased, (std::vector<sys::Rect>{{250, 0, 420, 330}}));
  EXPECT_EQ(paint.Texts, (std::vector<std::string>{"押すべし", "↓", "Kolmira"}));
  // Label1 spans {88, 40, 513, 104}, and the clip is the part of it inside the exposed box.
  EXPECT_EQ(paint.Clips.front(), (std::vector<sys::Rect>{{250, 40, 420, 104}}));
  EXPECT_EQ(paint.Contexts, 1U) << "one device context for the whole paint";
}

TEST(PaintModel, AMovedLabelErasesWhereItWasAndPaintsWhereItIs) {
  TTestApp app;
  app.Start();
  // Label3 is 98 wide and moves one pixel left, from 304..402 to 303..401.
  const TPaint paint = PaintAfter(app, [] { Unit1::Test->Label3->SetLeft(303); });
  EXPECT_EQ(paint.Erased, (std::vector<sys::Rect>{{304, 312, 402, 328}}));
  EXPECT_EQ(paint.Texts, std::vector<std::string>{"Kolmira"});
  // The one label painted has two clip rectangles, which overlap and are not merged: the old place
  // cut to the new bounds, 304..401, and the whole new place, 303..401.
  EXPECT_EQ(paint.Clips,
            (std::vector<std::vector<sys::Rect>>{{{304, 312, 401, 328}, {303, 312, 401, 328}}}));
}

TEST(PaintModel, ANewCaptionRepaintsTheLabelWithoutErasing) {
  TTestApp app;
  app.Start();
  const TPaint paint = PaintAfter(app, [] { Unit1::Test->Label1->SetCaption("12345"); });
  EXPECT_EQ(paint.Erased, std::vector<sys::Rect>{});
  EXPECT_EQ(paint.Texts, std::vector<std::string>{"12345"});
  // All covers the recording from the start, so the text drawn by the change is the last one. Its
  // left edge is 88 + 265 / 2 = 220, the half pixel being dropped.
  const auto texts = app.Fake.All<rec::TextOut>();
  // Centred: 5 ASCII digits of the 64-pixel model font are 160 wide.
  EXPECT_EQ(texts.back().At, (sys::Point{88 + (425 - 160) / 2, 40}));
  EXPECT_EQ(texts.back().Colour, 0xFFFFFFU);
}

TEST(PaintModel, ALabelOfWidthZeroIsNotPainted) {
  TTestApp app;
  app.Start();
  const TPaint paint = PaintAfter(app, [] {
    // Automatic sizing is turned off first, so the width is the test's to set.
    Unit1::Test->Label2->SetAutoSize(false);
    Unit1::Test->Label2->SetWidth(0);
  });
  // The place the label leaves, 64 pixels wide, is still erased although no label is drawn
  // afterwards.
  EXPECT_EQ(paint.Erased, (std::vector<sys::Rect>{{256, 128, 320, 192}}));
  EXPECT_EQ(paint.Texts, std::vector<std::string>{});
}

TEST(DesignData, BrokenDataStopsCreationWithAMessageNamingThePlace) {
  const struct {
    const char* From;
    const char* To;
    const char* Message;
    // The prefix every message must start with. Only the first case gives its own, which also
    // fixes the numbers after the name.
    const char* Where = "TTEST:";
  } cases[] = {
      {"\"Top\": 162", "\"Top\": \"ten\"", "Test.Top: expected a whole number", "TTEST:6:12:"},
      {"\"TextHeight\": 12", "\"TextHight\": 12", "Test: unknown property \"TextHight\""},
      {"\"class\": \"TTest\"", "\"class\": \"TForm\"", "design data of a TForm"},
      {"\"class\": \"TButton\"", "\"class\": \"TCheckBox\"", "unknown component class"},
      {"\"name\": \"Label5\"", "\"name\": \"Label6\"", "no component for the field Label5"},
      {"\"OnClick\": \"Button1Click\"", "\"OnClick\": \"Button2Click\"",
       "no published method \"Button2Click\""},
      {"\"Alignment\": \"taCenter\"", "\"Alignment\": \"centre\"", "unknown value \"centre\""},
      {"\"Color\": \"clBlack\"", "\"Color\": \"black\"", "unknown colour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.To);
    // Each case breaks a fresh copy of the real design in one spot. The resources are declared
    // before the app that uses their table, so they are destroyed after it.
    TResourcesWith resources(Replace(RealDesign(), c.From, c.To));
    TTestApp app(resources.Table());
    try {
      app.Start();
      // Reached only when Start returns normally, in which case the checks in the handler would
      // not run.
      ADD_FAILURE() << "no error";
    } catch (const kcl::EDesignError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
      // rfind with position 0 can match only at the beginning, so this tests for a prefix, whereas
      // the message above may stand anywhere.
      EXPECT_EQ(std::string(error.what()).rfind(c.Where, 0), 0U) << error.what();
    }
    // Broken data must leave no half-made form behind: the global stays null and no top window was
    // ever created, even when the fault lies in a component and not in the form.
    EXPECT_EQ(Unit1::Test, nullptr);
    EXPECT_EQ(app.Fake.Count<rec::CreateTopWindow>(), 0U);
  }
}

}  // namespace
