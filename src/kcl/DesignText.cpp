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
  offset = std::min(offset, Text_.size());
  if (offset < Offset_) {
    Offset_ = 0;
    Pos_ = TSourcePos{1, 1};
  }
  for (; Offset_ < offset; ++Offset_) {
    const char c = Text_[Offset_];
    if (c == '\n') {
      ++Pos_.Line;
      Pos_.Column = 1;
    } else if (!IsContinuationByte(c)) {
      ++Pos_.Column;
    }
  }
  return Pos_;
}

std::size_t TTokens::NextOffset() {
  Start_ = End_;
  while (Start_ < Text_.size() && IsBetweenTokens(Text_[Start_])) ++Start_;
  End_ = Start_ + 1;
  if (Start_ >= Text_.size() || Text_[Start_] == '{' || Text_[Start_] == '[') return Start_;
  if (Text_[Start_] == '"') {
    // A backslash always takes the byte after it, so an escaped quote never ends the string.
    while (End_ < Text_.size() && Text_[End_] != '"') End_ += Text_[End_] == '\\' ? 2 : 1;
    End_ = std::min(End_ + 1, Text_.size());
    return Start_;
  }
  // A number or true/false/null: it ends where a separator or bracket does.
  while (End_ < Text_.size() && !IsBetweenTokens(Text_[End_])) ++End_;
  return Start_;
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
