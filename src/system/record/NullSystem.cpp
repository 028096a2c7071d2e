#include "system/record/NullSystem.h"

#include <stdexcept>

#include "system/record/Model.h"

namespace sys::record {

Color NullSystem::GetSysColor(SysColor which) { return ModelSysColor(which); }

void NullSystem::WaitEvent() {
  throw std::logic_error("WaitEvent on the null system, whose event queue is always empty");
}

FontId NullSystem::CreateFont(const LogFont& font) {
  fonts_.push_back(font);
  return FontId{static_cast<std::uint32_t>(fonts_.size())};
}

// An unknown handle measures as the default font.
const LogFont& NullSystem::Font(FontId font) const {
  static const LogFont kDefault;
  const auto index = static_cast<std::uint32_t>(font);
  return index >= 1 && index <= fonts_.size() ? fonts_[index - 1] : kDefault;
}

FontMetrics NullSystem::GetFontMetrics(FontId font) {
  const LogFont& request = Font(font);
  return ModelFontMetrics(request, FontPixelSize(request));
}

Size NullSystem::GetTextExtent(FontId font, std::string_view utf8) {
  return ModelTextExtent(FontPixelSize(Font(font)), utf8);
}

}  // namespace sys::record
