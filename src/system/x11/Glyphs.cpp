// Characters the fonts cannot show. Xft draws a text in one font and a
// character that font lacks as an empty box; fontconfig has matched the
// family list and lang=ja, so a face that still lacks the Japanese captions
// means no installed face has them.
#include <errno.h>

#include <cstdio>
#include <string>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

// The Debian package of the design face's metric twin, which has every
// character the program shows.
constexpr const char* kFontPackage = "fonts-horai-umefont";

void AppendUtf8(std::string& out, FcChar32 c) {
  FcChar8 bytes[FC_UTF8_MAX_LEN];
  const int length = FcUcs4ToUtf8(c, bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// Adds to `missing` each character of `text` that `charset` lacks and
// `known` does not hold yet.
void CollectMissing(const FcCharSet* charset, const std::string& text,
                    std::set<std::uint32_t>& known, std::string& missing) {
  const auto* next = reinterpret_cast<const FcChar8*>(text.data());
  int left = static_cast<int>(text.size());
  while (left > 0) {
    FcChar32 c = 0;
    const int length = FcUtf8ToUcs4(next, &c, left);
    if (length <= 0) return;  // not UTF-8: measuring it will show
    next += length;
    left -= length;
    // Control characters (a tab) are not drawn as glyphs.
    if (c < 0x20 || FcCharSetHasChar(charset, c)) continue;
    if (known.insert(c).second) AppendUtf8(missing, c);
  }
}

}  // namespace

void Backend::CheckGlyphs(std::span<const FontText> texts) {
  std::string missing;
  std::string face;
  for (const FontText& text : texts) {
    const OwnedPattern match = MatchFont(text.Font);
    FcCharSet* charset = nullptr;
    if (match != nullptr &&
        FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &charset) == FcResultMatch) {
      const std::size_t before = missing.size();
      CollectMissing(charset, text.Text, reportedGlyphs_, missing);
      FcChar8* family = nullptr;
      if (missing.size() != before && face.empty() &&
          FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch) {
        face = reinterpret_cast<const char*>(family);
      }
    }
  }
  if (missing.empty()) return;
  std::fprintf(stderr,
               "%s: no installed font has the characters \"%s\" (the best match, %s, "
               "shows them as empty boxes); install the Debian package %s\n",
               program_invocation_short_name, missing.c_str(),
               face.empty() ? "a font without them" : face.c_str(), kFontPackage);
}

}  // namespace sys::x11
