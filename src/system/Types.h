// Value types shared by the system layer, its backends and the class library.
//
// Everything here is plain data with equality, so the recording backend can
// store calls as values and tests can compare whole call streams.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

// A colour as the platform stores it: 0x00BBGGRR, red in the low byte.
// System colours (top bit set) never reach the system layer: the class
// library resolves them with System::GetSysColor first.
using Color = std::uint32_t;

// Opaque handles. Zero is "none"; for pens and brushes zero in a Select call
// means the device context's stock object, which is how a selected object is
// let go before it is deleted.
enum class WindowId : std::uint32_t { None = 0 };
enum class DcId : std::uint32_t { None = 0 };
enum class PenId : std::uint32_t { Stock = 0 };
enum class BrushId : std::uint32_t { Stock = 0 };
enum class FontId : std::uint32_t { None = 0 };
enum class IconId : std::uint32_t { None = 0 };

struct Point {
  int X = 0;
  int Y = 0;
  auto operator<=>(const Point&) const = default;
};

struct Size {
  int Width = 0;
  int Height = 0;
  auto operator<=>(const Size&) const = default;
};

// A box in the platform's convention: Left <= x < Right, Top <= y < Bottom.
struct Rect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  auto operator<=>(const Rect&) const = default;
  [[nodiscard]] int Width() const { return Right - Left; }
  [[nodiscard]] int Height() const { return Bottom - Top; }
  [[nodiscard]] bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

enum class PenStyle : std::uint8_t { Solid };
enum class BrushStyle : std::uint8_t { Solid, Clear };

// What a system pen is made of. Width 0 and 1 both draw one pixel.
struct LogPen {
  PenStyle Style = PenStyle::Solid;
  int Width = 1;
  Color Colour = 0;
  auto operator<=>(const LogPen&) const = default;
};

struct LogBrush {
  BrushStyle Style = BrushStyle::Solid;
  Color Colour = 0;
  auto operator<=>(const LogBrush&) const = default;
};

// A font request. Height < 0 is the character height in pixels, the only
// form the program uses; the backend chooses the best installed face for
// Family and reports in FontMetrics whether it had to stand in.
struct LogFont {
  std::string Family;
  int Height = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  auto operator<=>(const LogFont&) const = default;
};

// A text and the font it is shown in.
struct FontText {
  LogFont Font;
  std::string Text;  // UTF-8
  auto operator<=>(const FontText&) const = default;
};

// A character that no installed font can show, and the face that stands in
// for the text it is in (empty when fontconfig does not name it).
struct MissingGlyph {
  std::string Character;  // one character, UTF-8
  std::string Face;
  auto operator<=>(const MissingGlyph&) const = default;
};

struct FontMetrics {
  int Height = 0;    // the cell height: what the text extent reports as cy
  int Ascent = 0;    // baseline distance below the cell's top
  std::string Face;  // the family actually used
  auto operator<=>(const FontMetrics&) const = default;
};

// The few system colours the class library looks up.
enum class SysColor : std::uint8_t {
  WindowText = 8,
  BtnFace = 15,
  BtnShadow = 16,
  BtnText = 18,
  BtnHighlight = 20,
  DkShadow3D = 21,
  Light3D = 22,
};

enum class ShowCmd : std::uint8_t { Hide, Normal, Minimize };

// What kind of top-level window the backend makes: the one main window with
// a fixed border and a minimize box, or a modal dialog box over an owner.
enum class WindowKind : std::uint8_t { Main, ModalDialog };

struct TopWindowParams {
  WindowKind Kind = WindowKind::Main;
  WindowId Owner = WindowId::None;  // the application window or the dialog's owner
  std::string Caption;
  Point Position;  // outer top-left corner, screen pixels
  Size ClientSize;
  Color Background = 0;
  bool MinimizeBox = true;
  auto operator<=>(const TopWindowParams&) const = default;
};

// What a measuring harness must know of a backend beyond the calls: what
// went wrong since it opened, and what it runs on. The class library never
// reads these; a harness reads them around a timed interval.
struct Health {
  std::uint32_t ProtocolErrors = 0;  // protocol errors on this connection
  // SetWindowPos calls that the window manager refused or ignored, or that
  // left the window somewhere other than asked.
  std::uint32_t MovesNotCarriedOut = 0;
  // A window destroyed by another client: a top level, a child of one, or
  // the application's group leader.
  bool WindowLost = false;
  // How many times a window manager was seen to start, stop or be replaced,
  // or to take a shown window into its frame or give it back.
  std::uint32_t WindowManagerChanges = 0;
  // How many times the server said that some of our windows lost what they
  // showed (an Expose: X keeps no contents of a window that is covered,
  // moved off the screen, or stops being redirected by a compositing
  // manager); it shows its background there until it is drawn again.
  std::uint32_t Exposures = 0;
  auto operator<=>(const Health&) const = default;
};

struct DisplayInfo {
  std::string Name;  // the display connected to, as the backend was given it
  std::string ServerVendor;
  int ServerRelease = 0;
  Size Screen;
  int Depth = 0;
  // The manager's own name; kUnannouncedManager for one that runs but does
  // not announce itself (no EWMH); empty: none runs.
  std::string WindowManager;
  // Whether a compositing manager owns the screen's _NET_WM_CM_Sn selection.
  bool Compositing = false;
  // The server's process on this machine, from the connection's peer
  // credentials; 0 when not known (a TCP connection, another namespace).
  int ServerPid = 0;
  // The announced manager's process, from _NET_WM_PID on its check window;
  // 0 when not known (no manager, none given, or a server not on this
  // machine, whose clients' process ids mean nothing here).
  int ManagerPid = 0;
  auto operator<=>(const DisplayInfo&) const = default;
};

// A window's client area as the server holds it, read back for a check of
// what was drawn: each pixel as a 0x00BBGGRR colour, row by row, expanded
// from the visual's channels (a channel of B bits holds value v as
// (v * 255 + (2^B - 1) / 2) / (2^B - 1)). Empty when it could not be read.
struct ClientPixels {
  Size Area;
  std::vector<Color> Pixels;
  // The visual's bits per channel: a colour shows on it as Quantised says.
  int RedBits = 8;
  int GreenBits = 8;
  int BlueBits = 8;
};

inline constexpr const char* kUnannouncedManager = "unnamed (no EWMH)";

}  // namespace sys
