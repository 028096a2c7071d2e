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
  // Every call, defined in NullSystem.cpp. WaitEvent throws
  // std::logic_error: nothing would ever arrive. GetFontMetrics copies the
  // family name into Face (no allocation for short names).
#include "system/SystemOverrides.def"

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
