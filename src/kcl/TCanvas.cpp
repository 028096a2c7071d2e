/*
 * Draws on a window through a device context that is taken when first needed. Drawing calls go
 * through RequireState, which gets the context and selects the pen and brush if the call asks for
 * them; two flags record whether each is selected. A change to the pen or brush comes back through
 * OnChange and clears its flag, so the next call that needs it selects it afresh.
 */
#include "kcl/TCanvas.h"

#include <algorithm>

namespace kcl {

TCanvas::TCanvas(TGraphicsObjects& objects, std::function<sys::WindowId()> window)
    : Pen(objects),
      Brush(objects),
      System_(objects.System()),
      Objects_(objects),
      Window_(std::move(window)) {
  Pen.OnChange = [this] { PenChanged(); };
  Brush.OnChange = [this] { BrushChanged(); };
  Objects_.AddCanvas(this);
}

TCanvas::TCanvas(TGraphicsObjects& objects, sys::WindowId window)
    : TCanvas(objects, [window] { return window; }) {}

TCanvas::~TCanvas() {
  // Done in the destructor's body, before the Pen and Brush members are destroyed, so no context
  // still holds their system objects.
  FreeHandle();
  Objects_.RemoveCanvas(this);
}

// A pen that is about to change may be deleted by the change, and a system
// object must not be deleted while a context holds it: put the stock pen in
// its place first.
void TCanvas::PenChanged() {
  if (!PenSelected_) return;
  System_.SelectPen(Dc_, sys::PenId::Stock);
  PenSelected_ = false;
}

void TCanvas::BrushChanged() {
  if (!BrushSelected_) return;
  System_.SelectBrush(Dc_, sys::BrushId::Stock);
  BrushSelected_ = false;
}

sys::DcId TCanvas::RequireState(int needs) {
  if (Dc_ == sys::DcId::None) {
    // The window is remembered because ReleaseDC must name the one the context came from, even if
    // Window_ would now answer differently.
    DcWindow_ = Window_();
    Dc_ = System_.GetDC(DcWindow_);
  }
  if ((needs & kPen) != 0 && !PenSelected_) {
    System_.SelectPen(Dc_, Pen.GetHandle());
    PenSelected_ = true;
  }
  if ((needs & kBrush) != 0 && !BrushSelected_) {
    System_.SelectBrush(Dc_, Brush.GetHandle());
    BrushSelected_ = true;
  }
  return Dc_;
}

void TCanvas::FreeHandle() {
  if (Dc_ == sys::DcId::None) return;
  System_.ReleaseDC(DcWindow_, Dc_);
  Dc_ = sys::DcId::None;
  // The next context starts with nothing selected and no clip, so what was recorded about this one
  // must be forgotten.
  PenSelected_ = false;
  BrushSelected_ = false;
  Clip_.clear();
}

void TCanvas::SetClipRects(std::span<const TRect> rects) {
  // An empty list on a fresh context also matches, so no context is taken just to stay unclipped.
  if (std::equal(rects.begin(), rects.end(), Clip_.begin(), Clip_.end())) return;
  Clip_.assign(rects.begin(), rects.end());
  System_.SetClipRects(RequireState(0), rects);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  System_.Ellipse(RequireState(kPen | kBrush), x1, y1, x2, y2);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  System_.Rectangle(RequireState(kPen | kBrush), x1, y1, x2, y2);
}

void TCanvas::MoveTo(int x, int y) { System_.MoveTo(RequireState(0), x, y); }

void TCanvas::LineTo(int x, int y) { System_.LineTo(RequireState(kPen), x, y); }

void TCanvas::FillRect(const TRect& box) {
  if (Brush.Style() == bsClear) return;
  const sys::DcId dc = RequireState(0);
  System_.FillRect(dc, box, ColorToRGB(System_, Brush.Color()));
}

void TCanvas::TextOut(TFont& font, TPoint at, std::string_view text) {
  const sys::DcId dc = RequireState(0);
  const sys::FontId handle = font.GetHandle();
  System_.TextOut(dc, handle, ColorToRGB(System_, font.Color()), at, text);
}

sys::Size TCanvas::TextExtent(TFont& font, std::string_view text) {
  // Measuring needs only the font, so it takes no context.
  return System_.GetTextExtent(font.GetHandle(), text);
}

sys::FontMetrics TCanvas::Metrics(TFont& font) { return System_.GetFontMetrics(font.GetHandle()); }

}  // namespace kcl
