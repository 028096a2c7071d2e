// The class library's own cost per call of the workload, on the null
// system (no X server, and a system layer that does nothing): attribute
// sets that change nothing, a pen change that drops and re-acquires its
// shared entry, and each drawing call through a canvas whose pen and brush
// are already selected.
#include <benchmark/benchmark.h>

#include <memory>

#include "AllocationCounter.h"
#include "kcl/TApplication.h"
#include "kcl/TForm.h"
#include "system/record/NullSystem.h"

namespace LayerBench {
namespace {

// An application with one bare form (built in code, no design data) on the
// null system. Nothing here runs the event loop: the null system's
// WaitEvent throws, and the form's canvas keeps its context for as long as
// no message is handled.
class NullProgram {
 public:
  NullProgram()
      : application_(std::make_unique<kcl::TApplication>(system_, kcl::TResourceTable{})),
        form_(std::make_unique<kcl::TForm>(*application_)) {
    form_->SetClientWidth(600);
    form_->SetClientHeight(400);
    form_->CreateNew();
  }
  ~NullProgram() {
    form_.reset();
    application_.reset();
  }
  NullProgram(const NullProgram&) = delete;
  NullProgram& operator=(const NullProgram&) = delete;

  kcl::TCanvas& Canvas() { return form_->Canvas; }

 private:
  sys::record::NullSystem system_;
  std::unique_ptr<kcl::TApplication> application_;
  std::unique_ptr<kcl::TForm> form_;
};

// Reports the allocations the loop made, per iteration.
class AllocationsPerIteration {
 public:
  explicit AllocationsPerIteration(benchmark::State& state)
      : state_(state), before_(AllocationCount()) {}
  ~AllocationsPerIteration() {
    const auto made = static_cast<double>(AllocationCount() - before_);
    state_.counters["allocs_per_iter"] =
        benchmark::Counter(made / static_cast<double>(state_.iterations()));
  }
  AllocationsPerIteration(const AllocationsPerIteration&) = delete;
  AllocationsPerIteration& operator=(const AllocationsPerIteration&) = delete;

 private:
  benchmark::State& state_;
  std::uint64_t before_;
};

// Draws once so the canvas holds a context with its pen and brush selected,
// as it does in the middle of a sweep.
void Select(kcl::TCanvas& canvas) { canvas.Ellipse(1, 1, 101, 101); }

// (a) What each step of a sweep does before it draws, when nothing changes.
void BM_AttributeSetsThatChangeNothing(benchmark::State& state) {
  NullProgram program;
  kcl::TCanvas& canvas = program.Canvas();
  kcl::TColor pen = kcl::clBlue;
  kcl::TColor brush = kcl::clRed;
  int width = 1;
  canvas.Pen.SetColor(pen);
  canvas.Brush.SetColor(brush);
  Select(canvas);
  {
    AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      // Opaque values, so the compiler cannot know they are unchanged.
      benchmark::DoNotOptimize(pen);
      benchmark::DoNotOptimize(width);
      benchmark::DoNotOptimize(brush);
      canvas.Pen.SetColor(pen);
      canvas.Pen.SetWidth(width);
      canvas.Brush.SetColor(brush);
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_AttributeSetsThatChangeNothing);

// (b) A pen width alternating 0 and 1: every set is a change, which
// deselects the pen, drops its shared entry (deleting the system pen) and
// acquires the other value's.
void BM_PenWidthChange(benchmark::State& state) {
  NullProgram program;
  kcl::TCanvas& canvas = program.Canvas();
  Select(canvas);
  int width = 0;
  {
    AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      canvas.Pen.SetWidth(width);
      width ^= 1;
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_PenWidthChange);

// (b) in context: one step of the fourth rectangle pass, where the width
// goes to 0 and back to 1 and the rectangle then selects the new pen.
void BM_RectanglePassFourStep(benchmark::State& state) {
  NullProgram program;
  kcl::TCanvas& canvas = program.Canvas();
  canvas.Pen.SetColor(kcl::clGreen);
  canvas.Brush.SetColor(kcl::clGreen);
  Select(canvas);
  {
    AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      canvas.Pen.SetWidth(0);
      canvas.Pen.SetWidth(1);
      canvas.Pen.SetColor(kcl::clGreen);
      canvas.Brush.SetStyle(kcl::bsSolid);
      canvas.Brush.SetColor(kcl::clGreen);
      canvas.Rectangle(6, 2, 106, 102);
    }
  }
}
BENCHMARK(BM_RectanglePassFourStep);

// (c) Each drawing call with the pen and brush already selected.
template <class Draw>
void MeasureCall(benchmark::State& state, Draw draw) {
  NullProgram program;
  kcl::TCanvas& canvas = program.Canvas();
  Select(canvas);
  int x = 5;
  AllocationsPerIteration allocations(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    draw(canvas, x);
  }
}

void BM_CanvasEllipse(benchmark::State& state) {
  MeasureCall(state, [](kcl::TCanvas& c, int x) { c.Ellipse(x, 2, x + 100, 102); });
}
void BM_CanvasRectangle(benchmark::State& state) {
  MeasureCall(state, [](kcl::TCanvas& c, int x) { c.Rectangle(x, 2, x + 100, 102); });
}
void BM_CanvasMoveTo(benchmark::State& state) {
  MeasureCall(state, [](kcl::TCanvas& c, int) { c.MoveTo(0, 0); });
}
void BM_CanvasLineTo(benchmark::State& state) {
  MeasureCall(state, [](kcl::TCanvas& c, int x) { c.LineTo(600, x); });
}
BENCHMARK(BM_CanvasEllipse);
BENCHMARK(BM_CanvasRectangle);
BENCHMARK(BM_CanvasMoveTo);
BENCHMARK(BM_CanvasLineTo);

}  // namespace
}  // namespace LayerBench
