// Text-level helpers of the design-data reader (DesignReader.cpp): where a
// byte is as line and column, where the token nlohmann's parser has just
// read starts, and nlohmann's syntax messages in plain words. Nothing here
// knows the shape of design data.
#pragma once

#include <cstddef>
#include <iterator>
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
  explicit TTextPositions(std::string_view text) : Text(text) {}
  // `offset` may be Text.size(): the position just past the end.
  TSourcePos At(std::size_t offset);

 private:
  std::string_view Text;
  std::size_t Offset = 0;
  TSourcePos Pos{1, 1};
};

// An input iterator over the text that stores, after every step, how many
// bytes nlohmann's parser has taken. The parser reads byte by byte and keeps
// at most one byte of look-ahead, after a number only.
class TCountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TCountingIterator(const char* at, const char* base, std::size_t& consumed)
      : At(at), Base(base), Consumed(&consumed) {}
  reference operator*() const { return *At; }
  TCountingIterator& operator++() {
    ++At;
    *Consumed = static_cast<std::size_t>(At - Base);
    return *this;
  }
  TCountingIterator operator++(int) {
    TCountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TCountingIterator& other) const { return At == other.At; }

 private:
  const char* At;
  const char* Base;
  std::size_t* Consumed;
};

// Finds where each token the parser reports starts. Between two SAX
// callbacks the parser reads only white space and at most one ':' or ','
// (which have no callback), so the token of a callback starts at the first
// byte after the previous token that is none of those. That is exact for
// every token of well-formed text; positions of syntax errors come from the
// parser instead (DescribeSyntaxError).
class TTokenCursor {
 public:
  // `consumed` is the count a TCountingIterator keeps up to date.
  TTokenCursor(std::string_view text, const std::size_t& consumed)
      : Text(text), Consumed(consumed), Positions(text) {}

  // Call once per callback, in order. `number`: the token is a number, whose
  // end is found from its characters because the parser has read one byte
  // past it.
  TSourcePos NextToken(bool number);
  TSourcePos At(std::size_t offset) { return Positions.At(offset); }

 private:
  std::string_view Text;
  const std::size_t& Consumed;
  TTextPositions Positions;
  std::size_t PreviousEnd = 0;
};

struct TSyntaxFault {
  std::size_t Offset = 0;  // byte offset of the fault in the text
  std::string Message;
};

// Turns one of nlohmann's parse errors in `text` into a position and a
// message in plain words: its "[json.exception.parse_error.101] parse error
// at line 1, column 8: syntax error while parsing value - " prefix becomes
// "syntax error: ", its token names read as words ("expected a value"), and
// the echo of the bytes read is dropped. `position` and `lastToken` are what
// the parser passed to the SAX handler: the count of bytes read and the text
// of the token that broke the rule. A fault inside a token (a bad escape, a
// raw line break in a string) is placed at the offending byte, a misspelt
// word (`nul`, an unquoted key) at its first letter, an unexpected token at
// its start.
TSyntaxFault DescribeSyntaxError(std::string_view text, std::string_view what, std::size_t position,
                                 std::string_view lastToken);

// `text` without a leading UTF-8 byte order mark.
std::string_view WithoutByteOrderMark(std::string_view text);
// Nothing but JSON white space.
bool IsBlank(std::string_view text);
// A number's text has no fraction and no exponent.
bool IsWholeNumberText(std::string_view number);
// A text value as an error message shows it: quoted, long ones cut short.
std::string QuoteForMessage(std::string_view text);

}  // namespace kcl
