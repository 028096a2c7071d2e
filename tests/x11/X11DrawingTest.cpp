// The X11 backend's drawing, checked on the pixels a real server holds
// afterwards: the platform's box geometry, pen widths, line ends, clipping,
// child windows and text.
#include <algorithm>
#include <string>
#include <vector>

#include "X11BackendFixture.h"

namespace kolmira_x11_test {
namespace {

constexpr sys::Color kWhite = 0xFFFFFF;
constexpr sys::Color kRed = 0x0000FF;  // 0x00BBGGRR: red in the low byte
constexpr sys::Color kBlue = 0xFF0000;
constexpr sys::Color kGreen = 0x00FF00;
constexpr Rgb kWhiteRgb = Rgb::Hex(0xFFFFFF);
constexpr Rgb kRedRgb = Rgb::Hex(0xFF0000);
constexpr Rgb kBlueRgb = Rgb::Hex(0x0000FF);
constexpr Rgb kGreenRgb = Rgb::Hex(0x00FF00);

// The smallest box holding every pixel that is not `background`; empty
// (zero size) when there is none.
Box InkBox(const testx::PixelGrid& grid, Rgb background = kWhiteRgb) {
  int left = grid.Width(), top = grid.Height(), right = -1, bottom = -1;
  for (int y = 0; y < grid.Height(); ++y) {
    for (int x = 0; x < grid.Width(); ++x) {
      if (grid.At(x, y) == background) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

class DrawingTest : public BackendTest<false> {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    window_ = ShowMainWindow("drawing " + std::to_string(++serial_), {0, 0}, {600, 400});
    dc_ = System().GetDC(window_.Window);
  }
  void TearDown() override {
    System().SelectPen(dc_, sys::PenId::Stock);
    System().SelectBrush(dc_, sys::BrushId::Stock);
    for (sys::PenId pen : pens_) System().DeletePen(pen);
    for (sys::BrushId brush : brushes_) System().DeleteBrush(brush);
    System().ReleaseDC(window_.Window, dc_);
    BackendTest::TearDown();
  }

  void Clear() { System().FillRect(dc_, {0, 0, 600, 400}, kWhite); }
  void UsePen(int width, sys::Color colour = kRed) {
    pens_.push_back(System().CreatePen({sys::PenStyle::Solid, width, colour}));
    System().SelectPen(dc_, pens_.back());
  }
  void UseBrush(sys::Color colour, sys::BrushStyle style = sys::BrushStyle::Solid) {
    brushes_.push_back(System().CreateBrush({style, colour}));
    System().SelectBrush(dc_, brushes_.back());
  }
  // What the window shows once the server has carried out every request.
  testx::PixelGrid Read(const Box& box) {
    System().GetTickCount();
    return Client().ReadWindow(window_.Native, box);
  }

  Shown window_;
  sys::DcId dc_{};
  std::vector<sys::PenId> pens_;
  std::vector<sys::BrushId> brushes_;
  static inline int serial_ = 0;
};

enum class Shape { Rectangle, Ellipse };

void Draw(sys::System& system, sys::DcId dc, Shape shape, int x1, int y1, int x2, int y2) {
  if (shape == Shape::Rectangle) {
    system.Rectangle(dc, x1, y1, x2, y2);
  } else {
    system.Ellipse(dc, x1, y1, x2, y2);
  }
}

TEST_F(DrawingTest, ThinPensStayInsideTheBoxAndTouchAllFourSides) {
  struct Case {
    const char* name;
    Shape shape;
    int pen;
    int x1, y1, x2, y2;
    Box ink;  // where the shape must lie, touching every side; empty: nothing drawn
  };
  const Case cases[] = {
      {"rectangle, pen 0", Shape::Rectangle, 0, 10, 10, 30, 25, {10, 10, 20, 15}},
      {"rectangle, pen 1", Shape::Rectangle, 1, 10, 10, 30, 25, {10, 10, 20, 15}},
      {"ellipse, pen 0", Shape::Ellipse, 0, 10, 10, 30, 25, {10, 10, 20, 15}},
      {"ellipse, pen 1", Shape::Ellipse, 1, 10, 10, 30, 25, {10, 10, 20, 15}},
      {"rectangle, corners swapped", Shape::Rectangle, 1, 30, 25, 10, 10, {10, 10, 20, 15}},
      {"ellipse, corners swapped", Shape::Ellipse, 1, 30, 10, 10, 25, {10, 10, 20, 15}},
      {"rectangle 1 x 1", Shape::Rectangle, 1, 10, 10, 11, 11, {10, 10, 1, 1}},
      {"rectangle 1 x 15", Shape::Rectangle, 0, 10, 10, 11, 25, {10, 10, 1, 15}},
      {"ellipse 1 x 1", Shape::Ellipse, 1, 10, 10, 11, 11, {10, 10, 1, 1}},
      {"ellipse 20 x 1", Shape::Ellipse, 1, 10, 10, 30, 11, {10, 10, 20, 1}},
      {"ellipse 2 x 2", Shape::Ellipse, 1, 10, 10, 12, 12, {10, 10, 2, 2}},
      {"rectangle of zero width", Shape::Rectangle, 1, 10, 10, 10, 25, {}},
      {"ellipse of zero height", Shape::Ellipse, 1, 10, 10, 30, 10, {}},
  };
  UseBrush(kBlue);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    UsePen(c.pen);
    Draw(System(), dc_, c.shape, c.x1, c.y1, c.x2, c.y2);
    const testx::PixelGrid grid = Read({0, 0, 60, 60});
    EXPECT_EQ(InkBox(grid), c.ink);
    if (c.ink.width < 3 || c.ink.height < 3) continue;
    // The outline in the pen's colour, the inside in the brush's.
    const int cx = c.ink.x + c.ink.width / 2, cy = c.ink.y + c.ink.height / 2;
    EXPECT_EQ(grid.At(cx, cy), kBlueRgb);
    EXPECT_EQ(grid.At(cx, c.ink.y), kRedRgb);
    EXPECT_EQ(grid.At(cx, c.ink.y + c.ink.height - 1), kRedRgb);
    if (c.shape == Shape::Rectangle) {
      EXPECT_EQ(grid.CountIf([](Rgb p) { return p != kWhiteRgb; }), c.ink.width * c.ink.height)
          << "a rectangle is filled up to its outline";
      EXPECT_EQ(grid.At(c.ink.x, c.ink.y), kRedRgb);
    } else {
      EXPECT_EQ(grid.At(c.ink.x, c.ink.y), kWhiteRgb) << "an ellipse leaves the corners";
    }
  }
}

TEST_F(DrawingTest, WidePensReachOutOfTheBoxByAboutHalfTheirWidth) {
  UseBrush(kBlue);
  for (Shape shape : {Shape::Rectangle, Shape::Ellipse}) {
    for (int pen : {2, 3}) {
      SCOPED_TRACE((shape == Shape::Rectangle ? "rectangle, pen " : "ellipse, pen ") +
                   std::to_string(pen));
      Clear();
      UsePen(pen);
      Draw(System(), dc_, shape, 10, 10, 30, 25);
      const Box ink = InkBox(Read({0, 0, 60, 60}));
      // Centred on the one-pixel outline: a rectangle reaches out by half
      // the width less the middle pixel, split between its two sides; an
      // ellipse's apex may fall between pixel centres and reach one less.
      const int left = 10 - ink.x, right = ink.x + ink.width - 30;
      const int top = 10 - ink.y, bottom = ink.y + ink.height - 25;
      const int least = shape == Shape::Rectangle ? pen - 1 : pen - 2;
      for (int both : {left + right, top + bottom}) {
        EXPECT_GE(both, least);
        EXPECT_LE(both, pen - 1);
      }
      EXPECT_GT(left + right + top + bottom, 0) << "a wide pen reaches out of the box";
      for (int reach : {left, right, top, bottom}) {
        EXPECT_GE(reach, 0);
        EXPECT_LE(reach, pen / 2);
      }
    }
  }
}

TEST_F(DrawingTest, AClearBrushLeavesTheInsideAlone) {
  Clear();
  UsePen(1);
  UseBrush(kBlue, sys::BrushStyle::Clear);
  System().Rectangle(dc_, 10, 10, 30, 25);
  System().Ellipse(dc_, 40, 10, 60, 25);
  const testx::PixelGrid grid = Read({0, 0, 70, 40});
  EXPECT_EQ(grid.At(20, 17), kWhiteRgb);
  EXPECT_EQ(grid.At(50, 17), kWhiteRgb);
  EXPECT_EQ(grid.Count(kBlueRgb), 0);
  EXPECT_EQ(grid.At(10, 17), kRedRgb);
}

TEST_F(DrawingTest, AThinLineLeavesOutItsEndPoint) {
  for (int pen : {0, 1}) {
    SCOPED_TRACE("pen " + std::to_string(pen));
    Clear();
    UsePen(pen);
    System().MoveTo(dc_, 10, 10);
    System().LineTo(dc_, 20, 13);
    System().LineTo(dc_, 20, 13);  // zero length: draws nothing
    const testx::PixelGrid grid = Read({0, 0, 40, 40});
    const Box ink = InkBox(grid);
    EXPECT_EQ(ink.x, 10);
    EXPECT_EQ(ink.x + ink.width - 1, 19) << "the line ends at x = 19";
    EXPECT_EQ(grid.At(10, 10), kRedRgb);
    EXPECT_EQ(grid.At(20, 13), kWhiteRgb);
  }
}

TEST_F(DrawingTest, ALineAcrossTheWindowCoversEveryColumn) {
  UsePen(1);
  for (int y : {0, 1, 133, 399, 400}) {
    SCOPED_TRACE("to (600, " + std::to_string(y) + ")");
    Clear();
    System().MoveTo(dc_, 0, 0);
    System().LineTo(dc_, 600, y);
    EXPECT_EQ(Read({0, 0, 600, 400}).Count(kRedRgb), 600);
  }
}

TEST_F(DrawingTest, AShapeOverTheWindowsEdgeIsClippedThere) {
  Clear();
  UsePen(1);
  UseBrush(kBlue);
  System().Rectangle(dc_, -3, 5, 7, 15);
  const testx::PixelGrid grid = Read({0, 0, 20, 20});
  EXPECT_EQ(InkBox(grid), (Box{0, 5, 7, 10}));
  EXPECT_EQ(grid.At(0, 10), kBlueRgb);
  EXPECT_EQ(grid.At(6, 10), kRedRgb);
}

TEST_F(DrawingTest, FillRectUsesItsOwnColourAndLeavesTheSelectionAlone) {
  Clear();
  UsePen(1);
  UseBrush(kBlue);
  System().FillRect(dc_, {5, 5, 15, 10}, kGreen);
  System().Rectangle(dc_, 20, 5, 30, 10);
  System().FillRect(dc_, {40, 5, 40, 10}, kGreen);  // empty
  const testx::PixelGrid grid = Read({0, 0, 50, 20});
  EXPECT_EQ(InkBox(grid, kWhiteRgb), (Box{5, 5, 25, 5}));
  EXPECT_EQ(grid.Count(kGreenRgb), 10 * 5);
  EXPECT_EQ(grid.At(25, 7), kBlueRgb);
  EXPECT_EQ(grid.At(20, 5), kRedRgb);
}

// The backend changes a GC only at the drawing call that uses it, for what
// the selection there differs from what the GC holds: selections undone in
// between, a pen deleted after it was replaced, a clear brush between two
// solid ones and a FillRect in between must not leave the GC behind.
TEST_F(DrawingTest, EachShapeIsDrawnWithTheSelectionAtItsCall) {
  Clear();
  UsePen(1, kRed);
  UseBrush(kBlue);
  System().Rectangle(dc_, 10, 10, 30, 30);
  // Green, then the stock pen (the green one deleted), then red again: the
  // GC already holds red.
  const sys::PenId green = System().CreatePen({sys::PenStyle::Solid, 1, kGreen});
  System().SelectPen(dc_, green);
  System().SelectPen(dc_, sys::PenId::Stock);
  System().DeletePen(green);
  UsePen(1, kRed);
  System().Rectangle(dc_, 40, 10, 60, 30);
  // A clear brush, then a solid green one.
  UseBrush(kWhite, sys::BrushStyle::Clear);
  System().Ellipse(dc_, 70, 10, 90, 30);
  UseBrush(kGreen);
  System().Ellipse(dc_, 100, 10, 120, 30);
  // A wide blue pen never drawn with, a FillRect, then a thin green pen:
  // the line is thin and leaves out its end point.
  UsePen(3, kBlue);
  System().FillRect(dc_, {130, 10, 140, 20}, kRed);
  UsePen(1, kGreen);
  System().MoveTo(dc_, 10, 40);
  System().LineTo(dc_, 30, 40);
  const testx::PixelGrid grid = Read({0, 0, 150, 50});
  EXPECT_EQ(grid.At(10, 20), kRedRgb);
  EXPECT_EQ(grid.At(20, 20), kBlueRgb);
  EXPECT_EQ(grid.At(40, 20), kRedRgb);
  EXPECT_EQ(grid.At(50, 20), kBlueRgb);
  EXPECT_EQ(grid.At(70, 20), kRedRgb);
  EXPECT_EQ(grid.At(80, 20), kWhiteRgb);
  EXPECT_EQ(grid.At(100, 20), kRedRgb);
  EXPECT_EQ(grid.At(110, 20), kGreenRgb);
  EXPECT_EQ(grid.Count(kBlueRgb), 2 * 18 * 18) << "the wide blue pen drew nothing";
  const testx::PixelGrid line = Read({0, 35, 150, 15});
  EXPECT_EQ(InkBox(line), (Box{10, 5, 20, 1}));
  EXPECT_EQ(line.At(10, 5), kGreenRgb);
}

TEST_F(DrawingTest, ClipRectanglesLimitEveryKindOfDrawing) {
  Clear();
  const sys::Rect clip[] = {{10, 10, 20, 20}, {30, 10, 40, 20}};
  System().SetClipRects(dc_, clip);
  System().FillRect(dc_, {0, 0, 50, 30}, kGreen);
  UseBrush(kBlue);
  System().Rectangle(dc_, 0, 15, 50, 30);
  testx::PixelGrid grid = Read({0, 0, 50, 30});
  EXPECT_EQ(grid.CountIf([](Rgb p) { return p != kWhiteRgb; }), 2 * 10 * 10);
  EXPECT_EQ(grid.At(25, 15), kWhiteRgb);
  EXPECT_EQ(grid.At(15, 12), kGreenRgb);
  EXPECT_EQ(grid.At(15, 17), kBlueRgb);

  System().SetClipRects(dc_, {});
  System().FillRect(dc_, {0, 0, 50, 30}, kGreen);
  EXPECT_TRUE(Read({0, 0, 50, 30}).All(kGreenRgb));
}

TEST_F(DrawingTest, DrawingOnTheParentNeverCoversAChildWindow) {
  const sys::WindowId child =
      System().CreateChildWindow(window_.Window, {100, 100, 160, 140}, kGreen);
  System().ShowWindow(child, sys::ShowCmd::Normal);
  ASSERT_TRUE(testx::WaitUntil([&] { return Read({130, 120, 1, 1}).At(0, 0) == kGreenRgb; }));
  System().FillRect(dc_, {0, 0, 600, 400}, kBlue);
  UsePen(3);
  UseBrush(kBlue);
  System().Rectangle(dc_, 90, 90, 170, 150);
  const testx::PixelGrid grid = Read({100, 100, 60, 40});
  EXPECT_TRUE(grid.All(kGreenRgb)) << "the child's area shows the child";
  EXPECT_EQ(Read({99, 99, 1, 1}).At(0, 0), kBlueRgb);
  System().DestroyWindow(child);
}

TEST_F(DrawingTest, ANewBackgroundShowsWhenTheWindowIsExposed) {
  System().SetWindowBackground(window_.Window, kGreen);
  EXPECT_EQ(Read({5, 5, 1, 1}).At(0, 0), kWhiteRgb) << "nothing repainted yet";
  System().ShowWindow(window_.Window, sys::ShowCmd::Hide);
  System().ShowWindow(window_.Window, sys::ShowCmd::Normal);
  EXPECT_TRUE(Read({0, 0, 600, 400}).All(kGreenRgb));
}

TEST_F(DrawingTest, TextIsDrawnInsideItsCellInItsColour) {
  const sys::FontId font = System().CreateFont({"ＭＳ Ｐゴシック", -12});
  const sys::Size extent = System().GetTextExtent(font, "Kolmira 0");
  ASSERT_GT(extent.Width, 20);
  Clear();
  System().TextOut(dc_, font, kRed, {20, 50}, "Kolmira 0");
  testx::PixelGrid grid = Read({0, 0, 200, 100});
  const Box ink = InkBox(grid);
  EXPECT_GE(ink.x, 20);
  EXPECT_GE(ink.y, 50);
  EXPECT_LE(ink.x + ink.width, 20 + extent.Width);
  EXPECT_LE(ink.y + ink.height, 50 + extent.Height);
  EXPECT_GT(grid.CountIf([](Rgb p) { return p.r == 255 && p.g < 96; }), 10) << "strong red ink";
  // Antialiasing blends red into white: full red, equal green and blue.
  EXPECT_EQ(grid.CountIf([](Rgb p) { return p.r != 255 || p.g != p.b; }), 0);

  // The clip holds for text too, also when set after the first TextOut.
  Clear();
  const sys::Rect left[] = {{0, 0, 40, 100}};
  System().SetClipRects(dc_, left);
  System().TextOut(dc_, font, kRed, {20, 50}, "Kolmira 0");
  grid = Read({0, 0, 200, 100});
  const Box clipped = InkBox(grid);
  EXPECT_GT(clipped.width, 0);
  EXPECT_LE(clipped.x + clipped.width, 40);
  System().DeleteFont(font);
}

}  // namespace
}  // namespace kolmira_x11_test
