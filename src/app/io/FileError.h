// Why a file could not be read or written, as the words that follow
// "FILE: cannot be read (" or "cannot be written (": the caller names the
// file.
#pragma once

#include <stdexcept>

namespace App {

class TFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace App
