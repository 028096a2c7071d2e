// Characters the fonts cannot show. Xft draws a text in one font and a
// character that font lacks as an empty box; fontconfig has matched the
// family list and lang=ja, so a face that still lacks the Japanese captions
// means no installed face has them.
#include <set>
#include <string>
#include <vector>

#include "system/x11/Backend.h"

namespace sys::x11 {

namespace {

std::string Utf8(FcChar32 c) {
  FcChar8 bytes[FC_UTF8_MAX_LEN];
  const int length = FcUcs4ToUtf8(c, bytes);
  return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)};
}

// The family fontconfig matched, or "" when it names none.
std::string FamilyOf(FcPattern* match) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(family);
}

// Adds to `missing` each character of `text` that `charset` lacks and
// `seen` does not hold yet, with the face `match` stands in with.
void CollectMissing(FcPattern* match, const FcCharSet* charset, const std::string& text,
                    std::set<FcChar32>& seen, std::vector<MissingGlyph>& missing) {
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
    if (seen.insert(c).second) missing.push_back({Utf8(c), FamilyOf(match)});
  }
}

}  // namespace

std::vector<MissingGlyph> Backend::CheckGlyphs(std::span<const FontText> texts) {
  std::vector<MissingGlyph> missing;
  std::set<FcChar32> seen;
  for (const FontText& text : texts) {
    const OwnedPattern match = MatchFont(text.Font);
    FcCharSet* charset = nullptr;
    if (match != nullptr &&
        FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &charset) == FcResultMatch) {
      CollectMissing(match.get(), charset, text.Text, seen, missing);
    }
  }
  return missing;
}

}  // namespace sys::x11
