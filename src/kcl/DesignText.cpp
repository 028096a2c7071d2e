#include "kcl/DesignText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kcl {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  if (const std::size_t at = text.find(from); at != std::string::npos) {
    text.replace(at, from.size(), to);
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// How many bytes the token called `name` (nlohmann's word for it, as in
// "unexpected '}'") took in the text. Literals and structural characters
// have fixed lengths; nlohmann's copy of the token text is exact only for
// strings and numbers, which it restarts at their first byte.
std::size_t TokenLength(std::string_view name, std::string_view lastToken) {
  if (name == "string literal" || name == "number literal") return lastToken.size();
  if (name == "true literal" || name == "null literal") return 4;
  if (name == "false literal") return 5;
  return 1;  // a structural character, or the end of the text (one past the last byte)
}

// nlohmann's token names as they read after "unexpected" and "expected".
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTokenWords{{
    {"unexpected string literal", "unexpected text"},
    {"unexpected number literal", "unexpected number"},
    {"unexpected true literal", "unexpected true"},
    {"unexpected false literal", "unexpected false"},
    {"unexpected null literal", "unexpected null"},
    {"expected '[', '{', or a literal", "expected a value"},
    {"expected number literal", "expected a number"},
    {"expected string literal", "expected a text in quotes"},
}};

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

TSourcePos TTokenCursor::NextToken(bool number) {
  std::size_t start = PreviousEnd;
  while (start < Text.size() &&
         (IsJsonSpace(Text[start]) || Text[start] == ':' || Text[start] == ',')) {
    ++start;
  }
  // The token cannot start beyond what the parser has read; should the scan
  // ever disagree, the last byte read is close to the truth.
  if (start >= Consumed) start = Consumed > 0 ? Consumed - 1 : 0;
  std::size_t end = Consumed;
  if (number) {
    end = start;
    while (end < Text.size() && IsNumberChar(Text[end])) ++end;
  }
  PreviousEnd = end;
  return Positions.At(start);
}

TSyntaxFault DescribeSyntaxError(std::string_view text, std::string_view what, std::size_t position,
                                 std::string_view lastToken) {
  std::string message(what);
  if (StartsWith(message, "[json.exception.")) {
    if (const std::size_t close = message.find("] "); close != std::string::npos) {
      message.erase(0, close + 2);
    }
  }
  if (StartsWith(message, "parse error")) {
    if (const std::size_t colon = message.find(": "); colon != std::string::npos) {
      message.erase(0, colon + 2);
    }
  }
  std::string context;
  if (StartsWith(message, "syntax error")) {
    if (const std::size_t dash = message.find(" - "); dash != std::string::npos) {
      constexpr std::string_view kWhile = "syntax error while parsing ";
      if (StartsWith(message, kWhile))
        context = message.substr(kWhile.size(), dash - kWhile.size());
      message = "syntax error: " + message.substr(dash + 3);
    }
  }

  TSyntaxFault fault;
  const std::size_t lastByte = position > 0 ? position - 1 : 0;
  constexpr std::string_view kLastRead = "; last read: '";
  if (const std::size_t echo = message.find(kLastRead); echo != std::string::npos) {
    // The lexer stopped inside a token: the byte it read last is the culprit.
    const std::size_t expected = message.rfind("'; expected ");
    if (expected != std::string::npos && expected >= echo + kLastRead.size()) {
      message.erase(echo, expected + 1 - echo);
    } else {
      message.erase(echo);
    }
    fault.Offset = std::min(lastByte, text.size());
    if (message.find("invalid literal") != std::string::npos) {
      // nlohmann stops at the first letter that spells no true/false/null.
      while (fault.Offset > 0 && IsWordChar(text[fault.Offset - 1])) --fault.Offset;
    }
  } else if (const std::size_t unexpected = message.find("unexpected ");
             unexpected != std::string::npos) {
    const std::size_t nameStart = unexpected + std::string_view("unexpected ").size();
    const std::size_t nameEnd = std::min(message.find("; ", nameStart), message.size());
    const std::size_t length =
        TokenLength(std::string_view(message).substr(nameStart, nameEnd - nameStart), lastToken);
    fault.Offset = position >= length ? position - length : 0;
  } else {
    fault.Offset = lastByte;
  }

  // A raw line break inside quotes nearly always means a missing closing quote.
  ReplaceFirst(message, "control character U+000A (LF) must be escaped to \\u000A or \\n",
               "a line break inside quotes (a missing closing quote?)");
  if (context == "object key")
    ReplaceFirst(message, "expected string literal", "expected a key in quotes");
  for (const auto& [from, to] : kTokenWords) ReplaceFirst(message, from, to);
  fault.Message = std::move(message);
  return fault;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return StartsWith(text, kMark) ? text.substr(kMark.size()) : text;
}

bool IsBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), IsJsonSpace); }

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
