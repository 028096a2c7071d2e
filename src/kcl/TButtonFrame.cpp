// The push button's bevel and focus rectangle, drawn with plain fills.
#include "kcl/TApplication.h"
#include "kcl/TButton.h"

namespace kcl {
namespace {

// A one-pixel frame just inside `box`.
void Frame(sys::System& system, sys::DcId dc, const TRect& box, sys::Color topLeft,
           sys::Color bottomRight) {
  system.FillRect(dc, {box.Left, box.Top, box.Right, box.Top + 1}, topLeft);
  system.FillRect(dc, {box.Left, box.Top, box.Left + 1, box.Bottom}, topLeft);
  system.FillRect(dc, {box.Left, box.Bottom - 1, box.Right, box.Bottom}, bottomRight);
  system.FillRect(dc, {box.Right - 1, box.Top, box.Right, box.Bottom}, bottomRight);
}

TRect Inset(const TRect& box, int by) {
  return {box.Left + by, box.Top + by, box.Right - by, box.Bottom - by};
}

}  // namespace

// Raised: light top-left, dark bottom-right, two pixels deep. Focused, the
// default button's black frame goes round it; pressed, it is flat and
// sunken inside that frame.
void TButton::PaintFrame(sys::DcId dc, const TRect& box) {
  const sys::Color black = ColorToRGB(System_, clBlack);
  const sys::Color shadow = System_.GetSysColor(sys::SysColor::BtnShadow);
  TRect inner = box;
  if (Focused() || Down()) {
    Frame(System_, dc, inner, black, black);
    inner = Inset(inner, 1);
  }
  if (Down()) {
    Frame(System_, dc, inner, shadow, shadow);
    return;
  }
  Frame(System_, dc, inner, System_.GetSysColor(sys::SysColor::BtnHighlight),
        System_.GetSysColor(sys::SysColor::DkShadow3D));
  inner = Inset(inner, 1);
  Frame(System_, dc, inner, System_.GetSysColor(sys::SysColor::Light3D), shadow);
}

// A dotted rectangle four pixels inside the edge, every other pixel set.
void TButton::PaintFocusRect(sys::DcId dc, const TRect& box) {
  const TRect focus = Inset(box, 4);
  if (focus.IsEmpty()) return;
  const sys::Color colour = ColorToRGB(System_, clBlack);
  for (int x = focus.Left; x < focus.Right; x += 2) {
    System_.FillRect(dc, {x, focus.Top, x + 1, focus.Top + 1}, colour);
    System_.FillRect(dc, {x, focus.Bottom - 1, x + 1, focus.Bottom}, colour);
  }
  for (int y = focus.Top; y < focus.Bottom; y += 2) {
    System_.FillRect(dc, {focus.Left, y, focus.Left + 1, y + 1}, colour);
    System_.FillRect(dc, {focus.Right - 1, y, focus.Right, y + 1}, colour);
  }
}

}  // namespace kcl
