// For reference next to the class library's figures: what Xlib itself
// costs to encode the requests the workload's calls become, into its
// output buffer, never waiting for the server (the buffer is written to
// the socket whenever it fills, as in a run). The window is an unmapped
// one on a private Xvfb, so the server has nothing to draw and keeps up.
// Without Xvfb these benchmarks are skipped with a message.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "common/PrivateXvfb.h"

namespace LayerBench {
namespace {

class XSession {
 public:
  XSession() {
    if (server_.Display().empty()) return;
    display_ = XOpenDisplay(server_.Display().c_str());
    if (display_ == nullptr) return;
    const Window root = DefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, 0, 0, 600, 400, 0, 0, 0);
    XGCValues values{};
    values.graphics_exposures = False;
    pen_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
    brush_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
    XSync(display_, False);
  }
  ~XSession() {
    if (display_ == nullptr) return;
    XFreeGC(display_, pen_);
    XFreeGC(display_, brush_);
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  [[nodiscard]] bool Ready() const { return display_ != nullptr; }
  ::Display* X() const { return display_; }
  Window Target() const { return window_; }
  GC Pen() const { return pen_; }
  GC Brush() const { return brush_; }

 private:
  Perf::PrivateXvfb server_;
  ::Display* display_ = nullptr;
  Window window_ = 0;
  GC pen_ = nullptr;
  GC brush_ = nullptr;
};

// Started on first use, so a run that filters these benchmarks out starts
// no server.
XSession* Session(benchmark::State& state) {
  static XSession session;
  if (!session.Ready()) {
    state.SkipWithError("no X server: Xvfb could not be started, X request figures skipped");
    return nullptr;
  }
  return &session;
}

template <class Encode>
void MeasureEncoding(benchmark::State& state, Encode encode) {
  XSession* x = Session(state);
  if (x == nullptr) return;
  int step = 0;
  for (auto _ : state) {
    encode(*x, step);
    step = (step + 1) & 0xFF;
  }
  // The server catches up outside the timed loop.
  XSync(x->X(), False);
}

constexpr int kFullCircle = 360 * 64;

// (d) An ellipse: one XFillArc and one XDrawArc, each its own request.
void BM_XlibEllipse(benchmark::State& state) {
  MeasureEncoding(state, [](XSession& x, int step) {
    XFillArc(x.X(), x.Target(), x.Brush(), step, 2, 99, 99, 0, kFullCircle);
    XDrawArc(x.X(), x.Target(), x.Pen(), step, 2, 99, 99, 0, kFullCircle);
  });
}
BENCHMARK(BM_XlibEllipse);

// (d) A rectangle: one XFillRectangle and one XDrawRectangle.
void BM_XlibRectangle(benchmark::State& state) {
  MeasureEncoding(state, [](XSession& x, int step) {
    XFillRectangle(x.X(), x.Target(), x.Brush(), step, 2, 99, 99);
    XDrawRectangle(x.X(), x.Target(), x.Pen(), step, 2, 99, 99);
  });
}
BENCHMARK(BM_XlibRectangle);

// (d) A line: XDrawLine, which Xlib appends to the PolySegment request
// before it when that one is on the same GC.
void BM_XlibLine(benchmark::State& state) {
  MeasureEncoding(
      state, [](XSession& x, int step) { XDrawLine(x.X(), x.Target(), x.Pen(), 0, 0, 600, step); });
}
BENCHMARK(BM_XlibLine);

}  // namespace
}  // namespace LayerBench
