// TWinControl: a control that is a system window of its own and receives
// events from the application's dispatcher.
#pragma once

#include "kcl/TControl.h"
#include "system/Events.h"

namespace kcl {

class TWinControl : public TControl {
 public:
  using TControl::TControl;

  [[nodiscard]] sys::WindowId Handle() const { return Handle_; }
  [[nodiscard]] bool HandleAllocated() const { return Handle_ != sys::WindowId::None; }

  // One event addressed to this window, from the application's loop.
  virtual void HandleEvent(const sys::Event& event) = 0;
  // Paints what was marked since the last paint; the application calls it
  // when its event queue is empty.
  virtual void PaintMarked() = 0;
  [[nodiscard]] virtual bool PaintIsPending() const = 0;
  // The system window's life, driven by the form that holds the control.
  virtual void CreateWnd() {}
  virtual void DestroyWnd() {}
  // The form gained or lost the focus (a focused control looks different).
  virtual void FocusChanged() {}

 protected:
  sys::WindowId Handle_ = sys::WindowId::None;
};

}  // namespace kcl
