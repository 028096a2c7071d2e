// TCanvas: drawing on a window's client area with a pen and a brush.
//
// The canvas takes a device context at the first drawing call that needs one
// and keeps it until FreeHandle, which the application calls when it has
// finished handling a window message. A drawing call selects the pen (and
// the brush where the call fills) only when it changed since it was last
// selected or the context is new, then makes exactly one system call with
// its arguments unchanged. Nothing is buffered.
#pragma once

#include <functional>

#include "kcl/TPenBrush.h"

namespace kcl {

class TCanvas {
 public:
  // `window` names the window to draw on when a context is needed.
  TCanvas(TGraphicsObjects& objects, std::function<sys::WindowId()> window);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas();

  TPen Pen;
  TBrush Brush;

  void Ellipse(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);

  [[nodiscard]] bool HandleAllocated() const { return Dc_ != sys::DcId::None; }
  // Gives the device context back; the next drawing call takes a new one.
  void FreeHandle();

 private:
  enum Needs { kPen = 1, kBrush = 2 };
  sys::DcId RequireState(int needs);
  void PenChanged();
  void BrushChanged();

  sys::System& System_;
  TGraphicsObjects& Objects_;
  std::function<sys::WindowId()> Window_;
  sys::WindowId DcWindow_ = sys::WindowId::None;
  sys::DcId Dc_ = sys::DcId::None;
  bool PenSelected_ = false;
  bool BrushSelected_ = false;
};

}  // namespace kcl
