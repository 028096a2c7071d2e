// Device contexts, pens and brushes.
//
// A context owns three GCs: one for the pen (outlines and lines), one for
// the brush (fills) and one for FillRect's plain colours, so that drawing
// with the same selection sends no GC change at all. Pens and brushes are
// client-side records. Selecting one only notes the values it wants; the
// next drawing call that uses the GC changes what differs from what the GC
// holds. So a selection undone before anything is drawn sends nothing: the
// class library selects the stock pen between two pens (before it deletes
// the old one), and changing the GC for each selection would send the
// stock pen's black and then the new colour, both, between two shapes.
// (Xlib's own GC cache only drops a change to the value it was last told.)
//
// GCs keep their default subwindow_mode, ClipByChildren: drawing on a
// parent never covers its child windows.
#include <algorithm>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// Platform pens 0 and 1 are both one pixel: X's "thin" line (width 0) with
// CapNotLast leaves out the end point as the platform does. X width 1
// draws other pixels on curves and diagonals, and is much slower.
PenGcState GcStateOf(const PenRecord& pen) {
  if (pen.Pen.Width >= 2) return {pen.Pixel, pen.Pen.Width, CapRound};
  return {pen.Pixel, 0, CapNotLast};
}

}  // namespace

DcId Backend::GetDC(WindowId window) {
  const WindowRecord& target = WindowOf(window);
  DcRecord dc;
  dc.Window = window;
  dc.Drawable = target.Xid;
  dc.PenWanted = dc.PenHeld = GcStateOf(stockPen_);
  dc.BrushWanted = dc.BrushHeld = stockBrush_.Pixel;
  dc.FillPixel = display_.Pixel(0x000000);

  XGCValues values{};
  values.graphics_exposures = False;
  values.foreground = dc.PenHeld.Pixel;
  values.line_width = dc.PenHeld.LineWidth;
  values.cap_style = dc.PenHeld.CapStyle;
  values.join_style = JoinRound;  // only wide lines have joins
  dc.PenGc = XCreateGC(X(), dc.Drawable,
                       GCGraphicsExposures | GCForeground | GCLineWidth | GCCapStyle | GCJoinStyle,
                       &values);
  values.foreground = dc.BrushHeld;
  dc.BrushGc = XCreateGC(X(), dc.Drawable, GCGraphicsExposures | GCForeground, &values);
  return dcs_.Add(std::move(dc));
}

// FillRect's GC is made at the first FillRect: a canvas that only draws
// shapes (the run) never needs it.
GC Backend::FillGcOf(DcRecord& dc) {
  if (dc.FillGc != nullptr) return dc.FillGc;
  XGCValues values{};
  values.graphics_exposures = False;
  values.foreground = dc.FillPixel;
  dc.FillGc = XCreateGC(X(), dc.Drawable, GCGraphicsExposures | GCForeground, &values);
  if (dc.Clipped) {
    XSetClipRectangles(X(), dc.FillGc, 0, 0, dc.Clip.data(), static_cast<int>(dc.Clip.size()),
                       Unsorted);
  }
  return dc.FillGc;
}

void Backend::ReleaseDC(WindowId window, DcId id) {
  DcRecord& dc = DcOf(id);
  Expect(dc.Window == window, "ReleaseDC: the device context belongs to another window");
  if (WindowOf(window).Lost) {
    // The server freed the text picture with the window (ForgetLostWindow).
    ErrorTrap trap(X());
    FreeDc(dc);
    trap.Finish();
  } else {
    FreeDc(dc);
  }
  dcs_.Remove(id);
}

void Backend::FreeDc(DcRecord& dc) {
  if (dc.Pen != PenId::Stock) --PenOf(dc.Pen).Selected;
  if (dc.Brush != BrushId::Stock) --BrushOf(dc.Brush).Selected;
  RememberFreed(dc.TextPicture, dc.Drawable);
  for (GC gc : {dc.PenGc, dc.BrushGc, dc.FillGc}) {
    if (gc != nullptr) RememberFreed(XGContextFromGC(gc), dc.Drawable);
  }
  if (dc.Text != nullptr) XftDrawDestroy(dc.Text);
  XFreeGC(X(), dc.PenGc);
  XFreeGC(X(), dc.BrushGc);
  if (dc.FillGc != nullptr) XFreeGC(X(), dc.FillGc);
  dc = DcRecord{};
}

void Backend::SetClipRects(DcId id, std::span<const Rect> rects) {
  DcRecord& dc = DcOf(id);
  dc.Clipped = !rects.empty();
  dc.Clip.clear();
  for (const Rect& rect : rects) {
    if (rect.IsEmpty()) continue;
    // XRectangle holds 16-bit values.
    dc.Clip.push_back({static_cast<short>(rect.Left), static_cast<short>(rect.Top),
                       static_cast<unsigned short>(std::min(rect.Width(), 0xFFFF)),
                       static_cast<unsigned short>(std::min(rect.Height(), 0xFFFF))});
  }
  const int count = static_cast<int>(dc.Clip.size());
  for (GC gc : {dc.PenGc, dc.BrushGc, dc.FillGc}) {
    if (gc == nullptr) continue;
    if (dc.Clipped) {
      // Zero rectangles (all of them empty) clip everything away.
      XSetClipRectangles(X(), gc, 0, 0, dc.Clip.data(), count, Unsorted);
    } else {
      XSetClipMask(X(), gc, None);
    }
  }
  if (dc.Text != nullptr) {
    if (dc.Clipped) {
      XftDrawSetClipRectangles(dc.Text, 0, 0, dc.Clip.data(), count);
    } else {
      XftDrawSetClip(dc.Text, nullptr);
    }
  }
}

PenId Backend::CreatePen(const LogPen& pen) {
  return pens_.Add(PenRecord{pen, display_.Pixel(pen.Colour), 0});
}

BrushId Backend::CreateBrush(const LogBrush& brush) {
  return brushes_.Add(BrushRecord{brush, display_.Pixel(brush.Colour), 0});
}

PenRecord& Backend::PenOf(PenId id) {
  return id == PenId::Stock ? stockPen_ : pens_.Get(id, "unknown pen handle");
}

BrushRecord& Backend::BrushOf(BrushId id) {
  return id == BrushId::Stock ? stockBrush_ : brushes_.Get(id, "unknown brush handle");
}

void Backend::SelectPen(DcId id, PenId pen) {
  DcRecord& dc = DcOf(id);
  PenRecord& selected = PenOf(pen);
  if (dc.Pen != PenId::Stock) --PenOf(dc.Pen).Selected;
  if (pen != PenId::Stock) ++selected.Selected;
  dc.Pen = pen;
  // Values, not the handle: the pen may be deleted before the next draw.
  dc.PenWanted = GcStateOf(selected);
}

GC Backend::PenGcOf(DcRecord& dc) {
  const PenGcState& wanted = dc.PenWanted;
  XGCValues values{};
  unsigned long mask = 0;
  if (wanted.Pixel != dc.PenHeld.Pixel) {
    values.foreground = wanted.Pixel;
    mask |= GCForeground;
  }
  if (wanted.LineWidth != dc.PenHeld.LineWidth) {
    values.line_width = wanted.LineWidth;
    mask |= GCLineWidth;
  }
  if (wanted.CapStyle != dc.PenHeld.CapStyle) {
    values.cap_style = wanted.CapStyle;
    mask |= GCCapStyle;
  }
  if (mask != 0) XChangeGC(X(), dc.PenGc, mask, &values);
  dc.PenHeld = wanted;
  return dc.PenGc;
}

GC Backend::BrushGcOf(DcRecord& dc) {
  if (dc.BrushWanted != dc.BrushHeld) {
    XSetForeground(X(), dc.BrushGc, dc.BrushWanted);
    dc.BrushHeld = dc.BrushWanted;
  }
  return dc.BrushGc;
}

void Backend::SelectBrush(DcId id, BrushId brush) {
  DcRecord& dc = DcOf(id);
  BrushRecord& selected = BrushOf(brush);
  if (dc.Brush != BrushId::Stock) --BrushOf(dc.Brush).Selected;
  if (brush != BrushId::Stock) ++selected.Selected;
  dc.Brush = brush;
  // A clear brush fills nothing; its colour never reaches the GC.
  if (selected.Brush.Style == BrushStyle::Solid) dc.BrushWanted = selected.Pixel;
}

void Backend::DeletePen(PenId pen) {
  Expect(pen != PenId::Stock, "DeletePen: the stock pen cannot be deleted");
  Expect(PenOf(pen).Selected == 0,
         "DeletePen: the pen is still selected into a device context; select the stock pen "
         "(PenId::Stock) first");
  pens_.Remove(pen);
}

void Backend::DeleteBrush(BrushId brush) {
  Expect(brush != BrushId::Stock, "DeleteBrush: the stock brush cannot be deleted");
  Expect(BrushOf(brush).Selected == 0,
         "DeleteBrush: the brush is still selected into a device context; select the stock "
         "brush (BrushId::Stock) first");
  brushes_.Remove(brush);
}

}  // namespace sys::x11
