// TButton: a standard push button, a child window that the library draws.
//
// It is pressed (OnClick runs once) by a primary click released over it, by
// Space released after it was pressed while the button had the focus, or by
// Return with no Shift, Ctrl or Alt. Escape does nothing. While its form is
// active and it is the form's active control it has the focus and is drawn
// as the default button. At width 0 it is hidden but keeps the focus.
#pragma once

#include "kcl/TWinControl.h"

namespace kcl {

class TCanvas;
class TForm;

class TButton : public TWinControl {
 public:
  explicit TButton(TForm& parent);
  ~TButton() override;
  [[nodiscard]] std::string_view ClassName() const override { return "TButton"; }

  TNotifyEvent OnClick;
  void Click();
  [[nodiscard]] bool Focused() const;
  [[nodiscard]] bool Down() const { return (MouseDown_ && MouseInside_) || SpaceDown_; }

  void HandleEvent(const sys::Event& event) override;
  void PaintMarked() override;
  [[nodiscard]] bool PaintIsPending() const override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void FocusChanged() override { Repaint(); }
  bool SetDesignProperty(const TPropertyValue& value) override;

 protected:
  void BoundsChanged(const TRect& old) override;
  void CaptionChanged() override { Repaint(); }
  void FontChanged() override { Repaint(); }

 private:
  void Repaint() { NeedsPaint_ = true; }
  void Pointer(const sys::PointerEvent& pointer);
  void Key(const sys::KeyEvent& key);
  void PaintFrame(TCanvas& canvas, const TRect& box);
  void PaintFocusRect(TCanvas& canvas, const TRect& box);

  bool MouseDown_ = false;
  bool MouseInside_ = false;
  bool SpaceDown_ = false;
  bool NeedsPaint_ = false;
};

}  // namespace kcl
