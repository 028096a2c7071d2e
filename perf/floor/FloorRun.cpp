// The workload of kolmira's Start button in raw Xlib, sending what the X11
// backend sends for it and nothing more:
//
// - two GCs, made at the run's first drawing and freed at its first window
//   move (the canvas keeps its context until a window message is handled);
// - a pen or brush change that replaces the selected object first puts the
//   stock pen (black, thin) or brush (white) in the GC, as the class
//   library must before the old object is deleted, and the new value is put
//   in at the next drawing call; each put is an XChangeGC of the values that
//   differ, which Xlib sends with the next request on that GC. In the 4th
//   rectangle pass every step changes the pen (width 0, then 1), so every
//   step sends one ChangeGC;
// - one XFillArc and one XDrawArc per ellipse, one XFillRectangle and one
//   XDrawRectangle per rectangle, both with the box one pixel narrower and
//   shorter (X outlines run through x + w), and one XDrawLine per line;
// - the window tour's 140 moves, each as FloorWindow::MoveTo does it.
#include "FloorRun.h"

#include "bench/RunPhases.h"
#include "bench/Score.h"
#include "bench/SweepPath.h"

namespace Floor {

namespace {

constexpr int kFullCircle = 360 * 64;
constexpr std::int32_t kSteps = 760;

struct PenValue {
  int Width = 1;
  std::uint32_t Colour = kBlack;
  friend bool operator==(const PenValue&, const PenValue&) = default;
};

// What a pen GC holds: platform widths 0 and 1 are X's thin line, which
// with CapNotLast leaves out the end point; wider pens have round caps.
struct PenGc {
  unsigned long Pixel = 0;
  int LineWidth = 0;
  int CapStyle = CapNotLast;
};

constexpr PenValue kStockPen{1, kBlack};
constexpr std::uint32_t kStockBrush = kWhite;

}  // namespace

// The canvas of the form and its device context: the pen and brush values
// persist from run to run, the GCs live from the first drawing call of a
// run to its first window move.
class Canvas {
 public:
  explicit Canvas(FloorWindow& window) : window_(window), x_(window.X()) {}
  ~Canvas() { Release(); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void SetPenWidth(int width) { SetPen({width, pen_.Colour}); }
  void SetPenColour(std::uint32_t colour) { SetPen({pen_.Width, colour}); }
  void SetBrushColour(std::uint32_t colour) {
    if (colour == brush_) return;
    if (brushSelected_) {
      TellBrush(kStockBrush);
      brushSelected_ = false;
    }
    brush_ = colour;
  }

  void Ellipse(int x1, int y1, int x2, int y2) {
    Require(true, true);
    const auto w = static_cast<unsigned>(x2 - x1 - 1);
    const auto h = static_cast<unsigned>(y2 - y1 - 1);
    XFillArc(x_, window_.Client(), brushGc_, x1, y1, w, h, 0, kFullCircle);
    XDrawArc(x_, window_.Client(), penGc_, x1, y1, w, h, 0, kFullCircle);
  }
  void Rectangle(int x1, int y1, int x2, int y2) {
    Require(true, true);
    const auto w = static_cast<unsigned>(x2 - x1 - 1);
    const auto h = static_cast<unsigned>(y2 - y1 - 1);
    XFillRectangle(x_, window_.Client(), brushGc_, x1, y1, w, h);
    XDrawRectangle(x_, window_.Client(), penGc_, x1, y1, w, h);
  }
  // A line from the origin, where every line of the workload starts.
  void LineFromOrigin(int x, int y) {
    Require(true, false);
    XDrawLine(x_, window_.Client(), penGc_, 0, 0, x, y);
  }

  // Gives the GCs back, as ending the device context does.
  void Release() {
    if (penGc_ == nullptr) return;
    XFreeGC(x_, penGc_);
    XFreeGC(x_, brushGc_);
    penGc_ = brushGc_ = nullptr;
    penSelected_ = brushSelected_ = false;
  }

 private:
  static PenGc GcOf(const PenValue& pen, unsigned long pixel) {
    if (pen.Width >= 2) return {pixel, pen.Width, CapRound};
    return {pixel, 0, CapNotLast};
  }

  void SetPen(const PenValue& value) {
    if (value == pen_) return;
    if (penSelected_) {
      TellPen(kStockPen);
      penSelected_ = false;
    }
    pen_ = value;
  }

  void Require(bool pen, bool brush) {
    if (penGc_ == nullptr) MakeGcs();
    if (pen && !penSelected_) {
      TellPen(pen_);
      penSelected_ = true;
    }
    if (brush && !brushSelected_) {
      TellBrush(brush_);
      brushSelected_ = true;
    }
  }

  void MakeGcs() {
    penTold_ = GcOf(kStockPen, window_.Pixel(kStockPen.Colour));
    brushTold_ = window_.Pixel(kStockBrush);
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = penTold_.Pixel;
    values.line_width = penTold_.LineWidth;
    values.cap_style = penTold_.CapStyle;
    values.join_style = JoinRound;
    penGc_ = XCreateGC(x_, window_.Client(),
                       GCGraphicsExposures | GCForeground | GCLineWidth | GCCapStyle | GCJoinStyle,
                       &values);
    values.foreground = brushTold_;
    brushGc_ = XCreateGC(x_, window_.Client(), GCGraphicsExposures | GCForeground, &values);
  }

  void TellPen(const PenValue& pen) {
    if (penGc_ == nullptr) return;
    const PenGc wanted = GcOf(pen, window_.Pixel(pen.Colour));
    XGCValues values{};
    unsigned long mask = 0;
    if (wanted.Pixel != penTold_.Pixel) {
      values.foreground = wanted.Pixel;
      mask |= GCForeground;
    }
    if (wanted.LineWidth != penTold_.LineWidth) {
      values.line_width = wanted.LineWidth;
      mask |= GCLineWidth;
    }
    if (wanted.CapStyle != penTold_.CapStyle) {
      values.cap_style = wanted.CapStyle;
      mask |= GCCapStyle;
    }
    if (mask != 0) XChangeGC(x_, penGc_, mask, &values);
    penTold_ = wanted;
  }

  void TellBrush(std::uint32_t colour) {
    if (brushGc_ == nullptr) return;
    const unsigned long pixel = window_.Pixel(colour);
    if (pixel == brushTold_) return;
    XGCValues values{};
    values.foreground = pixel;
    XChangeGC(x_, brushGc_, GCForeground, &values);
    brushTold_ = pixel;
  }

  FloorWindow& window_;
  Display* x_;
  GC penGc_ = nullptr;
  GC brushGc_ = nullptr;
  PenGc penTold_;
  unsigned long brushTold_ = 0;
  PenValue pen_{};
  std::uint32_t brush_ = kBlack;  // the form's colour
  bool penSelected_ = false;
  bool brushSelected_ = false;
};

namespace {

struct EllipsePass {
  std::uint32_t Pen;
  std::uint32_t Brush;
};

struct RectanglePass {
  bool SetWidthAgain;
  std::uint32_t Pen;
  std::uint32_t Brush;
};

constexpr EllipsePass kEllipsePasses[] = {{kBlue, kRed}, {kRed, kBlue}};
constexpr RectanglePass kRectanglePasses[] = {
    {false, kBlack, kAqua},
    {false, kBlack, kWhite},
    {false, kBlue, kYellow},
    {true, kGreen, kGreen},
};

void EllipseSweeps(Canvas& canvas) {
  for (const EllipsePass& pass : kEllipsePasses) {
    std::int32_t x = 1;
    std::int32_t y = 1;
    for (std::int32_t step = 1; step <= kSteps; ++step) {
      Bench::AdvanceSweep(step, x, y);
      canvas.SetPenColour(pass.Pen);
      canvas.SetBrushColour(pass.Brush);
      canvas.Ellipse(x + 1, y + 1, x + 101, y + 101);
    }
  }
}

void RectangleSweeps(Canvas& canvas) {
  int passNo = 0;
  for (const RectanglePass& pass : kRectanglePasses) {
    ++passNo;
    std::int32_t x = 1;
    std::int32_t y = 1;
    for (std::int32_t step = 1; step <= kSteps; ++step) {
      canvas.SetPenWidth(4 - passNo);
      Bench::AdvanceSweep(step, x, y);
      if (pass.SetWidthAgain) canvas.SetPenWidth(1);
      canvas.SetPenColour(pass.Pen);
      canvas.SetBrushColour(pass.Brush);
      canvas.Rectangle(x + 1, y + 1, x + 101, y + 101);
    }
  }
}

void LineFans(Canvas& canvas) {
  for (int passNo = 1; passNo <= 2; ++passNo) {
    canvas.SetPenWidth(passNo);
    canvas.SetPenColour(passNo == 1 ? kWhite : kBlack);
    for (int step = 0; step <= 400; ++step) canvas.LineFromOrigin(600, step);
    for (int step = 0; step <= 600; ++step) canvas.LineFromOrigin(step, 400);
  }
  canvas.SetPenWidth(1);
}

// The window's Left and Top: an assignment of the current value is no move.
class Position {
 public:
  Position(FloorWindow& window, Canvas& canvas) : window_(window), canvas_(canvas) {}
  void SetLeft(int left) { MoveTo(left, top_); }
  void SetTop(int top) { MoveTo(left_, top); }

 private:
  void MoveTo(int left, int top) {
    if (left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    window_.MoveTo(left, top);
    canvas_.Release();
  }
  FloorWindow& window_;
  Canvas& canvas_;
  int left_ = 0;
  int top_ = 0;
};

void WindowTour(Position& position) {
  for (int p = 1; p <= 40; ++p) position.SetLeft(p);
  for (int p = 1; p <= 30; ++p) position.SetTop(p);
  for (int p = 1; p <= 40; ++p) position.SetLeft(41 - p);
  for (int p = 1; p <= 30; ++p) position.SetTop(31 - p);
  position.SetTop(0);
  position.SetLeft(0);
}

// A tick as the backend reads it: after a round trip, the monotonic
// milliseconds truncated to 32 bits.
struct Reading {
  std::uint32_t Tick;
  std::int64_t Us;
};

Reading ReadTick(Display* x) {
  XSync(x, False);
  const auto tick = static_cast<std::uint32_t>(NowMs());
  return {tick, NowUs()};
}

// The runner's phase boundary: one round trip, then the clock.
std::int64_t Boundary(Display* x) {
  XSync(x, False);
  return NowUs();
}

}  // namespace

Workload::Workload(FloorWindow& window)
    : window_(window), canvas_(std::make_unique<Canvas>(window)) {}

Workload::~Workload() = default;

Runner::TRunRecord Workload::RunOnce() {
  FloorWindow& window = window_;
  Canvas& canvas = *canvas_;
  Display* x = window.X();
  Position position(window, canvas);
  using Unit1::TRunPhase;
  std::array<std::int64_t, Unit1::kRunPhases.size()> starts{};
  auto begin = [&starts, x](TRunPhase phase) { starts[Unit1::PhaseIndex(phase)] = Boundary(x); };

  window.HideButton();
  const Reading start = ReadTick(x);
  starts[Unit1::PhaseIndex(Unit1::kStartTickPhase)] = start.Us;
  begin(TRunPhase::EllipseSweeps);
  EllipseSweeps(canvas);
  begin(TRunPhase::RectangleSweeps);
  RectangleSweeps(canvas);
  begin(TRunPhase::LineFans);
  LineFans(canvas);
  begin(TRunPhase::WindowTour);
  WindowTour(position);
  begin(Unit1::kEndTickPhase);
  const Reading end = ReadTick(x);
  window.ShowButton();
  window.DropEvents();

  Runner::TRunRecord record;
  record.ElapsedTicks = Bench::ElapsedTicks(start.Tick, end.Tick);
  record.Score = Bench::ScoreFor(record.ElapsedTicks);
  record.ElapsedUs = end.Us - start.Us;
  for (std::size_t i = 0; i < Runner::kPhaseCount; ++i)
    record.PhaseUs[i] = starts[i + 1] - starts[i];
  return record;
}

}  // namespace Floor
