// The texts a form shows, handed to the system's glyph check once the form is
// made, and what it finds to the application, so that a machine without a
// font for them says so instead of showing empty boxes silently.
#include <vector>

#include "kcl/TApplication.h"
#include "kcl/TControl.h"
#include "kcl/TForm.h"

namespace kcl {

void TForm::CheckGlyphs() {
  std::vector<sys::FontText> texts;
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    const auto* control = dynamic_cast<const TControl*>(Components(i));
    if (control == nullptr || control->Caption().empty()) continue;
    texts.push_back({control->Font.AsLogFont(), control->Caption()});
  }
  if (!texts.empty()) Application().NoteMissingGlyphs(System().CheckGlyphs(texts));
}

}  // namespace kcl
