// The system layer: every call the class library makes of the operating
// system, and nothing more.
//
// The names follow the platform calls the class library was designed around
// (GetDC, SelectObject, Ellipse, LineTo, GetTickCount, ...) so that a recorded
// call stream reads like the design. There are two implementations: the X11
// backend (src/system/x11) and the recording fake (src/system/record).
//
// Contracts every backend keeps:
// - Calls are synchronous as seen from the caller: a window moved by
//   SetWindowPos is at its new place when the call returns.
// - Drawing calls go to the window at once; nothing is buffered by the
//   backend beyond its transport.
// - Handles are never reused while they are alive; zero means none/stock.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/Events.h"
#include "system/Types.h"

namespace sys {

// The environment cannot give us what we need (no display, no font at all).
// The message names what was missing.
class SystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class System {
 public:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  virtual ~System() = default;

  // --- screen and system values -------------------------------------------
  // Vertical pixels per inch the user's desktop asks for.
  virtual int GetScreenPixelsPerInch() = 0;
  virtual Size GetScreenSize() = 0;
  virtual Color GetSysColor(SysColor which) = 0;

  // --- windows ------------------------------------------------------------
  // The application's own window: never shown, the group leader that carries
  // the application's title, icon and identity for task bars.
  virtual WindowId CreateAppWindow(std::string_view title) = 0;
  virtual WindowId CreateTopWindow(const TopWindowParams& params) = 0;
  // A child window drawn by the class library (a push button); created
  // hidden. Its rectangle is in the parent's client coordinates.
  virtual WindowId CreateChildWindow(WindowId parent, const Rect& bounds, Color background) = 0;
  virtual void DestroyWindow(WindowId window) = 0;

  virtual void SetWindowText(WindowId window, std::string_view utf8) = 0;
  virtual void SetWindowIcon(WindowId window, IconId icon) = 0;
  virtual void SetWindowBackground(WindowId window, Color colour) = 0;
  virtual void ShowWindow(WindowId window, ShowCmd how) = 0;
  // Brings a shown top-level window to the front and gives it the focus.
  virtual void SetForegroundWindow(WindowId window) = 0;
  // Moves a top-level window's outer top-left corner; the window is there
  // when the call returns (or the window manager had its chance and refused).
  virtual void SetWindowPos(WindowId window, Point outer) = 0;
  virtual void SetClientSize(WindowId window, Size client) = 0;
  // Moves and sizes a child window; an empty rectangle hides it (X has no
  // zero-sized windows) and a later non-empty one shows it again.
  virtual void MoveChildWindow(WindowId window, const Rect& bounds) = 0;

  // --- icons --------------------------------------------------------------
  // Makes an icon from an embedded resource; `xpm` is the resource's bytes
  // (an XPM 3 image). Throws SystemError if the image cannot be read.
  virtual IconId LoadIcon(std::string_view name, std::string_view xpm) = 0;
  virtual void DestroyIcon(IconId icon) = 0;

  // --- events -------------------------------------------------------------
  // Takes the next event off the queue, or returns false at once if there is
  // none. Never blocks.
  virtual bool PeekEvent(Event& out) = 0;
  // Sleeps until at least one event is queued. Never polls.
  virtual void WaitEvent() = 0;

  // --- device contexts ----------------------------------------------------
  // A context for the window's client area that never draws over child
  // windows. Its stock pen and brush are selected, its current position is
  // (0, 0) and it is not clipped.
  virtual DcId GetDC(WindowId window) = 0;
  virtual void ReleaseDC(WindowId window, DcId dc) = 0;
  // Limits a context's drawing to the union of `rects` (empty: no limit).
  virtual void SetClipRects(DcId dc, std::span<const Rect> rects) = 0;

  // --- pens and brushes ---------------------------------------------------
  virtual PenId CreatePen(const LogPen& pen) = 0;
  virtual BrushId CreateBrush(const LogBrush& brush) = 0;
  // A pen or brush must not be selected into a context when it is deleted.
  virtual void SelectPen(DcId dc, PenId pen) = 0;
  virtual void SelectBrush(DcId dc, BrushId brush) = 0;
  virtual void DeletePen(PenId pen) = 0;
  virtual void DeleteBrush(BrushId brush) = 0;

  // --- drawing ------------------------------------------------------------
  // A box (X1, Y1, X2, Y2) with a pen 0 or 1 wide stays inside
  // X1 <= x < X2, Y1 <= y < Y2; wider pens are centred on that outline.
  virtual void Ellipse(DcId dc, int x1, int y1, int x2, int y2) = 0;
  virtual void Rectangle(DcId dc, int x1, int y1, int x2, int y2) = 0;
  virtual void MoveTo(DcId dc, int x, int y) = 0;
  // Draws from the current position to (x, y); a 1-pixel line stops short
  // of (x, y), which becomes the current position.
  virtual void LineTo(DcId dc, int x, int y) = 0;
  // Fills a box with a plain colour, pen and brush untouched.
  virtual void FillRect(DcId dc, const Rect& box, Color colour) = 0;

  // --- text ---------------------------------------------------------------
  virtual FontId CreateFont(const LogFont& font) = 0;
  virtual void DeleteFont(FontId font) = 0;
  virtual FontMetrics GetFontMetrics(FontId font) = 0;
  // Width of the text as drawn, and the font's cell height.
  virtual Size GetTextExtent(FontId font, std::string_view utf8) = 0;
  // Draws one line of text whose cell's top-left corner is (x, y).
  virtual void TextOut(DcId dc, FontId font, Color colour, Point at, std::string_view utf8) = 0;
  // The texts a new window shows, each with its font. A backend whose fonts
  // lack some of their characters says so once, on standard error, naming
  // them and where to get a font that has them; the texts are shown anyway
  // (a missing glyph is drawn as an empty box).
  virtual void CheckGlyphs(std::span<const FontText> texts) { (void)texts; }

  // --- time ---------------------------------------------------------------
  // Milliseconds since an arbitrary start, as an unsigned 32-bit count that
  // wraps. Reading it first waits until the display has carried out every
  // drawing and window call made so far, so a timed interval includes that
  // work.
  virtual std::uint32_t GetTickCount() = 0;

  // --- for a measuring harness ---------------------------------------------
  // Not used by the class library; the defaults suit a backend with no
  // server behind it.
  virtual Health GetHealth() { return {}; }
  // Whether a top-level window is mapped and, as the server last reported
  // it, not covered in any part.
  virtual bool IsFullyVisible(WindowId /*window*/) { return true; }
  virtual DisplayInfo GetDisplayInfo() { return {}; }
  // The file the font was loaded from; empty when there is none.
  virtual std::string GetFontFile(FontId /*font*/) { return {}; }
  // The window's client area as the server holds it (requests, a round
  // trip and a copy of every pixel: never inside a timed interval).
  virtual ClientPixels ReadClientArea(WindowId /*window*/) { return {}; }
};

}  // namespace sys
