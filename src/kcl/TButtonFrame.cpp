// The push button's bevel and focus rectangle, drawn with plain fills.
#include "kcl/TButton.h"
#include "kcl/TCanvas.h"

namespace kcl {
namespace {

// A one-pixel frame just inside `box`.
void Frame(TCanvas& canvas, const TRect& box, TColor topLeft, TColor bottomRight) {
  canvas.Brush.SetColor(topLeft);
  canvas.FillRect({box.Left, box.Top, box.Right, box.Top + 1});
  canvas.FillRect({box.Left, box.Top, box.Left + 1, box.Bottom});
  canvas.Brush.SetColor(bottomRight);
  canvas.FillRect({box.Left, box.Bottom - 1, box.Right, box.Bottom});
  canvas.FillRect({box.Right - 1, box.Top, box.Right, box.Bottom});
}

TRect Inset(const TRect& box, int by) {
  return {box.Left + by, box.Top + by, box.Right - by, box.Bottom - by};
}

}  // namespace

// Raised: light top-left, dark bottom-right, two pixels deep. Focused, the
// default button's black frame goes round it; pressed, it is flat and
// sunken inside that frame.
void TButton::PaintFrame(TCanvas& canvas, const TRect& box) {
  TRect inner = box;
  if (Focused() || Down()) {
    Frame(canvas, inner, clBlack, clBlack);
    inner = Inset(inner, 1);
  }
  if (Down()) {
    Frame(canvas, inner, clBtnShadow, clBtnShadow);
    return;
  }
  Frame(canvas, inner, clBtnHighlight, cl3DDkShadow);
  inner = Inset(inner, 1);
  Frame(canvas, inner, cl3DLight, clBtnShadow);
}

// A dotted rectangle four pixels inside the edge, every other pixel set.
void TButton::PaintFocusRect(TCanvas& canvas, const TRect& box) {
  const TRect focus = Inset(box, 4);
  if (focus.IsEmpty()) return;
  canvas.Brush.SetColor(clBlack);
  for (int x = focus.Left; x < focus.Right; x += 2) {
    canvas.FillRect({x, focus.Top, x + 1, focus.Top + 1});
    canvas.FillRect({x, focus.Bottom - 1, x + 1, focus.Bottom});
  }
  for (int y = focus.Top; y < focus.Bottom; y += 2) {
    canvas.FillRect({focus.Left, y, focus.Left + 1, y + 1});
    canvas.FillRect({focus.Right - 1, y, focus.Right, y + 1});
  }
}

}  // namespace kcl
