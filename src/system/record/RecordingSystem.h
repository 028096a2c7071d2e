// The recording fake of the system layer, for unit tests: it draws nothing
// and records every call, queries included, in order, answering from a
// deterministic model (Model.h) and a scripted event queue.
//
// It also checks that handles are used while they are alive. Misuse (a pen
// deleted while selected, drawing on a released context, a handle that was
// never handed out) does not crash: each fault becomes one readable line in
// Violations, "DeletePen(pen2): pen2 is still selected in dc1", so a test
// can assert there are none and see what went wrong when there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "system/HandleTable.h"
#include "system/System.h"
#include "system/record/Calls.h"

namespace sys::record {

// What the fake remembers of a live window: the last value each window call
// set, so queries answer consistently.
struct WindowState {
  enum class Kinds : std::uint8_t { App, Top, Child };
  Kinds Kind = Kinds::Top;
  WindowId Parent{};  // Child: its parent; Top: its owner
  std::string Text{};
  Point Outer{};  // Top: the outer top-left corner
  Size Client{};  // Top: the client size
  Rect Bounds{};  // Child: in the parent's client coordinates
  Color Background = 0;
  IconId Icon{};
  ShowCmd Show = ShowCmd::Hide;
};

// What the fake remembers of a device context it handed out.
struct DcState {
  WindowId Window{};
  PenId Pen = PenId::Stock;
  BrushId Brush = BrushId::Stock;
  Point Current{};  // the current position
};

class RecordingSystem final : public System {
 public:
  RecordingSystem();

  // --- what a test scripts -------------------------------------------------
  int PixelsPerInch = 96;
  Size Screen{1024, 768};
  // The tick GetTickCount answers. The default counts 1000, 1001, 1002, ...:
  // one millisecond per call, so time moves but never by itself.
  std::function<std::uint32_t()> Tick;
  // Overrides the font model's cell height ("the window font measures 15");
  // metrics and text extents use it. Empty: the font's pixel size.
  std::function<int(const LogFont&)> CellHeight;
  // What CheckGlyphs answers for the texts it is given. Empty: the model
  // fonts have every character.
  std::function<std::vector<MissingGlyph>(std::span<const FontText>)> MissingGlyphs;
  // Called by WaitEvent when the queue is empty, to let a test push events.
  std::function<void()> OnWait;
  // Queues an event for PeekEvent, first in first out.
  void PushEvent(const Event& event) { events_.push_back(event); }
  [[nodiscard]] std::size_t PendingEvents() const { return events_.size(); }

  // --- what a test reads ---------------------------------------------------
  std::vector<Call> Calls;
  std::vector<std::string> Violations;

  template <CallStruct T>
  [[nodiscard]] std::size_t Count() const {
    return static_cast<std::size_t>(std::count_if(
        Calls.begin(), Calls.end(), [](const Call& c) { return std::holds_alternative<T>(c); }));
  }
  template <CallStruct T>
  [[nodiscard]] std::vector<T> All() const {
    std::vector<T> found;
    for (const Call& c : Calls) {
      if (const T* call = std::get_if<T>(&c)) found.push_back(*call);
    }
    return found;
  }
  // Mark() before the part of a test that matters, Since(mark) after it.
  [[nodiscard]] std::size_t Mark() const { return Calls.size(); }
  [[nodiscard]] std::vector<Call> Since(std::size_t mark) const;
  // Forgets the recorded calls; handles, window state and Violations stay.
  void Clear() { Calls.clear(); }

  // Every handle still alive, by kind: "windows: win1, win2; pens: pen3",
  // or "" when everything was let go. For leak checks at the end of a test.
  [[nodiscard]] std::string LiveObjects() const;
  // nullptr once the window is destroyed (or was never created).
  [[nodiscard]] const WindowState* Window(WindowId window) const;
  // nullptr once the context is released.
  [[nodiscard]] const DcState* Dc(DcId dc) const;

  // --- sys::System -----------------------------------------------------------
  // Every call, recorded. LoadIcon refuses (SystemError) an image without
  // the "/* XPM */" mark. WaitEvent returns at once if an event is queued;
  // otherwise it calls OnWait, and if the queue is still empty throws
  // std::logic_error: a real backend would sleep for ever, which in a test
  // is a bug in the test. CheckGlyphs answers with MissingGlyphs.
#include "system/SystemOverrides.def"

 private:
  void Record(Call call) { Calls.push_back(std::move(call)); }
  // Adds `problem` (if not empty) as a violation of the call recorded last.
  void Violation(const std::string& problem);
  // The window, if live and of one of the kinds the call needs (nullptr
  // after recording a violation otherwise).
  WindowState* UsableWindow(WindowId window, std::initializer_list<WindowState::Kinds> kinds,
                            const char* needs);
  // The context, if live (nullptr after recording a violation otherwise).
  DcState* UsableDc(DcId dc);
  // A drawing call: a live context whose selected objects are still alive.
  void CheckDrawing(DcId dc, bool usesPen, bool usesBrush);
  void DestroyWithChildren(WindowId window);
  int CellHeightOf(const LogFont& font) const;
  LogFont RequestOf(FontId font) const;

  // Why `id` cannot be used, in words ("pen3 was already deleted"), or ""
  // when it is live. `gone` is how this kind is let go: "deleted",
  // "released", "destroyed".
  template <class Id, class State>
  static std::string Problem(const HandleTable<Id, State>& table, Id id, std::string_view gone);
  static std::string_view Kind(WindowId) { return "window"; }
  static std::string_view Kind(DcId) { return "device context"; }
  static std::string_view Kind(PenId) { return "pen"; }
  static std::string_view Kind(BrushId) { return "brush"; }
  static std::string_view Kind(FontId) { return "font"; }
  static std::string_view Kind(IconId) { return "icon"; }

  std::deque<Event> events_;

  // The live handles of each kind, with what the fake remembers of them.
  HandleTable<WindowId, WindowState> windows_;
  HandleTable<DcId, DcState> dcs_;
  HandleTable<PenId, std::monostate> pens_;
  HandleTable<BrushId, std::monostate> brushes_;
  HandleTable<FontId, LogFont> fonts_;
  HandleTable<IconId, std::monostate> icons_;
};

template <class Id, class State>
std::string RecordingSystem::Problem(const HandleTable<Id, State>& table, Id id,
                                     std::string_view gone) {
  using Handle = typename HandleTable<Id, State>::State;
  switch (table.StateOf(id)) {
    case Handle::Live:
      return {};
    case Handle::Zero:
      return "no " + std::string(Kind(id)) + " given";
    case Handle::Gone:
      return HandleName(id) + " was already " + std::string(gone);
    case Handle::NeverMade:
      break;
  }
  return HandleName(id) + " was never created";
}

}  // namespace sys::record
