// The events the system layer delivers to the class library.
//
// A backend translates its native events into these and drops the rest. Each
// is a plain value so tests can feed a scripted queue through the fake.
#pragma once

#include <cstdint>
#include <variant>

#include "system/Types.h"

namespace sys {

// Modifier bits of pointer and key events.
enum Modifier : std::uint8_t { ModShift = 1, ModControl = 2, ModAlt = 4 };

// An area of a window's client area that the system lost and wants painted
// again, the background included.
struct ExposeEvent {
  WindowId Window{};
  Rect Area;
  bool operator==(const ExposeEvent&) const = default;
};

enum class PointerAction : std::uint8_t { Press, Release, Motion, Leave };

// Pointer coordinates are relative to the window's client area.
struct PointerEvent {
  WindowId Window{};
  PointerAction Action = PointerAction::Press;
  Point Where;
  int Button = 1;  // 1 = primary; meaningful for Press and Release
  std::uint8_t Modifiers = 0;
  bool operator==(const PointerEvent&) const = default;
};

// Keys the class library acts on; everything else arrives as Other.
enum class Key : std::uint8_t { Other, Space, Return, Escape, Tab, F4 };

// Keys go to the top-level window that has the input focus.
struct KeyEvent {
  WindowId Window{};
  bool Press = true;
  Key Code = Key::Other;
  std::uint8_t Modifiers = 0;
  bool operator==(const KeyEvent&) const = default;
};

struct FocusEvent {
  WindowId Window{};
  bool In = true;
  bool operator==(const FocusEvent&) const = default;
};

// The window's outer position or client size changed (by the user or the
// window manager); Position is the outer top-left corner.
struct ConfigureEvent {
  WindowId Window{};
  Point Position;
  Size ClientSize;
  bool operator==(const ConfigureEvent&) const = default;
};

// The user asked to close the window (close box, window menu, Alt+F4 through
// a window manager, a task bar's Close).
struct CloseEvent {
  WindowId Window{};
  bool operator==(const CloseEvent&) const = default;
};

// The window was minimized (Iconic) or restored.
struct ShowStateEvent {
  WindowId Window{};
  bool Iconic = false;
  bool operator==(const ShowStateEvent&) const = default;
};

// Another client destroyed the window, one of its children, or the
// application's window (the group leader): `Window` is the top-level window
// or the application window. Sent once; the backend sends nothing more for
// the lost windows, and every call naming them does nothing.
struct WindowLostEvent {
  WindowId Window{};
  bool operator==(const WindowLostEvent&) const = default;
};

using Event = std::variant<ExposeEvent, PointerEvent, KeyEvent, FocusEvent, ConfigureEvent,
                           CloseEvent, ShowStateEvent, WindowLostEvent>;

}  // namespace sys
