// Handles of one kind as the fakes hand them out: counted up from 1 and
// never reused, so a handle is live, dead (handed out, then let go) or
// unknown (never handed out).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "system/record/Calls.h"

namespace sys::record {

template <class Id>
class HandleTable {
 public:
  Id Create() {
    const Id id{Next++};
    Live.insert(id);
    return id;
  }
  void Destroy(Id id) { Live.erase(id); }
  [[nodiscard]] bool IsLive(Id id) const { return Live.count(id) != 0; }
  [[nodiscard]] const std::set<Id>& LiveHandles() const { return Live; }

  // Why `id` cannot be used, in words ("pen3 was already deleted"), or ""
  // when it is live. `gone` is the past participle of how this kind is let
  // go: "deleted", "released", "destroyed".
  [[nodiscard]] std::string Problem(Id id, std::string_view gone) const {
    if (IsLive(id)) return {};
    const auto raw = static_cast<std::uint32_t>(id);
    if (raw == 0) return "no " + std::string(Kind(id)) + " given";
    if (raw < Next) return HandleName(id) + " was already " + std::string(gone);
    return HandleName(id) + " was never created";
  }

 private:
  static std::string_view Kind(WindowId) { return "window"; }
  static std::string_view Kind(DcId) { return "device context"; }
  static std::string_view Kind(PenId) { return "pen"; }
  static std::string_view Kind(BrushId) { return "brush"; }
  static std::string_view Kind(FontId) { return "font"; }
  static std::string_view Kind(IconId) { return "icon"; }

  std::uint32_t Next = 1;
  std::set<Id> Live;
};

}  // namespace sys::record
