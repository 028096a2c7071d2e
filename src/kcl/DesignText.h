// Text-level helpers of the design-data reader (DesignReader.cpp): where a
// byte is as line and column, and where the keys and values of text the JSON
// parser has accepted start. Nothing here knows the shape of design data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kcl/DesignData.h"

namespace kcl {

// Converts byte offsets into 1-based lines and columns. A column counts UTF-8
// code points, not bytes, so it matches what an editor shows for Japanese
// text; a line ends at '\n' (a '\r' before it is an ordinary character at the
// end of the line). Offsets asked in increasing order cost only the bytes in
// between.
class TTextPositions {
 public:
  explicit TTextPositions(std::string_view text) : Text_(text) {}
  // `offset` may be Text_.size(): the position just past the end.
  TSourcePos At(std::size_t offset);

 private:
  std::string_view Text_;
  std::size_t Offset_ = 0;
  TSourcePos Pos_{1, 1};
};

// Steps through the keys and values of well-formed JSON text in the order
// they stand in it: '{', '[', strings, numbers and literals. Commas, colons
// and closing brackets are passed over, so a walk over a parsed document
// that asks once per key and once per value, in document order, meets each
// one at its own token. Only text the parser has accepted may be scanned:
// the rules that find where a token ends assume it is well formed.
class TTokens {
 public:
  explicit TTokens(std::string_view text) : Text_(text), Positions_(text) {}

  // The start of the next key or value; steps over it.
  std::size_t NextOffset();
  TSourcePos Next() { return Positions_.At(NextOffset()); }
  // The text of the token the last step passed over.
  [[nodiscard]] std::string_view Last() const { return Text_.substr(Start_, End_ - Start_); }

 private:
  std::string_view Text_;
  TTextPositions Positions_;
  std::size_t Start_ = 0;
  std::size_t End_ = 0;
};

// `text` without a leading UTF-8 byte order mark.
std::string_view WithoutByteOrderMark(std::string_view text);
// A number's text has no fraction and no exponent.
bool IsWholeNumberText(std::string_view number);
// A text value as an error message shows it: quoted, long ones cut short.
std::string QuoteForMessage(std::string_view text);

}  // namespace kcl
