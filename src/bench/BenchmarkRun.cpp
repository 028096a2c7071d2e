// Button1Click: the benchmark run behind the Start button, the timed
// workload, in its phases (bench/RunPhases.h). Every call below, including
// attribute sets that change nothing, is part of what the benchmark
// measures; the run reaches everything through Test.
#include <array>

#include "bench/Score.h"
#include "bench/SweepPath.h"
#include "kcl/TApplication.h"
#include "ui/Unit1.h"

namespace Unit1 {

namespace {

using kcl::TColor;

struct TEllipsePass {
  TColor Pen;
  TColor Brush;
};

struct TRectanglePass {
  bool SetWidthAgain;
  TColor Pen;
  TColor Brush;
};

constexpr std::array<TEllipsePass, 2> kEllipsePasses{{
    {kcl::clBlue, kcl::clRed},
    {kcl::clRed, kcl::clBlue},
}};

constexpr std::array<TRectanglePass, 4> kRectanglePasses{{
    {false, kcl::clBlack, kcl::clAqua},
    {false, kcl::clBlack, kcl::clWhite},
    {false, kcl::clBlue, kcl::clYellow},
    {true, kcl::clGreen, kcl::clGreen},
}};

constexpr int kButtonWidth = 153;

void Enter(TRunPhase phase) {
  if (Test->OnRunPhase) Test->OnRunPhase(phase);
}

std::int32_t Tick() { return static_cast<std::int32_t>(Test->Application().GetTickCount()); }

void Prepare() {
  Test->SetTop(0);
  Test->SetLeft(0);
  Test->Button1->SetWidth(0);
  StartTick = Tick();
  Test->Label2->SetAutoSize(false);
  Test->Label2->SetWidth(0);
}

void EllipseSweeps() {
  kcl::TCanvas& canvas = Test->Canvas;
  for (PassNo = 1; PassNo <= 2; ++PassNo) {
    const TEllipsePass& pass = kEllipsePasses[PassNo - 1];
    SweepX = 1;
    SweepY = 1;
    for (StepNo = 1; StepNo <= Bench::kSweepSteps; ++StepNo) {
      Bench::AdvanceSweep(StepNo, SweepX, SweepY);
      canvas.Pen.SetColor(pass.Pen);
      canvas.Brush.SetStyle(kcl::bsSolid);
      canvas.Brush.SetColor(pass.Brush);
      canvas.Ellipse(SweepX + 1, SweepY + 1, SweepX + 101, SweepY + 101);
    }
  }
}

void RectangleSweeps() {
  kcl::TCanvas& canvas = Test->Canvas;
  for (PassNo = 1; PassNo <= 4; ++PassNo) {
    const TRectanglePass& pass = kRectanglePasses[PassNo - 1];
    SweepX = 1;
    SweepY = 1;
    for (StepNo = 1; StepNo <= Bench::kSweepSteps; ++StepNo) {
      canvas.Pen.SetWidth(4 - PassNo);
      Bench::AdvanceSweep(StepNo, SweepX, SweepY);
      if (pass.SetWidthAgain) canvas.Pen.SetWidth(1);
      canvas.Pen.SetColor(pass.Pen);
      canvas.Brush.SetStyle(kcl::bsSolid);
      canvas.Brush.SetColor(pass.Brush);
      canvas.Rectangle(SweepX + 1, SweepY + 1, SweepX + 101, SweepY + 101);
    }
  }
}

// Lines from the top-left corner to every pixel of the right edge, then of
// the bottom edge, first white and thin, then black and 2 pixels wide.
void LineFans() {
  kcl::TCanvas& canvas = Test->Canvas;
  for (PassNo = 1; PassNo <= 2; ++PassNo) {
    canvas.Pen.SetWidth(PassNo);
    canvas.Pen.SetColor(PassNo == 1 ? kcl::clWhite : kcl::clBlack);
    for (StepNo = 0; StepNo <= 400; ++StepNo) {
      canvas.MoveTo(0, 0);
      canvas.LineTo(600, StepNo);
    }
    for (StepNo = 0; StepNo <= 600; ++StepNo) {
      canvas.MoveTo(0, 0);
      canvas.LineTo(StepNo, 400);
    }
  }
  canvas.Pen.SetWidth(1);
}

// Right along the top, down, left, up, then home: 142 assignments, of which
// the first of the leftward and of the upward legs repeat the position.
void WindowTour() {
  for (PassNo = 1; PassNo <= 40; ++PassNo) Test->SetLeft(PassNo);
  for (PassNo = 1; PassNo <= 30; ++PassNo) Test->SetTop(PassNo);
  for (PassNo = 1; PassNo <= 40; ++PassNo) Test->SetLeft(41 - PassNo);
  for (PassNo = 1; PassNo <= 30; ++PassNo) Test->SetTop(31 - PassNo);
  Test->SetTop(0);
  Test->SetLeft(0);
}

// Each label is nudged one pixel and back, so the event loop repaints it.
void NudgeLabels() {
  Test->Label3->SetLeft(303);
  Test->Label3->SetLeft(304);
  Test->Label4->SetLeft(441);
  Test->Label4->SetLeft(440);
  Test->Label5->SetLeft(321);
  Test->Label5->SetLeft(320);
  Test->Label1->SetLeft(89);
  Test->Label1->SetLeft(88);
}

void Finish() {
  const auto end = static_cast<std::uint32_t>(Tick());
  const std::uint32_t elapsed = Bench::ElapsedTicks(static_cast<std::uint32_t>(StartTick), end);
  StartTick = Bench::ScoreFor(elapsed);
  Test->Label1->SetCaption(Bench::ScoreText(StartTick));
  Test->Button1->SetWidth(kButtonWidth);
  NudgeLabels();
}

}  // namespace

void TTest::Button1Click(kcl::TObject* /*Sender*/) {
  Enter(TRunPhase::Preparation);
  Prepare();
  Enter(TRunPhase::EllipseSweeps);
  EllipseSweeps();
  Enter(TRunPhase::RectangleSweeps);
  RectangleSweeps();
  Enter(TRunPhase::LineFans);
  LineFans();
  Enter(TRunPhase::WindowTour);
  WindowTour();
  Enter(TRunPhase::Finish);
  Finish();
}

}  // namespace Unit1
