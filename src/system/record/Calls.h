// The calls the recording fake stores: one plain struct per sys::System
// method, named after it, holding the arguments in order and, for calls that
// answer, the answer (Result). A whole recorded stream compares with == so a
// test can state the calls it expects:
//
//   EXPECT_EQ(fake.Since(mark), (std::vector<Call>{
//       SelectPen{DcId{1}, PenId{2}}, Ellipse{DcId{1}, 7, 2, 107, 102}}));
//
// Text arguments are copied into std::string; an icon's image is kept as its
// size only, since tests compare icons by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "system/Events.h"
#include "system/Types.h"

namespace sys::record {

// --- screen and system values ----------------------------------------------
struct GetScreenPixelsPerInch {
  int Result = 0;
  bool operator==(const GetScreenPixelsPerInch&) const = default;
};
struct GetScreenSize {
  Size Result{};
  bool operator==(const GetScreenSize&) const = default;
};
struct GetSysColor {
  SysColor Which{};
  Color Result = 0;
  bool operator==(const GetSysColor&) const = default;
};

// --- windows -----------------------------------------------------------------
struct CreateAppWindow {
  std::string Title{};
  WindowId Result{};
  bool operator==(const CreateAppWindow&) const = default;
};
struct CreateTopWindow {
  TopWindowParams Params{};
  WindowId Result{};
  bool operator==(const CreateTopWindow&) const = default;
};
struct CreateChildWindow {
  WindowId Parent{};
  Rect Bounds{};
  Color Background = 0;
  WindowId Result{};
  bool operator==(const CreateChildWindow&) const = default;
};
struct DestroyWindow {
  WindowId Window{};
  bool operator==(const DestroyWindow&) const = default;
};
struct SetWindowText {
  WindowId Window{};
  std::string Text{};
  bool operator==(const SetWindowText&) const = default;
};
struct SetWindowIcon {
  WindowId Window{};
  IconId Icon{};
  bool operator==(const SetWindowIcon&) const = default;
};
struct SetWindowBackground {
  WindowId Window{};
  Color Colour = 0;
  bool operator==(const SetWindowBackground&) const = default;
};
struct ShowWindow {
  WindowId Window{};
  ShowCmd How{};
  bool operator==(const ShowWindow&) const = default;
};
struct SetForegroundWindow {
  WindowId Window{};
  bool operator==(const SetForegroundWindow&) const = default;
};
struct SetWindowPos {
  WindowId Window{};
  Point Outer{};
  bool operator==(const SetWindowPos&) const = default;
};
struct SetClientSize {
  WindowId Window{};
  Size Client{};
  bool operator==(const SetClientSize&) const = default;
};
struct MoveChildWindow {
  WindowId Window{};
  Rect Bounds{};
  bool operator==(const MoveChildWindow&) const = default;
};

// --- icons -------------------------------------------------------------------
struct LoadIcon {
  std::string Name{};
  std::size_t XpmBytes = 0;
  IconId Result{};  // None when the image was refused
  bool operator==(const LoadIcon&) const = default;
};
struct DestroyIcon {
  IconId Icon{};
  bool operator==(const DestroyIcon&) const = default;
};

// --- events ------------------------------------------------------------------
struct PeekEvent {
  std::optional<Event> Result{};  // empty: the queue was empty
  bool operator==(const PeekEvent&) const = default;
};
struct WaitEvent {
  bool operator==(const WaitEvent&) const = default;
};

// --- device contexts ---------------------------------------------------------
struct GetDC {
  WindowId Window{};
  DcId Result{};
  bool operator==(const GetDC&) const = default;
};
struct ReleaseDC {
  WindowId Window{};
  DcId Dc{};
  bool operator==(const ReleaseDC&) const = default;
};
struct SetClipRects {
  DcId Dc{};
  std::vector<Rect> Rects{};
  bool operator==(const SetClipRects&) const = default;
};

// --- pens and brushes --------------------------------------------------------
struct CreatePen {
  LogPen Pen{};
  PenId Result{};
  bool operator==(const CreatePen&) const = default;
};
struct CreateBrush {
  LogBrush Brush{};
  BrushId Result{};
  bool operator==(const CreateBrush&) const = default;
};
struct SelectPen {
  DcId Dc{};
  PenId Pen{};
  bool operator==(const SelectPen&) const = default;
};
struct SelectBrush {
  DcId Dc{};
  BrushId Brush{};
  bool operator==(const SelectBrush&) const = default;
};
struct DeletePen {
  PenId Pen{};
  bool operator==(const DeletePen&) const = default;
};
struct DeleteBrush {
  BrushId Brush{};
  bool operator==(const DeleteBrush&) const = default;
};

// --- drawing -----------------------------------------------------------------
struct Ellipse {
  DcId Dc{};
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool operator==(const Ellipse&) const = default;
};
struct Rectangle {
  DcId Dc{};
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool operator==(const Rectangle&) const = default;
};
struct MoveTo {
  DcId Dc{};
  int X = 0, Y = 0;
  bool operator==(const MoveTo&) const = default;
};
struct LineTo {
  DcId Dc{};
  int X = 0, Y = 0;
  bool operator==(const LineTo&) const = default;
};
struct FillRect {
  DcId Dc{};
  Rect Box{};
  Color Colour = 0;
  bool operator==(const FillRect&) const = default;
};

// --- text --------------------------------------------------------------------
struct CreateFont {
  LogFont Font{};
  FontId Result{};
  bool operator==(const CreateFont&) const = default;
};
struct DeleteFont {
  FontId Font{};
  bool operator==(const DeleteFont&) const = default;
};
struct GetFontMetrics {
  FontId Font{};
  FontMetrics Result{};
  bool operator==(const GetFontMetrics&) const = default;
};
struct GetTextExtent {
  FontId Font{};
  std::string Text{};
  Size Result{};
  bool operator==(const GetTextExtent&) const = default;
};
struct TextOut {
  DcId Dc{};
  FontId Font{};
  Color Colour = 0;
  Point At{};
  std::string Text{};
  bool operator==(const TextOut&) const = default;
};

// --- time --------------------------------------------------------------------
struct GetTickCount {
  std::uint32_t Result = 0;
  bool operator==(const GetTickCount&) const = default;
};

using Call =
    std::variant<GetScreenPixelsPerInch, GetScreenSize, GetSysColor, CreateAppWindow,
                 CreateTopWindow, CreateChildWindow, DestroyWindow, SetWindowText, SetWindowIcon,
                 SetWindowBackground, ShowWindow, SetForegroundWindow, SetWindowPos, SetClientSize,
                 MoveChildWindow, LoadIcon, DestroyIcon, PeekEvent, WaitEvent, GetDC, ReleaseDC,
                 SetClipRects, CreatePen, CreateBrush, SelectPen, SelectBrush, DeletePen,
                 DeleteBrush, Ellipse, Rectangle, MoveTo, LineTo, FillRect, CreateFont, DeleteFont,
                 GetFontMetrics, GetTextExtent, TextOut, GetTickCount>;

// True for the call structs above, the alternatives of Call.
template <class T, class Variant>
struct IsAlternativeOf;
template <class T, class... Alternatives>
struct IsAlternativeOf<T, std::variant<Alternatives...>>
    : std::bool_constant<(std::is_same_v<T, Alternatives> || ...)> {};
template <class T>
concept CallStruct = IsAlternativeOf<T, Call>::value;

// One line that reads like the call: `Ellipse(dc1, 7, 2, 107, 102)`, with
// the answer after an arrow: `CreatePen({Solid, 1, 0x0000FF}) -> pen1`.
// Handles print as dc1, pen2, win3; zero handles as stock or none; colours
// as 0xBBGGRR like the platform stores them.
std::string Describe(const Call& call);
std::string Describe(const Event& event);

// Handle names as Describe prints them.
std::string HandleName(WindowId id);
std::string HandleName(DcId id);
std::string HandleName(PenId id);
std::string HandleName(BrushId id);
std::string HandleName(FontId id);
std::string HandleName(IconId id);

// For gtest: a failed comparison of calls or streams prints Describe's
// lines. gtest 1.12 prints a std::variant through its own printer, which
// shows the alternative's type name and then streams the alternative itself,
// hence the operator<< for each call struct; PrintTo serves gtest versions
// (and callers) that print the Call as a whole.
void PrintTo(const Call& call, std::ostream* os);
template <CallStruct T>
std::ostream& operator<<(std::ostream& os, const T& call) {
  return os << Describe(Call{call});
}

}  // namespace sys::record
