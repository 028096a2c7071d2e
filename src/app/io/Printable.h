// Text that came from outside the program (a file, the environment, the X
// server, the command line) made safe to print on a terminal or to put in
// a picture: nothing in it can move the cursor, recolour the terminal or
// break the UTF-8 of the output.
#pragma once

#include <string>
#include <string_view>

namespace App {

// `text` with each control character (C0, DEL and the C1 range, which some
// terminals also obey), each byte that is not part of valid UTF-8 and each
// backslash written as a visible escape: "\n", "\t", "\r", "\\", "\x1b",
// "\u009b". Valid UTF-8 otherwise stays as it is.
std::string Printable(std::string_view text);

}  // namespace App
