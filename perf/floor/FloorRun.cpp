// The workload of kolmira's Start button in raw Xlib, sending what the X11
// backend sends for it and nothing more, as fast as a client can:
//
// - two GCs, made at the run's first drawing and freed at its first window
//   move (the canvas keeps its context until a window message is handled);
// - a GC change only where the pen's or brush's value at a drawing call
//   differs from what the GC holds (an XChangeGC of the values that differ,
//   which Xlib sends with the drawing request). The class library selects
//   the stock pen between two pens, but nothing is drawn in between, so
//   nothing of it reaches the server;
// - one XFillArc and one XDrawArc per ellipse, one XFillRectangle and one
//   XDrawRectangle per rectangle, both with the box one pixel narrower and
//   shorter (X outlines run through x + w), and one XDrawLine per line;
// - the window tour's 140 moves, each as FloorWindow::MoveTo does it;
// - every wait for the server as FloorWindow::RoundTrip does it.
#include "FloorRun.h"

#include "bench/RunPhases.h"
#include "bench/Score.h"
#include "bench/SweepPath.h"

namespace Floor {

namespace {

constexpr int kFullCircle = 360 * 64;

struct PenValue {
  int Width = 1;
  std::uint32_t Colour = kBlack;
};

// What a pen GC holds: platform widths 0 and 1 are X's thin line, which
// with CapNotLast leaves out the end point; wider pens have round caps.
struct PenGcValues {
  unsigned long Pixel = 0;
  int LineWidth = 0;
  int CapStyle = CapNotLast;
};

constexpr PenValue kStockPen{1, kBlack};
constexpr std::uint32_t kStockBrush = kWhite;

}  // namespace

// The canvas of the form and its device context: the pen and brush values
// persist from run to run, the GCs live from the first drawing call of a
// run to its first window move and start with the stock pen and brush.
class Canvas {
 public:
  explicit Canvas(FloorWindow& window) : window_(window), x_(window.X()) {}
  ~Canvas() { Release(); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void SetPenWidth(int width) { pen_.Width = width; }
  void SetPenColour(std::uint32_t colour) { pen_.Colour = colour; }
  void SetBrushColour(std::uint32_t colour) { brush_ = colour; }

  void Ellipse(int x1, int y1, int x2, int y2) {
    const auto w = static_cast<unsigned>(x2 - x1 - 1);
    const auto h = static_cast<unsigned>(y2 - y1 - 1);
    XFillArc(x_, window_.Client(), BrushGc(), x1, y1, w, h, 0, kFullCircle);
    XDrawArc(x_, window_.Client(), PenGc(), x1, y1, w, h, 0, kFullCircle);
  }
  void Rectangle(int x1, int y1, int x2, int y2) {
    const auto w = static_cast<unsigned>(x2 - x1 - 1);
    const auto h = static_cast<unsigned>(y2 - y1 - 1);
    XFillRectangle(x_, window_.Client(), BrushGc(), x1, y1, w, h);
    XDrawRectangle(x_, window_.Client(), PenGc(), x1, y1, w, h);
  }
  // A line from the origin, where every line of the workload starts.
  void LineFromOrigin(int x, int y) { XDrawLine(x_, window_.Client(), PenGc(), 0, 0, x, y); }

  // Gives the GCs back, as ending the device context does.
  void Release() {
    if (penGc_ == nullptr) return;
    XFreeGC(x_, penGc_);
    XFreeGC(x_, brushGc_);
    penGc_ = brushGc_ = nullptr;
  }

 private:
  static PenGcValues GcOf(const PenValue& pen, unsigned long pixel) {
    if (pen.Width >= 2) return {pixel, pen.Width, CapRound};
    return {pixel, 0, CapNotLast};
  }

  // The pen GC, holding the pen's values.
  GC PenGc() {
    if (penGc_ == nullptr) MakeGcs();
    const PenGcValues wanted = GcOf(pen_, window_.Pixel(pen_.Colour));
    XGCValues values{};
    unsigned long mask = 0;
    if (wanted.Pixel != penHeld_.Pixel) {
      values.foreground = wanted.Pixel;
      mask |= GCForeground;
    }
    if (wanted.LineWidth != penHeld_.LineWidth) {
      values.line_width = wanted.LineWidth;
      mask |= GCLineWidth;
    }
    if (wanted.CapStyle != penHeld_.CapStyle) {
      values.cap_style = wanted.CapStyle;
      mask |= GCCapStyle;
    }
    if (mask != 0) XChangeGC(x_, penGc_, mask, &values);
    penHeld_ = wanted;
    return penGc_;
  }

  // The brush GC, holding the brush's colour.
  GC BrushGc() {
    if (brushGc_ == nullptr) MakeGcs();
    const unsigned long pixel = window_.Pixel(brush_);
    if (pixel != brushHeld_) {
      XSetForeground(x_, brushGc_, pixel);
      brushHeld_ = pixel;
    }
    return brushGc_;
  }

  void MakeGcs() {
    penHeld_ = GcOf(kStockPen, window_.Pixel(kStockPen.Colour));
    brushHeld_ = window_.Pixel(kStockBrush);
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = penHeld_.Pixel;
    values.line_width = penHeld_.LineWidth;
    values.cap_style = penHeld_.CapStyle;
    values.join_style = JoinRound;
    penGc_ = XCreateGC(x_, window_.Client(),
                       GCGraphicsExposures | GCForeground | GCLineWidth | GCCapStyle | GCJoinStyle,
                       &values);
    values.foreground = brushHeld_;
    brushGc_ = XCreateGC(x_, window_.Client(), GCGraphicsExposures | GCForeground, &values);
  }

  FloorWindow& window_;
  Display* x_;
  GC penGc_ = nullptr;
  GC brushGc_ = nullptr;
  PenGcValues penHeld_;
  unsigned long brushHeld_ = 0;
  PenValue pen_{};
  std::uint32_t brush_ = kBlack;  // the form's colour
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
    for (std::int32_t step = 1; step <= Bench::kSweepSteps; ++step) {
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
    for (std::int32_t step = 1; step <= Bench::kSweepSteps; ++step) {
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

Reading ReadTick(FloorWindow& window) {
  window.RoundTrip();
  const auto tick = static_cast<std::uint32_t>(NowMs());
  return {tick, NowUs()};
}

// The runner's phase boundary: one round trip, then the clock.
std::int64_t Boundary(FloorWindow& window) {
  window.RoundTrip();
  return NowUs();
}

}  // namespace

Workload::Workload(FloorWindow& window)
    : window_(window), canvas_(std::make_unique<Canvas>(window)) {}

Workload::~Workload() = default;

Model::TRunRecord Workload::RunOnce() {
  FloorWindow& window = window_;
  Canvas& canvas = *canvas_;
  Position position(window, canvas);
  using Unit1::TRunPhase;
  std::array<std::int64_t, Unit1::kRunPhases.size()> starts{};
  auto begin = [&starts, &window](TRunPhase phase) {
    starts[Unit1::PhaseIndex(phase)] = Boundary(window);
  };

  window.HideButton();
  const Reading start = ReadTick(window);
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
  const Reading end = ReadTick(window);
  window.ShowButton();
  window.DropEvents();

  Model::TRunRecord record;
  record.ElapsedTicks = Bench::ElapsedTicks(start.Tick, end.Tick);
  record.Score = Bench::ScoreFor(record.ElapsedTicks);
  record.ElapsedUs = end.Us - start.Us;
  for (std::size_t i = 0; i < Model::kPhaseCount; ++i)
    record.Phases[i].Us = starts[i + 1] - starts[i];
  return record;
}

}  // namespace Floor
