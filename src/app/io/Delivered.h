// The one check that what a command printed reached its standard output.
#pragma once

#include <ostream>
#include <string_view>

namespace App {

// Flushes `out` (and, when it is std::cout, C's stdout behind it, where a
// write error first shows); true when everything written so far reached
// its file. Otherwise false, after one line on `err`:
// "PROGRAM: cannot write WHAT to standard output: REASON" (a full disk, a
// closed pipe). `what` names what was lost, for example "the report".
bool Delivered(std::ostream& out, std::ostream& err, std::string_view program,
               std::string_view what);

}  // namespace App
