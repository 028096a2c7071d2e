// A backend that does nothing, for measuring the class library's own cost:
// it records nothing, checks nothing and allocates nothing per call (only
// CreateFont keeps the request, so metrics can answer). It hands out handles
// counted up from 1 per kind, never reused (the rule of system/HandleTable.h,
// kept without its table) and answers from the same model as the
// recording fake (Model.h): 96 pixels per inch, a 1024x768 screen, the model
// fonts, and a tick that counts 1000, 1001, ... one per call.
#pragma once

#include <cstdint>
#include <vector>

#include "system/System.h"

namespace sys::record {

class NullSystem final : public System {
 public:
  int GetScreenPixelsPerInch() override { return 96; }
  Size GetScreenSize() override { return Size{1024, 768}; }
  Color GetSysColor(SysColor which) override;

  WindowId CreateAppWindow(std::string_view) override { return WindowId{++windows_}; }
  WindowId CreateTopWindow(const TopWindowParams&) override { return WindowId{++windows_}; }
  WindowId CreateChildWindow(WindowId, const Rect&, Color) override { return WindowId{++windows_}; }
  void DestroyWindow(WindowId) override {}
  void SetWindowText(WindowId, std::string_view) override {}
  void SetWindowIcon(WindowId, IconId) override {}
  void SetWindowBackground(WindowId, Color) override {}
  void ShowWindow(WindowId, ShowCmd) override {}
  void SetForegroundWindow(WindowId) override {}
  void SetWindowPos(WindowId, Point) override {}
  void SetClientSize(WindowId, Size) override {}
  void MoveChildWindow(WindowId, const Rect&) override {}

  IconId LoadIcon(std::string_view, std::string_view) override { return IconId{++icons_}; }
  void DestroyIcon(IconId) override {}

  bool PeekEvent(Event&) override { return false; }
  // Nothing would ever arrive: throws std::logic_error.
  void WaitEvent() override;

  DcId GetDC(WindowId) override { return DcId{++dcs_}; }
  void ReleaseDC(WindowId, DcId) override {}
  void SetClipRects(DcId, std::span<const Rect>) override {}

  PenId CreatePen(const LogPen&) override { return PenId{++pens_}; }
  BrushId CreateBrush(const LogBrush&) override { return BrushId{++brushes_}; }
  void SelectPen(DcId, PenId) override {}
  void SelectBrush(DcId, BrushId) override {}
  void DeletePen(PenId) override {}
  void DeleteBrush(BrushId) override {}

  void Ellipse(DcId, int, int, int, int) override {}
  void Rectangle(DcId, int, int, int, int) override {}
  void MoveTo(DcId, int, int) override {}
  void LineTo(DcId, int, int) override {}
  void FillRect(DcId, const Rect&, Color) override {}

  FontId CreateFont(const LogFont& font) override;
  void DeleteFont(FontId) override {}
  // Copies the family name into Face (no allocation for short names).
  FontMetrics GetFontMetrics(FontId font) override;
  Size GetTextExtent(FontId font, std::string_view utf8) override;
  void TextOut(DcId, FontId, Color, Point, std::string_view) override {}

  std::uint32_t GetTickCount() override { return tick_++; }

 private:
  const LogFont& Font(FontId font) const;

  std::uint32_t windows_ = 0;
  std::uint32_t dcs_ = 0;
  std::uint32_t pens_ = 0;
  std::uint32_t brushes_ = 0;
  std::uint32_t icons_ = 0;
  std::uint32_t tick_ = 1000;
  std::vector<LogFont> fonts_;  // FontId n is fonts_[n - 1]
};

}  // namespace sys::record
