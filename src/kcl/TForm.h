// TForm: a top-level window with labels and buttons, made from design data.
//
// Painting follows one model: areas are marked for repainting (with or
// without erasing the background) and painted only when the application's
// event queue is empty, through one canvas made for that paint: background
// first where marked with erase, then the labels in component order, each
// clipped to the marked part of its own rectangle, then the form's own
// Paint. Canvas, the program's surface for drawing outside paints, is not
// the paint's: what a paint selects never changes what Canvas holds.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "kcl/TCanvas.h"
#include "kcl/TPublished.h"
#include "kcl/TWinControl.h"

namespace kcl {

class TApplication;
class TLabel;
struct TDesignNode;

enum TBorderStyle { bsSingle, bsDialog };

class TForm : public TWinControl {
 public:
  explicit TForm(TApplication& application);
  ~TForm() override;

  [[nodiscard]] std::string_view ClassName() const override { return "TForm"; }

  // Builds the form from the design data named after its class in capitals
  // (TTest -> "TTEST"): properties, components, fields and events; scales
  // it to the screen; makes its hidden system window; runs OnCreate; hands
  // the controls' texts to the system's glyph check.
  void Create();
  // Makes the hidden system window of a form built in code.
  void CreateNew();

  [[nodiscard]] int ClientWidth() const { return ClientWidth_; }
  [[nodiscard]] int ClientHeight() const { return ClientHeight_; }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  [[nodiscard]] TColor Color() const { return Color_; }
  void SetColor(TColor colour);
  void SetBorderStyle(TBorderStyle style) { BorderStyle_ = style; }

  TCanvas Canvas;
  TNotifyEvent OnCreate;
  TWinControl* ActiveControl = nullptr;
  // Design figures: the screen and text height the layout was made for.
  int DesignPixelsPerInch = 96;
  int DesignTextHeight = 12;

  [[nodiscard]] bool Active() const { return Active_; }
  void Show();
  void Close();

  // Marks an area of the client area for repainting.
  void InvalidateRect(const TRect& area, bool erase);
  void Invalidate();

  void HandleEvent(const sys::Event& event) override;
  void PaintMarked() override;
  [[nodiscard]] bool PaintIsPending() const override;
  bool SetDesignProperty(const TPropertyValue& value) override;

  template <class T>
  T* AddControl(std::unique_ptr<T> control) {
    return static_cast<T*>(InsertComponent(std::move(control)));
  }

 protected:
  // The fields and methods the design data may name.
  virtual TPublished Published() { return {}; }
  // The painting of a form built in code, after the labels, unclipped; the
  // canvas's pen and brush are as the paint left them.
  virtual void Paint(TCanvas& canvas) { (void)canvas; }
  virtual void KeyEvent(const sys::KeyEvent& key);
  // A close request; the main form ends the application.
  virtual void CloseRequested();
  void BoundsChanged(const TRect& old) override;
  void CaptionChanged() override;

 private:
  struct TMark {
    TRect Area;
    bool Erase;
  };

  void ApplyDesign(const TDesignNode& root, std::string_view resource);
  void ApplyProperties(TControl& target, const TDesignNode& node, std::string_view resource,
                       const TPublished& published);
  void AddDesignComponent(const TDesignNode& node, std::string_view resource,
                          const TPublished& published);
  void ScaleToScreen();
  void CreateHandle();
  void DestroyHandle();
  void DoCreate();
  void CheckGlyphs();
  void PaintLabels(TCanvas& canvas, const std::vector<TRect>& marked);
  void SetActive(bool active);

  int ClientWidth_ = 0;
  int ClientHeight_ = 0;
  TColor Color_ = clBtnFace;
  TBorderStyle BorderStyle_ = bsSingle;
  bool Active_ = false;
  std::vector<TMark> Marks_;
};

}  // namespace kcl
