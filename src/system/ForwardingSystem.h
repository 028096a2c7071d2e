// A System that hands every call to another one. A backend that watches
// or adjusts a few calls derives from it and overrides just those.
#pragma once

#include "system/System.h"

namespace sys {

class ForwardingSystem : public System {
 public:
  explicit ForwardingSystem(System& inner) : Inner_(inner) {}

  int GetScreenPixelsPerInch() override { return Inner_.GetScreenPixelsPerInch(); }
  Size GetScreenSize() override { return Inner_.GetScreenSize(); }
  Color GetSysColor(SysColor which) override { return Inner_.GetSysColor(which); }
  WindowId CreateAppWindow(std::string_view title) override {
    return Inner_.CreateAppWindow(title);
  }
  WindowId CreateTopWindow(const TopWindowParams& params) override {
    return Inner_.CreateTopWindow(params);
  }
  WindowId CreateChildWindow(WindowId parent, const Rect& bounds, Color background) override {
    return Inner_.CreateChildWindow(parent, bounds, background);
  }
  void DestroyWindow(WindowId window) override { Inner_.DestroyWindow(window); }
  void SetWindowText(WindowId window, std::string_view utf8) override {
    Inner_.SetWindowText(window, utf8);
  }
  void SetWindowIcon(WindowId window, IconId icon) override { Inner_.SetWindowIcon(window, icon); }
  void SetWindowBackground(WindowId window, Color colour) override {
    Inner_.SetWindowBackground(window, colour);
  }
  void ShowWindow(WindowId window, ShowCmd how) override { Inner_.ShowWindow(window, how); }
  void SetForegroundWindow(WindowId window) override { Inner_.SetForegroundWindow(window); }
  void SetWindowPos(WindowId window, Point outer) override { Inner_.SetWindowPos(window, outer); }
  void SetClientSize(WindowId window, Size client) override {
    Inner_.SetClientSize(window, client);
  }
  void MoveChildWindow(WindowId window, const Rect& bounds) override {
    Inner_.MoveChildWindow(window, bounds);
  }
  IconId LoadIcon(std::string_view name, std::string_view xpm) override {
    return Inner_.LoadIcon(name, xpm);
  }
  void DestroyIcon(IconId icon) override { Inner_.DestroyIcon(icon); }
  bool PeekEvent(Event& out) override { return Inner_.PeekEvent(out); }
  void WaitEvent() override { Inner_.WaitEvent(); }
  DcId GetDC(WindowId window) override { return Inner_.GetDC(window); }
  void ReleaseDC(WindowId window, DcId dc) override { Inner_.ReleaseDC(window, dc); }
  void SetClipRects(DcId dc, std::span<const Rect> rects) override {
    Inner_.SetClipRects(dc, rects);
  }
  PenId CreatePen(const LogPen& pen) override { return Inner_.CreatePen(pen); }
  BrushId CreateBrush(const LogBrush& brush) override { return Inner_.CreateBrush(brush); }
  void SelectPen(DcId dc, PenId pen) override { Inner_.SelectPen(dc, pen); }
  void SelectBrush(DcId dc, BrushId brush) override { Inner_.SelectBrush(dc, brush); }
  void DeletePen(PenId pen) override { Inner_.DeletePen(pen); }
  void DeleteBrush(BrushId brush) override { Inner_.DeleteBrush(brush); }
  void Ellipse(DcId dc, int x1, int y1, int x2, int y2) override {
    Inner_.Ellipse(dc, x1, y1, x2, y2);
  }
  void Rectangle(DcId dc, int x1, int y1, int x2, int y2) override {
    Inner_.Rectangle(dc, x1, y1, x2, y2);
  }
  void MoveTo(DcId dc, int x, int y) override { Inner_.MoveTo(dc, x, y); }
  void LineTo(DcId dc, int x, int y) override { Inner_.LineTo(dc, x, y); }
  void FillRect(DcId dc, const Rect& box, Color colour) override {
    Inner_.FillRect(dc, box, colour);
  }
  FontId CreateFont(const LogFont& font) override { return Inner_.CreateFont(font); }
  void DeleteFont(FontId font) override { Inner_.DeleteFont(font); }
  FontMetrics GetFontMetrics(FontId font) override { return Inner_.GetFontMetrics(font); }
  Size GetTextExtent(FontId font, std::string_view utf8) override {
    return Inner_.GetTextExtent(font, utf8);
  }
  void TextOut(DcId dc, FontId font, Color colour, Point at, std::string_view utf8) override {
    Inner_.TextOut(dc, font, colour, at, utf8);
  }
  void CheckGlyphs(std::span<const FontText> texts) override { Inner_.CheckGlyphs(texts); }
  std::uint32_t GetTickCount() override { return Inner_.GetTickCount(); }
  Health GetHealth() override { return Inner_.GetHealth(); }
  bool IsFullyVisible(WindowId window) override { return Inner_.IsFullyVisible(window); }
  DisplayInfo GetDisplayInfo() override { return Inner_.GetDisplayInfo(); }
  std::string GetFontFile(FontId font) override { return Inner_.GetFontFile(font); }
  ClientPixels ReadClientArea(WindowId window) override { return Inner_.ReadClientArea(window); }

 protected:
  System& Inner() { return Inner_; }

 private:
  System& Inner_;
};

}  // namespace sys
