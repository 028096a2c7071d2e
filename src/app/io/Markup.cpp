/*
 * Passes the text through Printable first, then escapes the result one byte at a time.
 */
#include "app/io/Markup.h"

#include "app/io/Printable.h"

namespace App {

std::string MarkupText(std::string_view text) {
  const std::string printable = Printable(text);
  std::string out;
  out.reserve(printable.size());
  // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so none matches a case.
  for (char c : printable) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace App
