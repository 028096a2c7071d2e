// The drawing calls, in the platform's geometry.
//
// A box (X1, Y1, X2, Y2) covers X1 <= x < X2, Y1 <= y < Y2. X outlines a
// w x h request one pixel wider and taller than asked (the outline runs
// through x and x + w), so both the fill and the outline get (w - 1, h - 1):
// with a one-pixel pen the shape then covers exactly the platform's box,
// and a wider pen is centred on that outline. Filling with (w, h) instead
// leaks out of an ellipse's outline.
//
// Coordinates go to the server unchanged: the protocol's 16-bit range is far
// beyond what the program draws, and the server clips at the window's edge.
#include <utility>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// False when the box is empty: the platform draws nothing then.
bool OutlineBox(int x1, int y1, int x2, int y2, Box& box) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 - x1 <= 0 || y2 - y1 <= 0) return false;
  box = {x1, y1, static_cast<unsigned>(x2 - x1 - 1), static_cast<unsigned>(y2 - y1 - 1)};
  return true;
}

constexpr int kFullCircle = 360 * 64;  // X angles are in 1/64 degree

}  // namespace

bool Backend::DrawThinLineBox(DcRecord& dc, const Box& box) {
  // A box one pixel wide or tall is a line of the pen's colour. X draws
  // nothing for a thin outline of zero width, height or both.
  if (dc.PenWanted.LineWidth != 0 || (box.Width != 0 && box.Height != 0)) return false;
  XFillRectangle(X(), dc.Drawable, PenGcOf(dc), box.X, box.Y, box.Width + 1, box.Height + 1);
  return true;
}

void Backend::Rectangle(DcId id, int x1, int y1, int x2, int y2) {
  DcRecord& dc = DcOf(id);
  Box box;
  if (!OutlineBox(x1, y1, x2, y2, box) || DrawThinLineBox(dc, box)) return;
  if (BrushOf(dc.Brush).Brush.Style != BrushStyle::Clear) {
    XFillRectangle(X(), dc.Drawable, BrushGcOf(dc), box.X, box.Y, box.Width, box.Height);
  }
  XDrawRectangle(X(), dc.Drawable, PenGcOf(dc), box.X, box.Y, box.Width, box.Height);
}

void Backend::Ellipse(DcId id, int x1, int y1, int x2, int y2) {
  DcRecord& dc = DcOf(id);
  Box box;
  if (!OutlineBox(x1, y1, x2, y2, box) || DrawThinLineBox(dc, box)) return;
  if (BrushOf(dc.Brush).Brush.Style != BrushStyle::Clear) {
    XFillArc(X(), dc.Drawable, BrushGcOf(dc), box.X, box.Y, box.Width, box.Height, 0, kFullCircle);
  }
  XDrawArc(X(), dc.Drawable, PenGcOf(dc), box.X, box.Y, box.Width, box.Height, 0, kFullCircle);
}

void Backend::MoveTo(DcId id, int x, int y) { DcOf(id).Current = {x, y}; }

void Backend::LineTo(DcId id, int x, int y) {
  DcRecord& dc = DcOf(id);
  // A thin line with CapNotLast leaves out (x, y), as the platform does.
  XDrawLine(X(), dc.Drawable, PenGcOf(dc), dc.Current.X, dc.Current.Y, x, y);
  dc.Current = {x, y};
}

void Backend::FillRect(DcId id, const Rect& box, Color colour) {
  DcRecord& dc = DcOf(id);
  if (box.IsEmpty()) return;
  const unsigned long pixel = display_.Pixel(colour);
  const GC gc = FillGcOf(dc);
  if (pixel != dc.FillPixel) {
    XSetForeground(X(), gc, pixel);
    dc.FillPixel = pixel;
  }
  XFillRectangle(X(), dc.Drawable, gc, box.Left, box.Top, static_cast<unsigned>(box.Width()),
                 static_cast<unsigned>(box.Height()));
}

}  // namespace sys::x11
