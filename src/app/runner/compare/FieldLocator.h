// Where in a result document the parser gave up, named as the reader names
// fields: for a number too large to read (1e999) the parser says only what
// it could not read, not where.
#pragma once

#include <string>

namespace Runner::Compare {

struct TFieldLocator {
  // "run 3: field \"elapsed_us\"", "run 3: phases_us: field \"tour\"", or
  // the path of keys for a field elsewhere: "field \"environment.cpu.count\"".
  std::string Field;
  std::string Token;  // the text the parser stopped at, "1e999"
};

// Parses `text` again, keeping only the path to each value, and names where
// the parse stopped.
TFieldLocator LocateParseError(const std::string& text);

}  // namespace Runner::Compare
