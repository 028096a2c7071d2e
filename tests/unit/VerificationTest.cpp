// The verification's comparison: a colour put through a visual's channels
// as the X11 backend puts it, pictures compared pixel by pixel in the
// picture's visual, the reasons' wording, PNGs both ways; the compiled-in
// references held to what the workload draws; and the meter's verification
// run reading the window back before the drawing and at the four points,
// on the recording fake.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>

#include "app/runner/Png.h"
#include "app/runner/RunMeter.h"
#include "app/runner/Verification.h"
#include "bench/SweepPath.h"
#include "kcl/Graphics.h"
#include "kcl/TApplication.h"
#include "system/record/RecordingSystem.h"
#include "system/record/ScriptedProbe.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace {

sys::ClientPixels Picture(int width, int height, std::vector<sys::Color> pixels, int bits = 8,
                          int greenBits = 8) {
  sys::ClientPixels picture;
  picture.Area = {width, height};
  picture.Pixels = std::move(pixels);
  picture.RedBits = picture.BlueBits = bits;
  picture.GreenBits = greenBits;
  return picture;
}

TEST(Verification, AColourIsQuantisedAsTheVisualHoldsIt) {
  struct TCase {
    sys::Color Colour;
    int Red, Green, Blue;
    sys::Color Expected;
  };
  const TCase cases[] = {
      {0x123456, 8, 8, 8, 0x123456},        // depth 24: unchanged
      {kcl::clGreen, 5, 6, 5, 0x008200},    // 128 of 255 is 32 of 63, shown as 130
      {kcl::clAqua, 5, 6, 5, kcl::clAqua},  // full and empty channels survive
      {0x000303, 5, 6, 5, 0x000400},        // rounds to the nearest level
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Runner::Quantised(c.Colour, c.Red, c.Green, c.Blue), c.Expected)
        << std::hex << c.Colour;
  }
}

TEST(Verification, PicturesAreComparedPixelByPixelInThePicturesVisual) {
  const sys::ClientPixels reference =
      Picture(3, 2, {0, kcl::clGreen, kcl::clRed, 0, 0, kcl::clBlue});
  // At depth 16 the server holds clGreen as 0x008200: that matches.
  const sys::ClientPixels same16 =
      Picture(3, 2, {0, 0x008200, kcl::clRed, 0, 0, kcl::clBlue}, 5, 6);
  const sys::ClientPixels none;
  EXPECT_EQ(Runner::CompareToReference(same16, reference, none).Pixels, 0);
  // The unquantised colour is not what a depth-16 server can hold.
  const sys::ClientPixels off16 = Picture(3, 2, {0, kcl::clGreen, kcl::clRed, 0, 0, 0}, 5, 6);
  const Runner::TDifference difference = Runner::CompareToReference(off16, reference, none);
  EXPECT_EQ(difference.Pixels, 2);
  EXPECT_EQ(difference.Image.Area, (sys::Size{3, 2}));
  EXPECT_EQ(difference.Image.Pixels, (std::vector<sys::Color>{0, 0xFFFFFF, 0, 0, 0, 0xFFFFFF}));
  // Another size, or nothing read: every pixel of the larger differs.
  EXPECT_EQ(Runner::CompareToReference(Picture(2, 2, {0, 0, 0, 0}), reference, none).Pixels, 6);
  EXPECT_EQ(Runner::CompareToReference(sys::ClientPixels{}, reference, none).Pixels, 6);
}

// The labels' text is the fonts', not the drawing's: where the reference
// shows the black background, the window may show what it showed before.
TEST(Verification, WhereTheReferenceShowsTheBackgroundThePictureMayShowTheWindowBefore) {
  const sys::ClientPixels reference = Picture(4, 1, {0, 0, kcl::clRed, 0});
  const sys::ClientPixels before = Picture(4, 1, {kcl::clWhite, kcl::clFuchsia, kcl::clWhite, 0});
  const sys::ClientPixels picture = Picture(4, 1, {kcl::clWhite, 0, kcl::clWhite, kcl::clBlue});
  // Pixel 0 shows the text from before: fine. Pixel 2 shows it where a red
  // shape belongs (the shape was dropped), pixel 3 a colour of neither.
  const Runner::TDifference difference = Runner::CompareToReference(picture, reference, before);
  EXPECT_EQ(difference.Pixels, 2);
  EXPECT_EQ(difference.Image.Pixels, (std::vector<sys::Color>{0, 0, 0xFFFFFF, 0xFFFFFF}));
}

TEST(Verification, APngReadsBackAsWrittenAndOtherBytesAreNoPng) {
  const sys::ClientPixels picture = Picture(2, 2, {0x010203, kcl::clWhite, 0, kcl::clYellow});
  const std::optional<sys::ClientPixels> back = Runner::DecodePng(Runner::EncodePng(picture));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Area, picture.Area);
  EXPECT_EQ(back->Pixels, picture.Pixels);
  EXPECT_FALSE(Runner::DecodePng("not a picture"));
  EXPECT_FALSE(Runner::DecodePng(""));
}

// --- the references against the workload's drawing ----------------------

sys::Color At(const sys::ClientPixels& p, int x, int y) {
  return p.Pixels[static_cast<std::size_t>(y) * p.Area.Width + x];
}

std::set<sys::Color> ColoursOf(const sys::ClientPixels& p) {
  return {p.Pixels.begin(), p.Pixels.end()};
}

// The sweep's last origin (step 760 makes no move).
sys::Point LastSweepOrigin() {
  std::int32_t x = 1;
  std::int32_t y = 1;
  for (std::int32_t step = 1; step <= 760; ++step) Bench::AdvanceSweep(step, x, y);
  return {x, y};
}

TEST(VerificationReferences, HoldWhatTheWorkloadDrawsAtEachPoint) {
  std::vector<sys::ClientPixels> refs;
  for (const Runner::TCheckPoint& point : Runner::kCheckPoints)
    refs.push_back(Runner::Reference(point));
  for (const sys::ClientPixels& ref : refs) ASSERT_EQ(ref.Area, (sys::Size{600, 400}));
  const sys::Point last = LastSweepOrigin();

  // The ellipses: red outlines and blue fills of the second pass over the
  // black window; the last ellipse (box x+1 .. x+101) whole on top.
  const sys::ClientPixels& ellipses = refs[0];
  EXPECT_EQ(ColoursOf(ellipses), (std::set<sys::Color>{kcl::clBlack, kcl::clRed, kcl::clBlue}));
  EXPECT_EQ(At(ellipses, last.X + 51, last.Y + 51), kcl::clBlue) << "the last fill's centre";
  EXPECT_EQ(At(ellipses, last.X + 1, last.Y + 51), kcl::clRed) << "its outline's left end";
  EXPECT_EQ(At(ellipses, 0, 0), kcl::clBlack) << "no ellipse reaches the corner";

  // The rectangles: the last pass draws green on green with a 1-pixel pen,
  // so its last rectangle is green to its edges.
  const sys::ClientPixels& rectangles = refs[1];
  for (int y = last.Y + 1; y < last.Y + 101; ++y)
    for (int x = last.X + 1; x < last.X + 101; ++x) ASSERT_EQ(At(rectangles, x, y), kcl::clGreen);
  const std::set<sys::Color> rectangleColours{kcl::clBlack, kcl::clAqua,   kcl::clWhite,
                                              kcl::clBlue,  kcl::clYellow, kcl::clGreen,
                                              kcl::clRed};
  for (const sys::Color colour : ColoursOf(rectangles)) EXPECT_TRUE(rectangleColours.count(colour));

  // A thin white line from the corner to every pixel of the right and the
  // bottom edge passes through every pixel of the area.
  EXPECT_EQ(ColoursOf(refs[2]), (std::set<sys::Color>{kcl::clWhite}));

  // The black fan's 2-pixel lines leave none of the white between them.
  EXPECT_EQ(ColoursOf(refs[3]), (std::set<sys::Color>{kcl::clBlack}));
}

// --- the meter's verification run ---------------------------------------

// Counts the shapes drawn before each read-back.
class TCountingBackend : public sys::ForwardingSystem {
 public:
  using ForwardingSystem::ForwardingSystem;
  void Ellipse(sys::DcId dc, int x1, int y1, int x2, int y2) override {
    ++Ellipses;
    ForwardingSystem::Ellipse(dc, x1, y1, x2, y2);
  }
  void Rectangle(sys::DcId dc, int x1, int y1, int x2, int y2) override {
    ++Rectangles;
    ForwardingSystem::Rectangle(dc, x1, y1, x2, y2);
  }
  void LineTo(sys::DcId dc, int x, int y) override {
    ++Lines;
    ForwardingSystem::LineTo(dc, x, y);
  }
  void SetWindowPos(sys::WindowId window, sys::Point outer) override {
    ++Moves;
    ForwardingSystem::SetWindowPos(window, outer);
  }

  int Ellipses = 0, Rectangles = 0, Lines = 0, Moves = 0;
};

// Notes the backend's counts at each read-back.
class TCountingProbe : public sys::record::ScriptedProbe {
 public:
  explicit TCountingProbe(const TCountingBackend& backend) : Backend_(backend) {}
  sys::ClientPixels ReadClientArea(sys::WindowId window) override {
    Reads.push_back(
        {window, Backend_.Ellipses, Backend_.Rectangles, Backend_.Lines, Backend_.Moves});
    return Picture(1, 1, {static_cast<sys::Color>(Reads.size())});
  }

  struct TRead {
    sys::WindowId Window;
    int Ellipses, Rectangles, Lines, Moves;
    bool operator==(const TRead&) const = default;
  };
  std::vector<TRead> Reads;

 private:
  const TCountingBackend& Backend_;
};

TEST(RunMeter, TheVerificationRunReadsTheWindowBackBeforeTheDrawingAndAtTheFourPoints) {
  sys::record::RecordingSystem fake;
  TCountingBackend backend(fake);
  TCountingProbe probe(backend);
  Runner::TRunMeter meter(backend, probe);
  kcl::TApplication application(meter, EmbeddedResources());
  application.CreateForm(Unit1::Test);
  Unit1::Test->Show();
  while (fake.PendingEvents() > 0 || application.PaintPending()) application.HandleMessage();
  const int movesBefore = backend.Moves;

  const std::vector<sys::ClientPixels> pictures = meter.VerifyOneRun(*Unit1::Test);

  const sys::WindowId window = Unit1::Test->Handle();
  const int m = movesBefore;  // every read comes before the tour
  EXPECT_EQ(probe.Reads, (std::vector<TCountingProbe::TRead>{{window, 0, 0, 0, m},
                                                             {window, 1520, 0, 0, m},
                                                             {window, 1520, 3040, 0, m},
                                                             {window, 1520, 3040, 1002, m},
                                                             {window, 1520, 3040, 2004, m}}));
  ASSERT_EQ(pictures.size(), 5U);
  for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(pictures[i].Pixels[0], i + 1);
  // A measured run afterwards reads nothing back.
  (void)meter.MeasureOneRun(*Unit1::Test);
  EXPECT_EQ(probe.Reads.size(), 5U);
}

// The server exposes the window, or has it covered, as it answers the
// reads numbered here (from 1, over all the runs).
class TExposingProbe : public TCountingProbe {
 public:
  TExposingProbe(const TCountingBackend& backend, std::function<bool(std::size_t)> exposedAt,
                 std::function<bool(std::size_t)> coveredAt)
      : TCountingProbe(backend),
        ExposedAt_(std::move(exposedAt)),
        CoveredAt_(std::move(coveredAt)) {}
  sys::ClientPixels ReadClientArea(sys::WindowId window) override {
    sys::ClientPixels picture = TCountingProbe::ReadClientArea(window);
    if (ExposedAt_(Reads.size())) ++Health.Exposures;
    FullyVisible = !CoveredAt_(Reads.size());
    return picture;
  }

 private:
  std::function<bool(std::size_t)> ExposedAt_, CoveredAt_;
};

TEST(RunMeter, AWindowExposedOrCoveredDuringTheVerificationRunIsVerifiedAgain) {
  using Reads = std::set<std::size_t>;
  auto at = [](Reads reads) { return [reads](std::size_t read) { return reads.count(read) > 0; }; };
  auto always = [](std::size_t) { return true; };
  struct TCase {
    const char* Name;
    std::function<bool(std::size_t)> ExposedAt, CoveredAt;
    std::size_t Runs;  // verification runs made, five reads each; 0: as many as allowed
  };
  const TCase cases[] = {
      {"never exposed", at({}), at({}), 1},
      // The first read shows the window as it is once exposed: no loss.
      {"exposed by the first read", at({1}), at({}), 1},
      {"exposed after the rectangles", at({3}), at({}), 2},
      {"exposed by the last read", at({5}), at({}), 2},
      {"exposed in the first two runs", at({2, 10}), at({}), 3},
      {"covered at the first read", at({}), at({1}), 2},
      {"covered at the last read of two runs", at({}), at({5, 10}), 3},
      // Covered at the fan's read only, uncovered again at the next.
      {"covered between the reads of the phases", at({}), at({4}), 1},
      {"exposed in every run", always, at({}), 0},
      {"covered in every run", at({}), always, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    sys::record::RecordingSystem fake;
    TCountingBackend backend(fake);
    TExposingProbe probe(backend, c.ExposedAt, c.CoveredAt);
    Runner::TRunMeter meter(backend, probe);
    kcl::TApplication application(meter, EmbeddedResources());
    application.CreateForm(Unit1::Test);
    Unit1::Test->Show();
    while (fake.PendingEvents() > 0 || application.PaintPending()) application.HandleMessage();

    const std::vector<sys::ClientPixels> pictures = meter.VerifyOneRun(*Unit1::Test);

    ASSERT_EQ(probe.Reads.size() % 5, 0U);
    const std::size_t runs = probe.Reads.size() / 5;
    EXPECT_EQ(static_cast<std::size_t>(meter.VerificationRuns()), runs);
    if (c.Runs != 0) {
      EXPECT_EQ(runs, c.Runs);
    } else {
      // Bounded by the count of runs, or by the time they took.
      EXPECT_GT(runs, 1U);
      EXPECT_LE(runs, static_cast<std::size_t>(Runner::TRunMeter::kVerifyAttempts));
    }
    // The last run's pictures, read at the same points as in the first run.
    ASSERT_EQ(pictures.size(), 5U);
    const std::size_t last = 5 * (runs - 1);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(pictures[i].Pixels[0], last + i + 1);
      EXPECT_EQ(probe.Reads[last + i].Ellipses - probe.Reads[last].Ellipses,
                probe.Reads[i].Ellipses);
    }
  }
}

}  // namespace
