// TLabel: a line of text painted by its form (a label is not a window).
//
// It fills its rectangle with its colour and draws its caption from the top,
// aligned left, centred or right; an "&" marks the next character as the
// accelerator (underlined, the "&" not shown) unless ShowAccelChar is off.
// Moving or resizing marks the old rectangle for repainting with erase and
// the new one without; a new caption marks the rectangle without erase. A
// label with AutoSize on is refitted to its text when its caption, font or
// AutoSize changes after the form was created.
#pragma once

#include "kcl/TControl.h"

namespace kcl {

class TCanvas;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TControl {
 public:
  explicit TLabel(TForm& parent);
  [[nodiscard]] std::string_view ClassName() const override { return "TLabel"; }

  void SetAlignment(TAlignment alignment);
  [[nodiscard]] bool AutoSize() const { return AutoSize_; }
  void SetAutoSize(bool autoSize);
  [[nodiscard]] TColor Color() const { return Color_; }
  void SetColor(TColor colour);
  void SetTransparent(bool transparent);
  void SetShowAccelChar(bool show);

  // Paints the label on its form's paint canvas, which the form has clipped.
  void Paint(TCanvas& canvas);
  bool SetDesignProperty(const TPropertyValue& value) override;

 protected:
  void BoundsChanged(const TRect& old) override;
  void CaptionChanged() override;
  void FontChanged() override;

 private:
  void Invalidate(bool erase);
  void AdjustBounds();
  [[nodiscard]] bool FormCreated() const;

  TAlignment Alignment_ = taLeftJustify;
  bool AutoSize_ = true;
  TColor Color_ = clBtnFace;
  bool Transparent_ = false;
  bool ShowAccelChar_ = true;
};

// The caption as drawn: "&" markers removed ("&&" is a literal "&"), and
// the byte offset of the accelerator character in the result, or npos.
struct TDisplayText {
  std::string Text;
  std::size_t Accelerator = std::string::npos;
};
TDisplayText DisplayText(const std::string& caption, bool showAccelChar);

}  // namespace kcl
