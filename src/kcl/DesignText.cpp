#include "kcl/DesignText.h"

#include <algorithm>

namespace kcl {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// What stands between two keys or values: white space, the separators, and
// the brackets that close containers.
bool IsBetweenTokens(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':' || c == '}' ||
         c == ']';
}

}  // namespace

TSourcePos TTextPositions::At(std::size_t offset) {
  offset = std::min(offset, Text.size());
  if (offset < Offset) {
    Offset = 0;
    Pos = TSourcePos{1, 1};
  }
  for (; Offset < offset; ++Offset) {
    const char c = Text[Offset];
    if (c == '\n') {
      ++Pos.Line;
      Pos.Column = 1;
    } else if (!IsContinuationByte(c)) {
      ++Pos.Column;
    }
  }
  return Pos;
}

std::size_t TTokens::NextOffset() {
  Start = End;
  while (Start < Text.size() && IsBetweenTokens(Text[Start])) ++Start;
  End = Start + 1;
  if (Start >= Text.size() || Text[Start] == '{' || Text[Start] == '[') return Start;
  if (Text[Start] == '"') {
    // A backslash always takes the byte after it, so an escaped quote never ends the string.
    while (End < Text.size() && Text[End] != '"') End += Text[End] == '\\' ? 2 : 1;
    End = std::min(End + 1, Text.size());
    return Start;
  }
  // A number or true/false/null: it ends where a separator or bracket does.
  while (End < Text.size() && !IsBetweenTokens(Text[End])) ++End;
  return Start;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return text.substr(0, kMark.size()) == kMark ? text.substr(kMark.size()) : text;
}

bool IsWholeNumberText(std::string_view number) {
  return number.find_first_of(".eE") == std::string_view::npos;
}

std::string QuoteForMessage(std::string_view text) {
  constexpr std::size_t kLongest = 32;
  if (text.size() <= kLongest) return '"' + std::string(text) + '"';
  std::size_t cut = kLongest;
  while (cut > 0 && IsContinuationByte(text[cut])) --cut;
  return '"' + std::string(text.substr(0, cut)) + "\"...";
}

}  // namespace kcl
