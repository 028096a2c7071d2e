/*
 * Stores a control's bounds, caption and font and reports real changes to the derived class
 * through virtual hooks. SetBounds and SetCaption compare first, store next and call the hook
 * last, so a hook already reads the new values. Design properties end in the same setters and so
 * run the same hooks.
 */
#include "kcl/TControl.h"

#include "kcl/TApplication.h"
#include "kcl/TPropertyValue.h"

namespace kcl {

TControl::TControl(TApplication& application, TForm* parent)
    : Font(application.System(), application.PixelsPerInch()),
      Application_(application),
      Parent_(parent) {
  Font.OnChange = [this] { FontChanged(); };
}

sys::System& TControl::System() const { return Application_.System(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == Left_ && top == Top_ && width == Width_ && height == Height_) return;
  const TRect old = BoundsRect();
  Left_ = left;
  Top_ = top;
  Width_ = width;
  Height_ = height;
  BoundsChanged(old);
}

void TControl::UpdateBounds(int left, int top, int width, int height) {
  Left_ = left;
  Top_ = top;
  Width_ = width;
  Height_ = height;
}

void TControl::SetCaption(const std::string& caption) {
  if (caption == Caption_) return;
  Caption_ = caption;
  CaptionChanged();
}

bool TControl::SetDesignProperty(const TPropertyValue& value) {
  const std::string& name = value.Name();
  if (name == "Left") {
    SetLeft(value.Int());
  } else if (name == "Top") {
    SetTop(value.Int());
  } else if (name == "Width") {
    SetWidth(value.Int());
  } else if (name == "Height") {
    SetHeight(value.Int());
  } else if (name == "Caption") {
    SetCaption(value.Text());
  } else if (name == "Font") {
    value.ReadFont(Font);
  } else if (name == "ParentFont" || name == "ParentColor") {
    // Every control of this library has its own font and colour; the design
    // data may say so explicitly, but only "false" is meaningful.
    if (value.Bool()) value.Fail("only false is supported");
  } else {
    // Derived classes try their own names before coming here, so false means that no class in the
    // chain knows the name.
    return false;
  }
  return true;
}

void TControl::ScaleBy(int m, int d) {
  // Edges are scaled, not sizes, so controls that touch still touch afterwards. By 4/3, left 10
  // and width 10 give edges 13 and 27, so the width becomes 14, where scaling it alone would give
  // 13.
  const int left = MulDiv(Left_, m, d);
  const int top = MulDiv(Top_, m, d);
  const int right = MulDiv(Left_ + Width_, m, d);
  const int bottom = MulDiv(Top_ + Height_, m, d);
  SetBounds(left, top, right - left, bottom - top);
  Font.SetSize(MulDiv(Font.Size(), m, d));
}

}  // namespace kcl
