#include "app/io/Printable.h"

#include <cstdio>

namespace App {
namespace {

std::string Hex(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The length of the valid UTF-8 sequence at `k` (2 to 4), or 0 when the
// bytes there are not one: a stray continuation byte, an overlong form, a
// surrogate, beyond U+10FFFF or cut short.
std::size_t SequenceLength(std::string_view text, std::size_t k) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(k);
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (k + length > text.size()) return 0;
  if (byte(k + 1) < low || byte(k + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(k + i) < 0x80 || byte(k + i) > 0xbf) return 0;
  return length;
}

std::string Escaped(unsigned char c) {
  switch (c) {
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\\':
      return "\\\\";
    default:
      return Hex("\\x%02x", c);
  }
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t k = 0; k < text.size();) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f || c == '\\') {
        printable += Escaped(c);
      } else {
        printable += char(c);
      }
      ++k;
      continue;
    }
    const std::size_t length = SequenceLength(text, k);
    if (length == 0) {
      printable += Escaped(c);
      ++k;
    } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[k + 1]) < 0xa0) {
      // U+0080..U+009F: the C1 controls, CSI (U+009B) among them.
      printable += Hex("\\u%04x", static_cast<unsigned char>(text[k + 1]));
      k += 2;
    } else {
      printable.append(text.substr(k, length));
      k += length;
    }
  }
  return printable;
}

}  // namespace App
