/*
 * Runs a push button: it keeps a child window on the form, turns pointer and key events into
 * clicks and paints the face and caption. Events and property hooks do not draw; they set
 * NeedsPaint_, and PaintMarked later redraws the whole button in one go. Whether it looks pressed
 * is worked out from the mouse and Space flags, which the event handlers write and the painting
 * reads. CreateWnd uses the form's handle as the parent, so the form's window must be made first.
 */
#include "kcl/TButton.h"

#include "kcl/TApplication.h"
#include "kcl/TCanvas.h"
#include "kcl/TPropertyValue.h"

namespace kcl {

TButton::TButton(TForm& parent) : TWinControl(parent.Application(), &parent) {}

// A form's destructor has already destroyed the windows of the controls it owns, so this call then
// finds no handle and returns; it matters for a button destroyed on its own.
TButton::~TButton() { DestroyWnd(); }

void TButton::CreateWnd() {
  if (HandleAllocated()) return;
  const sys::Color face = ColorToRGB(System(), clBtnFace);
  Handle_ = System().CreateChildWindow(Parent()->Handle(), BoundsRect(), face);
  Application().RegisterWindow(Handle_, this);
  if (!BoundsRect().IsEmpty()) System().ShowWindow(Handle_, sys::ShowCmd::Normal);
  Repaint();
}

void TButton::DestroyWnd() {
  if (!HandleAllocated()) return;
  Application().UnregisterWindow(Handle_);
  System().DestroyWindow(Handle_);
  Handle_ = sys::WindowId::None;
}

bool TButton::Focused() const { return Parent()->Active() && Parent()->ActiveControl == this; }

void TButton::Click() {
  if (OnClick) OnClick(this);
}

// The child window follows at once; an empty rectangle hides it. What it
// uncovers or shows again is repainted by the system's own exposure events.
void TButton::BoundsChanged(const TRect& old) {
  (void)old;
  if (!HandleAllocated()) return;
  Application().MoveChildWindow(Handle_, BoundsRect());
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
  // The position is relative to the button's own corner: at width 75, X from 0 to 74 is inside and
  // 75 is not.
  const bool inside = pointer.Where.X >= 0 && pointer.Where.Y >= 0 && pointer.Where.X < Width() &&
                      pointer.Where.Y < Height();
  // Taken before the flags change, so that dragging within the button, or outside it, marks no
  // repaint.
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
      // The flag is cleared and the repaint marked before Click, so a handler that throws still
      // leaves the button released.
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
    // Further presses while Space is held mark nothing new; the click waits for the release.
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

// A mark made before the window exists, or while the width is 0, is kept until the button can be
// painted.
bool TButton::PaintIsPending() const { return NeedsPaint_ && HandleAllocated() && Width() > 0; }

void TButton::PaintMarked() {
  NeedsPaint_ = false;
  TCanvas canvas(Application().Graphics(), Handle_);
  const TRect box{0, 0, Width(), Height()};
  canvas.Brush.SetColor(clBtnFace);
  canvas.FillRect(box);
  PaintFrame(canvas, box);
  const std::string& text = Caption();
  if (!text.empty()) {
    const sys::Size extent = canvas.TextExtent(Font, text);
    // A pressed caption moves one pixel right and down: text 40 wide in a box of 75 starts at 17,
    // or at 18 when pressed.
    const int shift = Down() ? 1 : 0;
    canvas.TextOut(
        Font,
        {(box.Width() - extent.Width) / 2 + shift, (box.Height() - extent.Height) / 2 + shift},
        text);
  }
  if (Focused()) PaintFocusRect(canvas, box);
}

bool TButton::SetDesignProperty(const TPropertyValue& value) {
  const std::string& name = value.Name();
  if (name == "OnClick") {
    OnClick = value.Method();
  } else if (name == "TabOrder") {
    // Checked, not kept: the focus never moves between controls (Tab does
    // nothing), so the first window control of a form takes it and an order
    // would order nothing.
    (void)value.Int();
  } else if (name == "Default" || name == "Cancel") {
    if (value.Bool()) value.Fail("default and cancel buttons are not supported");
  } else {
    return TControl::SetDesignProperty(value);
  }
  return true;
}

}  // namespace kcl
