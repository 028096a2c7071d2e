#include "kcl/TButton.h"

#include "kcl/TApplication.h"
#include "kcl/TPropertyValue.h"

namespace kcl {

TButton::TButton(TForm& parent)
    : TWinControl(&parent, parent.System(), parent.Application().PixelsPerInch()),
      Form_(parent),
      System_(parent.System()) {}

TButton::~TButton() { DestroyWnd(); }

void TButton::CreateWnd() {
  if (HandleAllocated()) return;
  const sys::Color face = ColorToRGB(System_, clBtnFace);
  Handle_ = System_.CreateChildWindow(Form_.Handle(), BoundsRect(), face);
  Form_.Application().RegisterWindow(Handle_, this);
  if (!BoundsRect().IsEmpty()) System_.ShowWindow(Handle_, sys::ShowCmd::Normal);
  Repaint();
}

void TButton::DestroyWnd() {
  if (!HandleAllocated()) return;
  Form_.Application().UnregisterWindow(Handle_);
  System_.DestroyWindow(Handle_);
  Handle_ = sys::WindowId::None;
}

bool TButton::Focused() const { return Form_.Active() && Form_.ActiveControl == this; }

void TButton::Click() {
  if (OnClick) OnClick(this);
}

// The child window follows at once; an empty rectangle hides it. What it
// uncovers or shows again is repainted by the system's own exposure events.
void TButton::BoundsChanged(const TRect& old) {
  (void)old;
  if (!HandleAllocated()) return;
  Form_.Application().MoveChildWindow(Handle_, BoundsRect());
  Repaint();
}

void TButton::HandleEvent(const sys::Event& event) {
  if (std::holds_alternative<sys::ExposeEvent>(event)) {
    Repaint();
  } else if (const auto* pointer = std::get_if<sys::PointerEvent>(&event)) {
    Pointer(*pointer);
  } else if (const auto* key = std::get_if<sys::KeyEvent>(&event)) {
    Key(*key);
  }
}

void TButton::Pointer(const sys::PointerEvent& pointer) {
  const bool inside = pointer.Where.X >= 0 && pointer.Where.Y >= 0 && pointer.Where.X < Width() &&
                      pointer.Where.Y < Height();
  const bool wasDown = Down();
  switch (pointer.Action) {
    case sys::PointerAction::Press:
      if (pointer.Button != 1) return;
      MouseDown_ = true;
      MouseInside_ = inside;
      break;
    case sys::PointerAction::Motion:
      MouseInside_ = inside;
      break;
    case sys::PointerAction::Release:
      if (pointer.Button != 1 || !MouseDown_) return;
      MouseDown_ = false;
      Repaint();
      if (inside) Click();
      return;
    case sys::PointerAction::Leave:
      return;
  }
  if (Down() != wasDown) Repaint();
}

void TButton::Key(const sys::KeyEvent& key) {
  const bool plain = (key.Modifiers & (sys::ModShift | sys::ModControl | sys::ModAlt)) == 0;
  if (key.Code == sys::Key::Space && key.Press) {
    if (!SpaceDown_) Repaint();
    SpaceDown_ = true;
  } else if (key.Code == sys::Key::Space && SpaceDown_) {
    SpaceDown_ = false;
    Repaint();
    Click();
  } else if (key.Code == sys::Key::Return && key.Press && plain) {
    Click();
  }
}

bool TButton::PaintIsPending() const { return NeedsPaint_ && HandleAllocated() && Width() > 0; }

void TButton::PaintMarked() {
  NeedsPaint_ = false;
  const sys::DcId dc = System_.GetDC(Handle_);
  const TRect box{0, 0, Width(), Height()};
  System_.FillRect(dc, box, ColorToRGB(System_, clBtnFace));
  PaintFrame(dc, box);
  const std::string& text = Caption();
  if (!text.empty()) {
    const sys::FontId font = Font.GetHandle();
    const sys::Size extent = System_.GetTextExtent(font, text);
    const int shift = Down() ? 1 : 0;
    const sys::Point at{(box.Width() - extent.Width) / 2 + shift,
                        (box.Height() - extent.Height) / 2 + shift};
    System_.TextOut(dc, font, ColorToRGB(System_, Font.Color()), at, text);
  }
  if (Focused()) PaintFocusRect(dc, box);
  System_.ReleaseDC(Handle_, dc);
}

bool TButton::SetDesignProperty(const TPropertyValue& value) {
  const std::string& name = value.Name();
  if (name == "OnClick") {
    OnClick = value.Method();
  } else if (name == "TabOrder") {
    TabOrder = value.Int();
  } else if (name == "Default" || name == "Cancel") {
    if (value.Bool()) value.Fail("default and cancel buttons are not supported");
  } else {
    return TControl::SetDesignProperty(value);
  }
  return true;
}

}  // namespace kcl
