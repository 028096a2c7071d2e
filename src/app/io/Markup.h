// Text from outside the program put into markup: the history page's HTML
// and the SVG pictures of compare and of the page.
#pragma once

#include <string>
#include <string_view>

namespace App {

// `text` as HTML or XML text or attribute value: control characters and
// broken UTF-8 made visible first (Printable.h; XML allows no control
// character even as a reference, and a byte that is not UTF-8 breaks the
// document), then & < > " and ' written as character references, so
// nothing in it can end an element, an attribute (in either quote) or a
// comment, or start markup of its own.
std::string MarkupText(std::string_view text);

}  // namespace App
