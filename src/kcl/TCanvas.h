// TCanvas: drawing on a window's client area with a pen, a brush and a
// control's font; the one way the class library and the program draw.
//
// The canvas takes a device context at the first drawing call that needs one
// and keeps it until FreeHandle, which the application calls when it has
// finished handling a window message (a paint's canvas lives for that paint
// and gives the context back when it ends). A drawing call selects the pen
// (and the brush where the call fills) only when it changed since it was
// last selected or the context is new, then makes exactly one system call
// with its arguments unchanged. Nothing is buffered.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "kcl/TFont.h"
#include "kcl/TPenBrush.h"

namespace kcl {

class TCanvas {
 public:
  // `window` names the window to draw on when a context is needed.
  TCanvas(TGraphicsObjects& objects, std::function<sys::WindowId()> window);
  // A canvas for one paint of `window`.
  TCanvas(TGraphicsObjects& objects, sys::WindowId window);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas();

  TPen Pen;
  TBrush Brush;

  void Ellipse(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Fills `box` with the brush's colour (nothing if the brush is clear). The
  // system fills with a plain colour, so no system brush is made for it.
  void FillRect(const TRect& box);
  // One line of text in `font` and its colour, the text cell's top-left
  // corner at `at`. The font stays its owner's: its system font is made
  // once and kept.
  void TextOut(TFont& font, TPoint at, std::string_view text);
  [[nodiscard]] sys::Size TextExtent(TFont& font, std::string_view text);
  [[nodiscard]] sys::FontMetrics Metrics(TFont& font);

  // Limits the drawing calls that follow to the union of `rects`; empty:
  // the whole client area. A clip equal to the one set makes no call, and a
  // new context starts unclipped.
  void SetClipRects(std::span<const TRect> rects);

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
  std::vector<TRect> Clip_;
};

}  // namespace kcl
