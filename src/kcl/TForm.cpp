/*
 * Runs a top-level window and the controls on it: it creates and destroys their windows, handles
 * system events and passes property changes to the system. Until the window exists, the size,
 * position, colour and caption are only stored, and CreateHandle builds the window from them;
 * later changes also go to the system. Keys pass from the form to ActiveControl, which is also
 * told when the form gains or loses activation. Closing the main form ends the application, while
 * closing another form hides it.
 */
#include "kcl/TForm.h"

#include "kcl/TApplication.h"
#include "kcl/TPropertyValue.h"

namespace kcl {

TForm::TForm(TApplication& application)
    : TWinControl(application, nullptr),
      Canvas(application.Graphics(), [this] { return Handle_; }) {
  Canvas.Brush.SetColor(Color_);
}

TForm::~TForm() {
  // The order matters: the canvas gives its context back while the window still exists, and child
  // windows go before their parent. The controls are deleted here, not by the base class, so that
  // the form they point to is still whole.
  Canvas.FreeHandle();
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    if (auto* control = dynamic_cast<TWinControl*>(Components(i))) control->DestroyWnd();
  }
  DestroyComponents();
  DestroyHandle();
}

void TForm::CreateNew() { CreateHandle(); }

void TForm::CreateHandle() {
  sys::TopWindowParams params;
  const bool dialog = BorderStyle_ == bsDialog;
  params.Kind = dialog ? sys::WindowKind::ModalDialog : sys::WindowKind::Main;
  TForm* main = Application().MainForm();
  // A dialog belongs to the main form's window if there is one. A main form that is itself a
  // dialog has no handle yet at this point, so it falls back to the application's window like a
  // plain form.
  params.Owner = dialog && main != nullptr && main->HandleAllocated() ? main->Handle()
                                                                      : Application().Handle();
  params.Caption = Caption();
  params.Position = {Left(), Top()};
  params.ClientSize = {ClientWidth_, ClientHeight_};
  params.Background = ColorToRGB(System(), Color_);
  params.MinimizeBox = !dialog;
  Handle_ = System().CreateTopWindow(params);
  Application().RegisterWindow(Handle_, this);
  const sys::IconId icon = Application().Icon();
  if (icon != sys::IconId::None) System().SetWindowIcon(Handle_, icon);
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<TWinControl*>(Components(i));
    if (control == nullptr) continue;
    // Child windows are made last because they need this form's handle as their parent.
    control->CreateWnd();
    // The first window control takes the focus, unless one was chosen before the window was made.
    if (ActiveControl == nullptr) ActiveControl = control;
  }
}

void TForm::DestroyHandle() {
  if (!HandleAllocated()) return;
  Application().UnregisterWindow(Handle_);
  System().DestroyWindow(Handle_);
  Handle_ = sys::WindowId::None;
  // Marks describe areas of the window just destroyed, and a later one must not inherit them.
  Marks_.clear();
}

void TForm::DoCreate() {
  if (!OnCreate) return;
  // A standard exception from the handler is reported through the application and the form stays
  // created; any other type passes on to the caller.
  try {
    OnCreate(this);
  } catch (const std::exception& error) {
    Application().HandleException(error);
  }
}

void TForm::SetClientWidth(int width) {
  if (width == ClientWidth_) return;
  ClientWidth_ = width;
  if (!HandleAllocated()) return;
  // The call takes both sides, so the stored height goes along with the new width.
  Application().SetClientSize(Handle_, {ClientWidth_, ClientHeight_});
}

void TForm::SetClientHeight(int height) {
  if (height == ClientHeight_) return;
  ClientHeight_ = height;
  if (!HandleAllocated()) return;
  Application().SetClientSize(Handle_, {ClientWidth_, ClientHeight_});
}

void TForm::SetColor(TColor colour) {
  if (colour == Color_) return;
  Color_ = colour;
  Canvas.Brush.SetColor(colour);
  if (!HandleAllocated()) return;
  System().SetWindowBackground(Handle_, ColorToRGB(System(), colour));
  // Marks the whole client area, so that what is already on the screen is repainted in the new
  // colour.
  Invalidate();
}

// Left and Top are the outer frame's corner on the screen; the window is
// there before the assignment returns.
void TForm::BoundsChanged(const TRect& old) {
  // Only a moved corner is passed on. A change of Width or Height alone stops here, as the window
  // is sized through ClientWidth and ClientHeight.
  if (!HandleAllocated() || (old.Left == Left() && old.Top == Top())) return;
  Application().SetWindowPos(Handle_, {Left(), Top()});
}

void TForm::CaptionChanged() {
  if (HandleAllocated()) System().SetWindowText(Handle_, Caption());
}

// A window being shown is painted whole, whether or not the system also
// reports it exposed.
void TForm::Show() {
  if (!HandleAllocated()) return;
  Invalidate();
  System().ShowWindow(Handle_, sys::ShowCmd::Normal);
  System().SetForegroundWindow(Handle_);
}

void TForm::Close() { CloseRequested(); }

void TForm::CloseRequested() {
  if (Application().MainForm() == this) {
    Application().Terminate();
  } else if (HandleAllocated()) {
    System().ShowWindow(Handle_, sys::ShowCmd::Hide);
  }
}

void TForm::SetActive(bool active) {
  if (active == Active_) return;
  // Stored before the control is told, because a button's Focused() reads it when it repaints.
  Active_ = active;
  if (ActiveControl != nullptr) ActiveControl->FocusChanged();
}

void TForm::KeyEvent(const sys::KeyEvent& key) {
  // Only the press closes the form, and the control never sees it; the release of F4 goes on to
  // the active control like any other key.
  const bool altF4 = key.Press && key.Code == sys::Key::F4 && (key.Modifiers & sys::ModAlt) != 0;
  if (altF4) {
    Close();
  } else if (ActiveControl != nullptr) {
    ActiveControl->HandleEvent(key);
  }
}

void TForm::HandleEvent(const sys::Event& event) {
  if (const auto* expose = std::get_if<sys::ExposeEvent>(&event)) {
    InvalidateRect(expose->Area, true);
  } else if (const auto* key = std::get_if<sys::KeyEvent>(&event)) {
    KeyEvent(*key);
  } else if (const auto* focus = std::get_if<sys::FocusEvent>(&event)) {
    SetActive(focus->In);
  } else if (const auto* configure = std::get_if<sys::ConfigureEvent>(&event)) {
    // Only the position is taken from the event; Width and Height keep their values. SetBounds
    // would run BoundsChanged and send the move back to the system.
    UpdateBounds(configure->Position.X, configure->Position.Y, Width(), Height());
  } else if (std::holds_alternative<sys::CloseEvent>(event)) {
    CloseRequested();
  }
}

bool TForm::SetDesignProperty(const TPropertyValue& value) {
  const std::string& name = value.Name();
  if (name == "ClientWidth") {
    SetClientWidth(value.Int());
  } else if (name == "ClientHeight") {
    SetClientHeight(value.Int());
  } else if (name == "Color") {
    SetColor(value.Color());
  } else if (name == "BorderStyle") {
    SetBorderStyle(value.Ident<TBorderStyle>({{"bsSingle", bsSingle}, {"bsDialog", bsDialog}}));
  } else if (name == "BorderIcons") {
    (void)value.Set({"biSystemMenu", "biMinimize"});
  } else if (name == "PixelsPerInch") {
    DesignPixelsPerInch = value.Int();
    if (DesignPixelsPerInch <= 0) value.Fail("must be positive");
  } else if (name == "TextHeight") {
    DesignTextHeight = value.Int();
    if (DesignTextHeight <= 0) value.Fail("must be positive");
  } else if (name == "OnCreate") {
    OnCreate = value.Method();
  } else {
    // Common names such as Left, Caption and Font are left to the base class, whose false answer
    // is passed on for an unknown name.
    return TControl::SetDesignProperty(value);
  }
  return true;
}

}  // namespace kcl
