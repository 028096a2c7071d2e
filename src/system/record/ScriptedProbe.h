// A Probe that answers what a test sets, for harness code on the recording
// fake (which has no server to be healthy or covered): a test scripts the
// health, the visibility and the display, or derives from it to watch when
// they are read.
#pragma once

#include <string>

#include "system/Probe.h"

namespace sys::record {

class ScriptedProbe : public Probe {
 public:
  sys::Health Health;
  bool FullyVisible = true;
  sys::DisplayInfo Display;
  std::string FontFile;

  sys::Health GetHealth() override { return Health; }
  bool IsFullyVisible(WindowId /*window*/) override { return FullyVisible; }
  sys::DisplayInfo GetDisplayInfo() override { return Display; }
  std::string GetFontFile(FontId /*font*/) override { return FontFile; }
};

}  // namespace sys::record
