// The system colours every backend answers with: a light grey button
// scheme and black text. X has no desktop-wide colour scheme to ask, so the
// X11 backend and the test backends share this one.
#pragma once

#include "system/Types.h"

namespace sys {

constexpr Color DefaultSysColor(SysColor which) {
  switch (which) {
    case SysColor::BtnFace:
      return 0xF0F0F0;
    case SysColor::BtnShadow:
      return 0xA0A0A0;
    case SysColor::BtnHighlight:
      return 0xFFFFFF;
    case SysColor::DkShadow3D:
      return 0x696969;
    case SysColor::Light3D:
      return 0xE3E3E3;
    case SysColor::WindowText:
    case SysColor::BtnText:
      break;
  }
  return 0x000000;
}

}  // namespace sys
